/*
 * Decides from the time and the open streams passed in whether the next round may open, handing
 * rounds out in schedule order and remembering when one last went beyond the limit.
 */
#include "measurement/round_opening.h"

#include "measurement/sync_run.h"

namespace diagnostics {

// The schedule is kept by reference and must outlive this object.
RoundOpening::RoundOpening(const std::vector<ScheduledStream>& schedule,
                           std::size_t streams_per_round, std::size_t max_open)
    : schedule_(schedule), streams_per_round_(streams_per_round), max_open_(max_open),
      drift_(drift_span(schedule)) {}

std::optional<std::size_t> RoundOpening::next(double now, std::size_t streams_open) {
    if (all_opened()) {
        return std::nullopt;
    }
    if (unopened_ > 0) {
        const bool drift_playing = drift_ && now > drift_->begins - drift_guard_seconds &&
                                   now < drift_->ends + drift_guard_seconds;
        const bool fits = streams_open + streams_per_round_ <= max_open_;
        const bool due = schedule_[unopened_].starts_at <= now &&
                         (!over_limit_at_ || now >= *over_limit_at_ + round_interval_seconds);
        if (drift_playing || (!fits && !due)) {
            return std::nullopt;
        }
        if (!fits) {
            over_limit_at_ = now;
        }
    }
    // The round counts as opened from here and is not offered again, so the caller must open it.
    return unopened_++;
}

} // namespace diagnostics
