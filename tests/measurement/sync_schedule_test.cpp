#include "measurement/sync_schedule.h"

#include <gtest/gtest.h>

#include <set>

#include "measurement/sync_analysis.h"
#include "measurement/sync_duration.h"

namespace diagnostics {
namespace {

// Every stream plays a second of silence first, the first round carries the drift sounds, and
// the whole schedule leaves each sound its hearing range.
TEST(SyncSchedule, RoundsOverlapAndEachSoundIsHeardOut) {
    const std::vector<ScheduledStream> schedule = sync_schedule(0, sync_rounds, true);
    ASSERT_EQ(schedule.size(), static_cast<std::size_t>(sync_rounds));
    for (const ScheduledStream& stream : schedule) {
        EXPECT_GE(stream.sounds_at.front(), 1.0) << "round " << stream.round;
        EXPECT_GE(stream.length, stream.sounds_at.back() + test_signal_seconds)
            << "round " << stream.round;
    }
    EXPECT_EQ(schedule[0].sounds_at.size(), static_cast<std::size_t>(drift_sounds));
    EXPECT_GE(schedule[0].sounds_at.back() - schedule[0].sounds_at.front(), 2.5)
        << "the drift sounds span enough time for a few ppm";
    EXPECT_EQ(schedule[1].sounds_at.size(), 1u);
    const double last_sound = schedule.back().starts_at + schedule.back().sounds_at.back();
    EXPECT_DOUBLE_EQ(schedule_seconds(schedule),
                     std::max(last_sound, schedule[0].sounds_at.back()) + test_signal_seconds +
                         hearing_range_seconds);
    EXPECT_LE(schedule_seconds(schedule), 8.0) << "the measurement stays short";

    const std::optional<DriftSpan> drift = drift_span(schedule);
    ASSERT_TRUE(drift);
    EXPECT_DOUBLE_EQ(drift->begins, schedule[0].sounds_at.front());
    EXPECT_DOUBLE_EQ(drift->ends, schedule[0].sounds_at.back() + test_signal_seconds);

    // Extra rounds, with the drift sounds again for a speaker that lost them, or without.
    for (const bool with_drift : {false, true}) {
        const std::vector<ScheduledStream> extra =
            sync_schedule(sync_rounds, extra_rounds, with_drift);
        ASSERT_EQ(extra.size(), static_cast<std::size_t>(extra_rounds));
        EXPECT_EQ(extra[0].round, sync_rounds);
        EXPECT_DOUBLE_EQ(extra[0].starts_at, 0.0) << "extra rounds start at once";
        EXPECT_EQ(extra[0].sounds_at.size(), with_drift ? std::size_t{drift_sounds} : 1u);
        EXPECT_EQ(extra[1].sounds_at.size(), 1u);
        EXPECT_EQ(drift_span(extra).has_value(), with_drift);
    }
}

// No two sounds of one measurement share a code: one speaker's sound is never taken for
// another's, nor one round's for another's.
TEST(SyncSchedule, EverySoundHasItsOwnCode) {
    std::set<std::uint32_t> codes;
    std::size_t sounds = 0;
    for (std::size_t speaker = 0; speaker < 51; ++speaker) {
        for (const ScheduledStream& stream : sync_schedule(0, sync_rounds + extra_rounds, true)) {
            for (std::size_t sound = 0; sound < stream.sounds_at.size(); ++sound) {
                codes.insert(sound_code(speaker, stream.round, sound));
                ++sounds;
            }
        }
    }
    EXPECT_EQ(codes.size(), sounds);
}

// The time left follows the schedule as it grows (rounds played again) and never says less
// than the analysis still to come.
TEST(SyncDuration, TimeLeftFollowsTheSchedule) {
    const double schedule = schedule_seconds(sync_schedule(0, sync_rounds, true));
    const struct {
        const char* what;
        SyncProgress progress;
        std::size_t speakers;
        int left;
    } cases[] = {
        {"at the start, one speaker", {0, schedule}, 1, expected_measurement_seconds(1)},
        {"at the start, twelve", {0, schedule}, 12, expected_measurement_seconds(12)},
        {"halfway", {schedule / 2, schedule}, 1, 5},
        {"played out, the analysis left", {schedule, schedule}, 4, 2},
        {"analysing", {schedule, schedule, true}, 12, 3},
        {"rounds added: more left than before", {schedule, schedule + 5.6}, 4, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seconds_left(c.progress, c.speakers), c.left) << c.what;
    }
}

} // namespace
} // namespace diagnostics
