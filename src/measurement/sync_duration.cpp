/*
 * Adds the sound still to play to an allowance that grows with the speaker count, and rounds up
 * once, after the sum.
 */
#include "measurement/sync_duration.h"

#include <algorithm>
#include <cmath>

#include "measurement/sync_schedule.h"

namespace diagnostics {

namespace {

double after_the_schedule(std::size_t speakers) {
    return measurement_overhead_seconds +
           analysis_seconds_per_speaker * static_cast<double>(speakers);
}

int whole_seconds_up(double seconds) {
    return static_cast<int>(std::ceil(std::max(seconds, 0.0)));
}

} // namespace

int expected_measurement_seconds(std::size_t speakers) {
    // The schedule takes no speaker count, so more speakers lengthen just the allowance.
    return whole_seconds_up(schedule_seconds(sync_schedule(0, sync_rounds, true)) +
                            after_the_schedule(speakers));
}

int seconds_left(const SyncProgress& progress, std::size_t speakers) {
    const double playing =
        progress.analysing ? 0.0 : progress.total_seconds - progress.played_seconds;
    // While analysing, four speakers give 0 + 0.3 + 0.8 = 1.1, so 2, however long the analysis has
    // run.
    return whole_seconds_up(playing + after_the_schedule(speakers));
}

} // namespace diagnostics
