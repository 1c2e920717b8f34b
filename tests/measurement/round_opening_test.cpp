#include "measurement/round_opening.h"

#include <gtest/gtest.h>

#include <vector>

#include "measurement/sync_run.h"

namespace diagnostics {
namespace {

// The rounds opened at `now` with `open` streams open, as the run asks: until one must wait.
std::vector<std::size_t> opened_at(RoundOpening& opening, double now, std::size_t open,
                                   std::size_t per_round) {
    std::vector<std::size_t> rounds;
    while (const std::optional<std::size_t> round = opening.next(now, open)) {
        rounds.push_back(*round);
        open += per_round;
    }
    return rounds;
}

// Rounds open ahead within the limit, one due is opened beyond it (and the next such a round's
// interval later), and nothing opens while the drift sounds play.
TEST(RoundOpening, AheadWithinTheLimitOnTimeBeyondItNeverDuringTheDrift) {
    const std::vector<ScheduledStream> schedule = sync_schedule(0, sync_rounds, true);
    const DriftSpan drift = *drift_span(schedule);
    using Rounds = std::vector<std::size_t>;
    {
        RoundOpening opening(schedule, 4, max_open_streams);
        EXPECT_EQ(opened_at(opening, 0, 0, 4), (Rounds{0, 1, 2, 3, 4, 5}))
            << "four speakers: every round fits";
        EXPECT_TRUE(opening.all_opened());
    }
    // The drift sounds play from the first round's first sound to past the third round's start.
    const double after_drift = drift.ends + drift_guard_seconds + 0.01;
    ASSERT_GT(after_drift, schedule[4].starts_at);
    {
        RoundOpening opening(schedule, 12, max_open_streams);
        EXPECT_EQ(opened_at(opening, 0, 0, 12), (Rounds{0, 1})) << "twelve: two rounds fit";
        EXPECT_EQ(opened_at(opening, (drift.begins + drift.ends) / 2, 0, 12), Rounds{})
            << "nothing opens while the drift sounds play, even with room";
        // Rounds 2 to 5 are due by then, with 24 streams still open: one is opened beyond the
        // limit, and the next not before a round's interval has passed.
        EXPECT_EQ(opened_at(opening, after_drift, 24, 0), (Rounds{2}));
        EXPECT_EQ(opened_at(opening, after_drift + 0.5, 24, 0), Rounds{});
        EXPECT_EQ(opened_at(opening, after_drift + round_interval_seconds, 24, 0), (Rounds{3}));
    }
    {
        RoundOpening opening(schedule, 12, max_open_streams);
        opened_at(opening, 0, 0, 12);
        EXPECT_EQ(opened_at(opening, after_drift, 0, 12), (Rounds{2, 3, 4}))
            << "after them, as many as fit, and one more that is due";
    }
    {
        RoundOpening opening(schedule, 30, max_open_streams);
        EXPECT_EQ(opened_at(opening, 0, 0, 30), (Rounds{0})) << "the first round opens at once";
    }
}

} // namespace
} // namespace diagnostics
