#include "measurement/sync_record.h"

#include <algorithm>
#include <cmath>

#include "measurement/sync_reasons.h"

namespace diagnostics {

int volume_percent(double level) {
    return static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * 100.0));
}

bool silenced(const DeviceVolume& volume) {
    return volume.muted || volume_percent(volume.level) == 0;
}

SpeakerStatus speaker_status(const SpeakerMeasurement& speaker) {
    if (!speaker.error.empty()) {
        return SpeakerStatus::failed;
    }
    if (speaker.disturbed) {
        return SpeakerStatus::disturbed;
    }
    if (!speaker.timing.heard) {
        return SpeakerStatus::not_heard;
    }
    // Heard, but its arrival stood out so little that no figure of it is given.
    return speaker.timing.confidence < trusted_confidence ? SpeakerStatus::unsure
                                                          : SpeakerStatus::measured;
}

bool SpeakerMeasurement::heard() const {
    return speaker_status(*this) == SpeakerStatus::measured;
}

namespace {

// A status as the table shows it in a word, and as the JSON names it.
struct StatusNames {
    std::string_view word;
    std::string_view key;
};

StatusNames names_of(SpeakerStatus status) {
    switch (status) {
    case SpeakerStatus::measured:
        return {"yes", "measured"};
    case SpeakerStatus::not_heard:
        return {"no", "not_heard"};
    case SpeakerStatus::unsure:
        return {"unsure", "unsure"};
    case SpeakerStatus::disturbed:
        return {"disturbed", "disturbed"};
    case SpeakerStatus::failed:
        return {"error", "failed"};
    }
    return {"error", "failed"};
}

} // namespace

std::string_view status_word(SpeakerStatus status) {
    return names_of(status).word;
}

std::string_view status_key(SpeakerStatus status) {
    return names_of(status).key;
}

} // namespace diagnostics
