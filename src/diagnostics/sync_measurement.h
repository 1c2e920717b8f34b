#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
    // The recording lost part of its sound again and again: no figure is trusted.
    bool disturbed = false;

    bool heard() const { return error.empty() && !disturbed && timing.heard; }
};

struct SyncMeasurement {
    AudioEndpointName microphone;
    std::vector<SpeakerMeasurement> speakers;
    SyncPlan plan;
    // How loud the microphone heard the room before the first sound, in dBFS (RMS); none where
    // it recorded nothing then.
    std::optional<double> room_level_dbfs;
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

// Names in the table and in error lines take at most this many columns.
inline constexpr std::size_t sync_name_columns = 40;

// A device's name in double quotes for a sentence, cut and escaped as the table shows it.
std::string quoted_name(std::string_view name);

// What the user hears when no speaker was heard at all.
inline constexpr const char* nothing_heard_hint =
    "No speaker was heard. Is the microphone muted or switched off, its level very low, or is it "
    "too far from the speakers?";
inline constexpr const char* too_noisy_hint =
    "No speaker was heard over the noise in the room. Measure again when it is quieter, or with "
    "the microphone closer to the speakers.";
// A room this loud before the first sound (RMS) drowns the test sound at a microphone.
inline constexpr double too_noisy_dbfs = -45.0;

// What is said under the table where no speaker was heard although some could be measured: why
// that may be. Empty where a speaker was heard, or where every one has its own error.
std::string_view sync_hint(const SyncMeasurement& measurement);

// Why a capture device cannot be the measurement's microphone, or nothing where it can. A
// Bluetooth headset's microphone (enumerated by BTHENUM, BTHHFENUM or BTHLEDEVICE) switches the
// headset to its hands-free mode when it is opened: 8 or 16 kHz, and the headset's own sound
// changes while the measurement runs.
std::optional<std::string> microphone_refusal(const std::string& name,
                                              const std::optional<std::string>& enumerator);

// The RMS level of samples in dBFS; none for no samples, -inf for silence.
std::optional<double> level_dbfs(std::span<const float> samples);

// The active outputs and captures. Throws where the system cannot list them.
SyncEndpoints list_sync_endpoints();

// Plays the test signal on each speaker in turn, sync_repetitions times, and records it with the
// microphone (sound starts only after `announce` has been called). A speaker that cannot be
// opened gets its own error; the others are still measured. A repetition whose sound the
// recording lost part of (a gap, a discontinuity, a bad time stamp) is played again, and a
// speaker where that keeps happening is disturbed. Checks `stop` between and within repetitions
// and then ends every stream at once, returning what was measured. Throws where the microphone
// cannot record, at the start or part-way.
SyncMeasurement measure_sync(const std::vector<AudioEndpointName>& speakers,
                             const AudioEndpointName& microphone,
                             const std::function<void()>& announce, const std::atomic<bool>& stop);

} // namespace diagnostics
