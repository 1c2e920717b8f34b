#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "measurement/sync_record.h"

// Measuring when each speaker is heard through the microphone, as the programs call it: the
// platform's entry points, and what a caller hears of a measurement as it runs. The run is a
// portable rule over the platform's streams (sync_run.h), which sync_measurement_windows.cpp
// opens.

namespace diagnostics {

// The active outputs and captures. Throws where the system cannot list them.
SyncEndpoints list_sync_endpoints();

// How far a measurement is: the seconds of its schedule played so far, of all it will play
// (which grows where rounds are played again), then analysing what was heard.
struct SyncProgress {
    double played_seconds = 0;
    double total_seconds = 0;
    bool analysing = false;
    // The speakers that play again, by name, while a later schedule plays; empty in the first.
    std::vector<std::string> playing_again{};
};

// What a caller hears of a measurement as it runs, and how it stops one. The calls come from the
// thread that measures.
struct SyncCallbacks {
    std::function<void()> announce; // just before the first sound
    std::function<void(const SyncProgress&)> progress;
    // Set from any thread, it ends every stream within half a second, and the measurement
    // returns without figures: while sounds play and while each speaker's sounds are looked
    // for. A speaker being opened (a Bluetooth one may take seconds to wake) and the microphone
    // being started are system calls that cannot be cut short: it ends once they return.
    const std::atomic<bool>* stop = nullptr;
};

// Plays the test sounds on every speaker at once, in the rounds of sync_schedule, and records them
// with the microphone (sound starts only after `announce` has been called). A speaker that
// cannot be opened gets its own error; the others are still measured. A round whose sound
// something disturbed (a gap, a discontinuity or a bad time stamp in the recording, a stream
// that ran dry) is played again, and a speaker where that keeps happening is disturbed. Throws
// where the microphone cannot record, at the start or part-way.
SyncMeasurement measure_sync(const std::vector<AudioEndpointName>& speakers,
                             const AudioEndpointName& microphone, const SyncCallbacks& callbacks);

// Plays the identifying chime (identify_chime) on the speaker, and returns once it has played,
// or at once where `stop` is set. Throws ProbeError where it cannot play.
void play_identify_sound(const AudioEndpointName& speaker, const std::atomic<bool>* stop);

} // namespace diagnostics
