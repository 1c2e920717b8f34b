#include "measurement/sync_reasons.h"

#include <algorithm>
#include <cmath>

#include "measurement/sync_schedule.h"
#include "measurement/sync_words.h"

namespace diagnostics {

namespace {

std::string whole_seconds(double seconds) {
    return std::to_string(static_cast<long>(std::lround(seconds)));
}

// Below this on the volume slider, a speaker not heard may simply be too quiet.
constexpr int low_volume_percent = 50;

// Why a speaker was not heard, where Windows' own volume for it tells, and what to check.
// Where no speaker was heard at all, the microphone or the room is the likelier reason, said
// once for all (sync_hint): the row only says so.
std::string not_heard_reason(const SyncMeasurement& measurement,
                             const SpeakerMeasurement& speaker) {
    const std::string not_heard =
        "not heard within " + whole_seconds(hearing_range_seconds) + " s of its sound";
    if (speaker.volume) {
        if (speaker.volume->muted) {
            return not_heard + "; it is muted in Windows: unmute it (the volume mixer, or "
                               "Settings > System > Sound) and measure again";
        }
        const int percent = volume_percent(speaker.volume->level);
        if (percent < low_volume_percent) {
            return not_heard + "; its volume in Windows is " + std::to_string(percent) +
                   " %: turn it up and measure again";
        }
    }
    if (!sync_hint(measurement).empty()) {
        return not_heard + ", as no speaker was";
    }
    return not_heard + "; check that it is on, unmuted and turned up (or it is over " +
           whole_seconds(hearing_range_seconds) + " s late)";
}

// Why a speaker's sound was held up or lost: the microphone that stopped recording, or another
// speaker that failed while it played, before the PC's load.
std::string disturbed_reason(const SyncMeasurement& measurement) {
    const std::string held_up = "its sound was held up or lost";
    if (measurement.recording_stopped) {
        return held_up + ": the microphone's recording stopped part-way (unplugged, asleep, or "
                         "held up by the PC); check it and measure again";
    }
    const auto failed = std::ranges::find_if(
        measurement.speakers, [](const auto& speaker) { return !speaker.error.empty(); });
    if (failed != measurement.speakers.end()) {
        return held_up + " while " + quoted_name(failed->speaker.name) +
               " could not play; measure again";
    }
    return held_up + "; measure again with other programs closed";
}

} // namespace

std::optional<std::string> speaker_reason(const SyncMeasurement& measurement,
                                          const SpeakerMeasurement& speaker) {
    switch (speaker_status(speaker)) {
    case SpeakerStatus::measured:
        return std::nullopt;
    case SpeakerStatus::not_heard:
        return not_heard_reason(measurement, speaker);
    case SpeakerStatus::unsure:
        return "confidence " + confidence_figure(speaker.timing.confidence) +
               ", too low for a figure; measure again, nearer to it or in a quieter room";
    case SpeakerStatus::disturbed:
        return disturbed_reason(measurement);
    case SpeakerStatus::failed:
        return speaker.error;
    }
    return speaker.error;
}

std::optional<std::string> drift_reason(const SpeakerMeasurement& speaker) {
    if (!speaker.heard() || speaker.drift_ppm) {
        return std::nullopt;
    }
    if (speaker.clock_ppm) {
        return "no other speaker's clock was measured to tell it against";
    }
    switch (speaker.clock_unknown) {
    case SpeakerMeasurement::ClockUnknown::held_up:
        return "its drift sounds were held up between them";
    case SpeakerMeasurement::ClockUnknown::implausible:
        return "its drift sounds told a clock more than " +
               std::to_string(static_cast<int>(plausible_clock_ppm)) +
               " ppm off, which no sound card has";
    case SpeakerMeasurement::ClockUnknown::sounds_disturbed:
        break;
    }
    return "fewer than three of its drift sounds were heard whole";
}

std::string sync_hint(const SyncMeasurement& measurement) {
    const auto& speakers = measurement.speakers;
    if (measurement.recording_stopped &&
        std::ranges::none_of(speakers, &SpeakerMeasurement::heard)) {
        return "No speaker was measured: the microphone " +
               quoted_name(measurement.microphone.name) +
               " stopped recording part-way (unplugged, put to sleep, or held up by the PC). "
               "Check it and measure again.";
    }
    // Some speaker's sound was looked for undisturbed: heard or not, its status is certain.
    const bool measured = std::ranges::any_of(speakers, [](const SpeakerMeasurement& speaker) {
        const SpeakerStatus status = speaker_status(speaker);
        return status == SpeakerStatus::measured || status == SpeakerStatus::not_heard;
    });
    // A speaker heard, even one whose figure is unsure or disturbed, clears the microphone.
    const bool any_heard = std::ranges::any_of(speakers, [](const SpeakerMeasurement& speaker) {
        return speaker.error.empty() && speaker.timing.heard;
    });
    if (!measured || any_heard) {
        return {};
    }
    if (const std::optional<DeviceVolume>& volume = measurement.microphone_volume;
        volume && silenced(*volume)) {
        return "No speaker was heard: the microphone " + quoted_name(measurement.microphone.name) +
               (volume->muted ? " is muted in Windows. Unmute it"
                              : " has its volume at 0 in Windows. Turn it up") +
               " (Settings > System > Sound, Input) and measure again.";
    }
    if (measurement.recorded_silence) {
        return "No speaker was heard: the microphone " + quoted_name(measurement.microphone.name) +
               " recorded only silence, as one that is muted or blocked does. Check its mute "
               "switch or key, and that Windows lets desktop apps use it (Windows 11: Settings > "
               "Privacy & security > Microphone; Windows 10: Settings > Privacy > Microphone), "
               "then measure again.";
    }
    const bool noisy =
        measurement.room_level_dbfs && *measurement.room_level_dbfs >= too_noisy_dbfs;
    return noisy ? too_noisy_hint : nothing_heard_hint;
}

} // namespace diagnostics
