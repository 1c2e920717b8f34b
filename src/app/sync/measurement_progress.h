#pragma once

#include "measurement/sync_measurement.h"

// How far along the bar a measurement is shown, from what it reports: the bar only moves
// forward. Each schedule played takes the bar through playing_share of what is left of it: the
// first from 0 to 80 %. Where rounds are added (a speaker played again), the schedule grows, and
// the next 80 % of what is left is shared out over what remains to play, rather than the bar
// going back. The analysis holds the bar where it is; the result fills it.
class MeasurementProgress {
  public:
    // The fraction (0 to 1) to show after this report.
    double update(const diagnostics::SyncProgress& progress);
    double shown() const { return shown_; }

  private:
    double shown_ = 0;
    // Where the part of the schedule now playing began: the bar's fraction and the seconds
    // played then, and the schedule's length.
    double base_fraction_ = 0;
    double base_played_ = 0;
    double total_ = 0;
};

// The share of what is left of the bar that each schedule played takes.
inline constexpr double playing_share = 0.8;
