#pragma once

#include <cstddef>

#include "measurement/sync_measurement.h"

// How long a measurement takes, from its schedule: what the window and the console tell the
// person before and while it runs. Portable: it reads only its arguments.

namespace diagnostics {

// Beside the schedule, opening the streams and the analysis take about this long, and this much
// more for each speaker: bench/sync.sh measured 8.2 s for one speaker, 8.6 s for four and 10.4 s
// for twelve, on a schedule of 7.7 s.
inline constexpr double measurement_overhead_seconds = 0.3;
inline constexpr double analysis_seconds_per_speaker = 0.2;

// How long a measurement of `speakers` speakers takes where nothing is played again, in whole
// seconds rounded up.
int expected_measurement_seconds(std::size_t speakers);

// The whole seconds left, rounded up, of a measurement of `speakers` speakers that has reported
// `progress`: what remains of its schedule (which grows where rounds are added), then the
// analysis.
int seconds_left(const SyncProgress& progress, std::size_t speakers);

} // namespace diagnostics
