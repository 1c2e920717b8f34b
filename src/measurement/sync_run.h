#pragma once

#include <vector>

#include "measurement/sync_measurement.h"
#include "measurement/sync_streams.h"

// The run of a measurement over the devices' streams: which speaker starts first in each round,
// writing each stream's sound ahead as it plays and reading its clock, when the recording may
// end, which speakers play again, and how the figures are assembled. Portable: the devices are
// its only way out.

namespace diagnostics {

// The run's step: a stream's clock is read at every step while it plays its lead (the tightest
// reading just after a step of the clock tells when the stream began); buffers are topped up
// and later readings taken every few steps.
inline constexpr double run_step_seconds = 0.001;
inline constexpr int steps_between_top_ups = 5;
// A stream whose clock has not reached its end this long after it should have is ended.
inline constexpr double overrun_seconds = 1.0;
// Streams open at once, at most, where more rounds could be opened ahead: under Wine every open
// stream, started or not, has a thread of its own that wakes every period, and 72 of them (12
// speakers' six rounds) held every stream's clock 0.2-1.2 s behind.
inline constexpr std::size_t max_open_streams = 24;
// Nothing is opened from this long before the first drift sound to this long after the last:
// a stream's clock falls behind by up to a tenth of a second or so, and its sounds with it.
inline constexpr double drift_guard_seconds = 0.25;
// How often the caller hears how far the run is.
inline constexpr double progress_interval_seconds = 0.1;

// Measures `speakers` (in the devices' order) with `microphone`: the schedule's rounds on every
// speaker, rounds played again for the speakers that lack undisturbed ones, the speakers that
// the others drowned out played alone, then each speaker's figures beside the others', with the
// devices' volumes. Throws where the microphone fails; a speaker that fails gets its error.
// Where `callbacks.stop` is set, it returns within a step, without figures.
SyncMeasurement run_sync(SyncDevices& devices, const std::vector<AudioEndpointName>& speakers,
                         const AudioEndpointName& microphone, const SyncCallbacks& callbacks);

} // namespace diagnostics
