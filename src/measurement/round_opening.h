#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "measurement/sync_schedule.h"

// When the run opens each round's streams. They are opened and filled ahead of their rounds, as
// many rounds ahead as max_open_streams allows, so that a round's streams only start on time:
// opening one may hold up the streams that play (Wine holds every stream's lock meanwhile, a
// Bluetooth speaker wakes slowly), and a stream that plays then falls behind. A round not
// opened by its time is opened then, beyond the limit, and the next such round a round's
// interval later at the soonest. Nothing is opened while the drift sounds play: a stream held up
// between two of them moves the later ones, which leaves the speaker without a drift figure;
// the rounds due meanwhile start once they have played, one a round's interval after the other,
// so that they are not all open at once. Portable: it reads only its arguments.

namespace diagnostics {

class RoundOpening {
  public:
    // For a schedule whose rounds open `streams_per_round` streams each, at most `max_open` at
    // once where they can wait.
    RoundOpening(const std::vector<ScheduledStream>& schedule, std::size_t streams_per_round,
                 std::size_t max_open);

    // The round to open now, `now` seconds into the schedule with `streams_open` streams open,
    // counted as opened; none where the next must wait, or every round is open. The first round
    // opens at once.
    std::optional<std::size_t> next(double now, std::size_t streams_open);

    bool all_opened() const { return unopened_ == schedule_.size(); }

  private:
    const std::vector<ScheduledStream>& schedule_;
    std::size_t streams_per_round_;
    std::size_t max_open_;
    std::optional<DriftSpan> drift_;
    std::size_t unopened_ = 0;              // the first round whose streams are not open
    std::optional<double> over_limit_at_{}; // when a round was last opened beyond the limit
};

} // namespace diagnostics
