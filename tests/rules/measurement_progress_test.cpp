#include "measurement_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using diagnostics::SyncProgress;

// Reports as a measurement sends them: a schedule of 8 s, the analysis, then rounds played
// again (the schedule grows to 17 s), the analysis again. The bar never goes back, moves while
// sounds play, and is not full before the result.
TEST(MeasurementProgress, OnlyMovesForwardAndMovesWhileSoundsPlay) {
    const std::vector<SyncProgress> reports = {
        {0, 8, false},  {2, 8, false},   {4, 8, false},   {8, 8, false},   {8, 8, true},
        {8, 17, false}, {10, 17, false}, {14, 17, false}, {17, 17, false}, {17, 17, true},
    };
    MeasurementProgress bar;
    double before = 0;
    std::vector<double> shown;
    for (const SyncProgress& report : reports) {
        const double now = bar.update(report);
        shown.push_back(now);
        EXPECT_GE(now, before) << "at " << report.played_seconds << " of " << report.total_seconds;
        EXPECT_LT(now, 1.0) << "full before the result";
        before = now;
    }
    EXPECT_DOUBLE_EQ(shown[1], 0.2) << "a quarter of the first schedule";
    EXPECT_DOUBLE_EQ(shown[3], playing_share) << "the first schedule played";
    EXPECT_DOUBLE_EQ(shown[4], shown[3]) << "the analysis holds the bar";
    EXPECT_GT(shown[6], shown[5]) << "rounds played again move it on";
    EXPECT_DOUBLE_EQ(shown[8], playing_share + (1 - playing_share) * playing_share);
}

// A report with no schedule yet, or one that comes after the last, changes nothing.
TEST(MeasurementProgress, ReportsWithoutAScheduleChangeNothing) {
    MeasurementProgress bar;
    EXPECT_EQ(bar.update({0, 0, false}), 0.0);
    EXPECT_DOUBLE_EQ(bar.update({4, 8, false}), 0.4);
    EXPECT_DOUBLE_EQ(bar.update({9, 8, false}), playing_share) << "played past the end";
    EXPECT_DOUBLE_EQ(bar.update({3, 8, false}), playing_share) << "an older report";
}

} // namespace
