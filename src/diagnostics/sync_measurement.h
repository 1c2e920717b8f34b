#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/sync_analysis.h"

// Measuring when each speaker is heard through the microphone: what is measured and what comes
// of it. The measurement itself is the platform's (sync_measurement_windows.cpp); the text of its
// result is a portable rule.

namespace diagnostics {

struct AudioEndpointName {
    std::string id;
    std::string name;
};

// The active endpoints that a measurement can use, named as the system names them.
struct SyncEndpoints {
    std::vector<AudioEndpointName> outputs;
    std::vector<AudioEndpointName> captures;
    std::optional<AudioEndpointName> default_capture;
};

struct SpeakerMeasurement {
    AudioEndpointName speaker;
    SpeakerTiming timing;
    std::string error; // why the speaker could not be measured; empty when it was

    bool heard() const { return error.empty() && timing.heard; }
};

struct SyncMeasurement {
    AudioEndpointName microphone;
    std::vector<SpeakerMeasurement> speakers;
    SyncPlan plan;
};

// How many times each speaker plays the test signal; the median of the repetitions counts.
inline constexpr int sync_repetitions = 5;

// The endpoints named in `names` (each one with that name), or all of them where none is named;
// nullopt for a name that none of them has. Chooses the speakers and the microphone.
std::optional<std::vector<AudioEndpointName>>
endpoints_named(const std::vector<AudioEndpointName>& endpoints,
                const std::vector<std::string>& names);

// The result as text for a terminal: one row per speaker (heard, offset from the earliest,
// spread of the repetitions, confidence, delay to add, or why it could not be measured), then the
// spread between the earliest and the latest speaker.
std::string sync_table(const SyncMeasurement& measurement);

// What is said on standard error before the first sound.
std::string sync_announcement(std::size_t speakers, const std::string& microphone);

// What the user hears when no speaker was heard at all.
inline constexpr const char* nothing_heard_hint =
    "No speaker was heard. Is the microphone muted or switched off, its level very low, or is it "
    "too far from the speakers?";

// The active outputs and captures. Throws where the system cannot list them.
SyncEndpoints list_sync_endpoints();

// Plays the test signal on each speaker in turn, sync_repetitions times, and records it with the
// microphone (sound starts only after `announce` has been called). A speaker that cannot be
// opened gets its own error; the others are still measured. Checks `stop` between and within
// repetitions and then ends every stream at once, returning what was measured. Throws where the
// microphone cannot record.
SyncMeasurement measure_sync(const std::vector<AudioEndpointName>& speakers,
                             const AudioEndpointName& microphone,
                             const std::function<void()>& announce, const std::atomic<bool>& stop);

} // namespace diagnostics
