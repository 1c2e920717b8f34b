#include <algorithm>
#include <cmath>

#include "measurement/sync_record.h"

namespace diagnostics {

void plan_sync(SyncMeasurement& measurement) {
    std::optional<double> earliest;
    std::optional<double> latest;
    const SpeakerMeasurement* reference = nullptr; // the earliest speaker with a measured clock
    std::size_t clocks = 0;                        // heard speakers with a measured clock
    for (const SpeakerMeasurement& speaker : measurement.speakers) {
        if (!speaker.heard()) {
            continue;
        }
        const double delay = speaker.timing.delay_ms;
        earliest = std::min(earliest.value_or(delay), delay);
        latest = std::max(latest.value_or(delay), delay);
        if (speaker.clock_ppm) {
            ++clocks;
            if (reference == nullptr || delay < reference->timing.delay_ms) {
                reference = &speaker;
            }
        }
    }
    measurement.spread_ms = earliest ? std::optional<double>(*latest - *earliest) : std::nullopt;
    measurement.ten_ms_apart_after_s.reset();
    measurement.ten_ms_apart_at_least_s.reset();
    std::optional<double> slowest;
    std::optional<double> fastest;
    for (SpeakerMeasurement& speaker : measurement.speakers) {
        speaker.offset_ms.reset();
        speaker.add_ms.reset();
        speaker.drift_ppm.reset();
        if (!speaker.heard()) {
            continue;
        }
        speaker.offset_ms = speaker.timing.delay_ms - *earliest;
        speaker.add_ms = *latest - speaker.timing.delay_ms;
        // A clock is told against another's: one alone tells nothing.
        if (speaker.clock_ppm && reference != nullptr && clocks >= 2) {
            // Both against the microphone's clock, which drops out of the difference.
            const double drift = *speaker.clock_ppm - *reference->clock_ppm;
            speaker.drift_ppm = drift;
            slowest = std::min(slowest.value_or(drift), drift);
            fastest = std::max(fastest.value_or(drift), drift);
        }
    }
    if (slowest && *fastest > *slowest) {
        // Apart by the difference of the fastest and the slowest clock, every second.
        measurement.ten_ms_apart_after_s = ten_ms_apart_seconds(*fastest - *slowest);
    }
    if (slowest) {
        measurement.ten_ms_apart_at_least_s =
            ten_ms_apart_seconds(*fastest - *slowest + drift_uncertainty_ppm);
    }
}

} // namespace diagnostics
