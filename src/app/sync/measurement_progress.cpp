#include "measurement_progress.h"

#include <algorithm>

double MeasurementProgress::update(const diagnostics::SyncProgress& progress) {
    if (progress.analysing || progress.total_seconds <= 0) {
        return shown_; // the analysis is filled when the result comes
    }
    if (progress.total_seconds != total_) {
        // A new schedule, or a longer one: its share of what is left of the bar is shared
        // out over what remains to play.
        // The seconds before it are those of the schedule before (none at first).
        base_fraction_ = shown_;
        base_played_ = std::min(total_, progress.played_seconds);
        total_ = progress.total_seconds;
    }
    const double remaining = total_ - base_played_;
    const double done =
        remaining > 0 ? std::clamp((progress.played_seconds - base_played_) / remaining, 0.0, 1.0)
                      : 1.0;
    shown_ = std::max(shown_, base_fraction_ + (1 - base_fraction_) * playing_share * done);
    return shown_;
}
