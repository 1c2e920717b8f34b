#include "measurement/sync_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/probe_error.h"
#include "measurement/sync_reasons.h"
#include "measurement/sync_schedule.h"
#include "synthetic_room.h"

namespace diagnostics {
namespace {

std::vector<AudioEndpointName> names(std::size_t count) {
    std::vector<AudioEndpointName> speakers;
    for (std::size_t i = 0; i < count; ++i) {
        speakers.push_back({"id" + std::to_string(i), "Speaker " + std::to_string(i)});
    }
    return speakers;
}

struct RunResult {
    SyncMeasurement measurement;
    std::vector<SyncProgress> progress;
};

RunResult run(SyntheticRoom& room, std::size_t speakers, const std::atomic<bool>* stop = nullptr) {
    RunResult result;
    SyncCallbacks callbacks;
    callbacks.progress = [&](const SyncProgress& progress) {
        result.progress.push_back(progress);
    };
    callbacks.stop = stop;
    result.measurement = run_sync(room, names(speakers), {"mic", "Microphone"}, callbacks);
    return result;
}

std::string status_of(const SpeakerMeasurement& speaker) {
    return std::string(status_word(speaker_status(speaker))) +
           (speaker.error.empty() ? "" : " (" + speaker.error + ")");
}

// How many streams each speaker played, in the order the room opened them.
std::vector<int> streams_per_speaker(const SyntheticRoom& room, std::size_t speakers) {
    std::vector<int> counts(speakers, 0);
    for (const std::size_t speaker : room.opened()) {
        ++counts[speaker];
    }
    return counts;
}

// What the run makes of rooms whose speakers' delays and clocks are known, where something
// goes wrong with a speaker, a stream or the recording along the way.
struct RoomCase {
    const char* name;
    std::vector<RoomSpeaker> speakers;
    RoomMicrophone microphone;
    // Per speaker: the status word, the offset from the first speaker (ms) and its drift against
    // it (ppm) where it is measured, and how many streams it played.
    std::vector<std::string> statuses;
    std::vector<double> offsets_ms;
    std::vector<double> drifts_ppm;
    std::vector<int> streams;
    // The offsets' and drifts' tolerance. A stream's first sound plays a second into it: a
    // clock that runs slow has fallen its drift times that second behind by then, which the
    // offset takes in (a fast one's origin, read over that second, takes it out again).
    double offset_tolerance_ms = 1.0;
    // A peak found to a tenth of a sample at 16 kHz, over the drift sounds' 2.8 s; a speaker
    // quieter than the others is found less closely among their sounds.
    double drift_tolerance_ppm = 5.0;
};

void PrintTo(const RoomCase& room_case, std::ostream* out) {
    *out << room_case.name;
}

class RunInARoom : public testing::TestWithParam<RoomCase> {};

TEST_P(RunInARoom, MeasuresWhatTheRoomHolds) {
    const RoomCase& room_case = GetParam();
    SyntheticRoom room(room_case.speakers, room_case.microphone);
    const RunResult result = run(room, room_case.speakers.size());
    const SyncMeasurement& measured = result.measurement;
    ASSERT_EQ(measured.speakers.size(), room_case.speakers.size());
    // The progress names the speakers that play again while they do: those that played more
    // than the first schedule's streams.
    std::set<std::string> named_again;
    for (const SyncProgress& progress : result.progress) {
        named_again.insert(progress.playing_again.begin(), progress.playing_again.end());
    }
    std::set<std::string> played_again;
    for (std::size_t i = 0; i < room_case.speakers.size(); ++i) {
        if (room_case.streams[i] > sync_rounds) {
            played_again.insert("Speaker " + std::to_string(i));
        }
    }
    EXPECT_EQ(named_again, played_again) << room_case.name;
    for (std::size_t i = 0; i < room_case.speakers.size(); ++i) {
        const SpeakerMeasurement& speaker = measured.speakers[i];
        SCOPED_TRACE(room_case.name + std::string(", speaker ") + std::to_string(i) + ": " +
                     status_of(speaker) + ", offset " +
                     (speaker.offset_ms ? std::to_string(*speaker.offset_ms) : "none") +
                     " ms, drift " +
                     (speaker.drift_ppm ? std::to_string(*speaker.drift_ppm) : "none") + " ppm");
        EXPECT_EQ(status_word(speaker_status(speaker)), room_case.statuses[i]);
        if (speaker.heard()) {
            ASSERT_TRUE(speaker.offset_ms);
            EXPECT_NEAR(*speaker.offset_ms, room_case.offsets_ms[i], room_case.offset_tolerance_ms);
            if (!std::isnan(room_case.drifts_ppm[i])) {
                ASSERT_TRUE(speaker.drift_ppm);
                EXPECT_NEAR(*speaker.drift_ppm, room_case.drifts_ppm[i],
                            room_case.drift_tolerance_ppm);
            }
        }
        EXPECT_EQ(streams_per_speaker(room, room_case.speakers.size())[i], room_case.streams[i]);
        // A second whole schedule is played by the speakers that the others drowned out, alone.
        EXPECT_EQ(speaker.measured_alone, room_case.streams[i] == 2 * sync_rounds);
    }
    EXPECT_EQ(room.streams_open(), 0u) << "every stream ends with the run";
}

constexpr double no_drift = NAN; // a speaker measured against none other: no drift figure
constexpr int rounds = sync_rounds;
constexpr int replayed = sync_rounds + extra_rounds;

// A sound of the first schedule lies at about 1.0 s + 0.7 s a round.
INSTANTIATE_TEST_SUITE_P(
    Rooms, RunInARoom,
    testing::Values(
        RoomCase{"three speakers, one late and two on clocks of their own",
                 {{0.020, 1, 0}, {0.095, 0.7, -300}, {1.420, 0.5, 150}},
                 {},
                 {"yes", "yes", "yes"},
                 {0, 75, 1400},
                 {0, -300, 150},
                 {rounds, rounds, rounds}},
        RoomCase{"one speaker missing, the others measured",
                 {{0.020, 1, 0}, {.missing = true}, {0.050, 1, 0}},
                 {},
                 {"yes", "error", "yes"},
                 {0, 0, 30},
                 {0, 0, 0},
                 {rounds, 0, rounds}},
        RoomCase{"a speaker that cannot open every stream plays none",
                 {{0.020, 1, 0}, {.delay = 0.040, .fails_on_open = 2}},
                 {},
                 {"yes", "error"},
                 {0, 0},
                 {no_drift, 0},
                 {rounds, 2}},
        RoomCase{"a speaker unplugged part-way plays no more, the other is measured",
                 {{0.020, 1, 0}, {.delay = 0.040, .unplugged_at = 2.0}},
                 {},
                 {"yes", "error"},
                 {0, 0},
                 {no_drift, 0},
                 {rounds, rounds}},
        RoomCase{"a speaker at 44.1 kHz beside one at 48 kHz",
                 {{0.020, 1, 0}, {.delay = 0.060, .ppm = 200, .rate = 44100}},
                 {},
                 {"yes", "yes"},
                 {0, 40},
                 {0, 200},
                 {rounds, rounds}},
        RoomCase{"streams that ran dry in three rounds: that speaker alone plays again",
                 {{0.020, 1, 0}, {.delay = 0.030, .stalled_streams = {1, 2, 3}}},
                 {},
                 {"yes", "yes"},
                 {0, 10},
                 {0, 0},
                 {rounds, replayed}},
        RoomCase{"bursts of packets handed over late between the sounds bend nothing",
                 {{0.020, 1, 0}, {0.045, 1, 0}},
                 {.late_burst_at = {1.40, 2.10, 2.80}},
                 {"yes", "yes"},
                 {0, 25},
                 {0, 0},
                 {rounds, rounds}},
        // The drift sounds lie where the rounds' sounds do: lost with them, they are played
        // again with the extra rounds.
        RoomCase{"packets lost under three rounds' sounds: every speaker plays again, drift too",
                 {{0.020, 1, 0}, {0.045, 1, -300}},
                 {.lost_at = {2.45, 3.15, 3.85}},
                 {"yes", "yes"},
                 {0, 25},
                 {0, -300},
                 {replayed, replayed}},
        // Cheap USB sound cards' clocks are up to about 1,000 ppm off: each 0.2 s sound comes
        // 0.2 ms short or long, which a code matched at its nominal length no longer fits.
        RoomCase{"a sound card 1,000 ppm slow at -6 dB among three others",
                 {{0.020, 1, 0}, {0.030, 1, 40}, {0.045, 0.5, -1000}, {0.745, 1, 250}},
                 {},
                 {"yes", "yes", "yes", "yes"},
                 {0, 10, 25, 725},
                 {0, 40, -1000, 250},
                 {rounds, rounds, rounds, rounds},
                 2.0,
                 8.0},
        RoomCase{"clocks 2,000 ppm fast and slow",
                 {{0.020, 1, 0}, {0.060, 1, 2000}, {0.100, 0.7, -2000}},
                 {},
                 {"yes", "yes", "yes"},
                 {0, 40, 80},
                 {0, 2000, -2000},
                 {rounds, rounds, rounds},
                 3.0},
        // Drowned out by the others' sounds while all play, it is measured on its own.
        RoomCase{"a far speaker 20 dB below four others",
                 {{0.020, 1, 0}, {0.030, 1, 0}, {0.040, 1, 0}, {0.050, 1, 0}, {0.070, 0.1, 0}},
                 {},
                 {"yes", "yes", "yes", "yes", "yes"},
                 {0, 10, 20, 30, 50},
                 {0, 0, 0, 0, 0},
                 {rounds, rounds, rounds, rounds, 2 * rounds}},
        // Not heard among the others, it plays again on its own, and is not heard then either.
        RoomCase{"a speaker 3.5 s late is not heard, and holds nothing up",
                 {{0.020, 1, 0}, {3.5, 1, 0}},
                 {},
                 {"yes", "no"},
                 {0, 0},
                 {no_drift, 0},
                 {rounds, 2 * rounds}}),
    [](const testing::TestParamInfo<RoomCase>& room) {
        return "Room" + std::to_string(room.index);
    });

// Every stream is opened before the first starts, and each round starts with another speaker.
TEST(SyncRun, OpensEveryStreamFirstAndEachRoundStartsWithAnotherSpeaker) {
    SyntheticRoom room({{0.02}, {0.03}, {0.04}}, {});
    run(room, 3);
    ASSERT_EQ(room.started().size(), 3u * rounds);
    ASSERT_TRUE(room.first_started_at());
    EXPECT_LE(room.opened_at().back(), *room.first_started_at());
    for (int round = 0; round < rounds; ++round) {
        EXPECT_EQ(room.started()[static_cast<std::size_t>(round) * 3],
                  static_cast<std::size_t>(round) % 3)
            << "round " << round;
    }
}

// With many speakers, rounds are opened ahead only as far as the streams open at once allow; a
// round due beyond the limit opens on its own, never between two drift sounds. Nine speakers:
// two rounds fit ahead, and the four due while the drift sounds play wait for them.
TEST(SyncRun, KeepsTheStreamsOpenAtOnceWithinTheirLimit) {
    std::vector<RoomSpeaker> speakers;
    for (int i = 0; i < 9; ++i) {
        speakers.push_back({0.02 + 0.01 * i});
    }
    SyntheticRoom room(speakers, {});
    std::size_t most = 0;
    room.on_wait = [&](double) {
        most = std::max(most, room.streams_open());
    };
    const SyncMeasurement measured = run(room, speakers.size()).measurement;
    // Beyond the limit, no more than the schedule itself plays at once: rounds that waited are
    // not opened together.
    const std::vector<ScheduledStream> schedule = sync_schedule(0, rounds, true);
    std::size_t overlapping = 0; // the most rounds that play at once
    for (const ScheduledStream& round : schedule) {
        overlapping = std::max(
            overlapping, static_cast<std::size_t>(std::ranges::count_if(schedule, [&](auto& other) {
                return other.starts_at <= round.starts_at &&
                       round.starts_at < other.starts_at + other.length;
            })));
    }
    EXPECT_LE(most, std::max(max_open_streams, overlapping * speakers.size()));
    EXPECT_GT(most, speakers.size()) << "a round opened ahead";
    // Opening a stream holds up those that play: never between two drift sounds.
    const std::optional<DriftSpan> drift = drift_span(schedule);
    ASSERT_TRUE(drift);
    for (const double at : room.opened_at()) {
        EXPECT_FALSE(at > drift->begins && at < drift->ends)
            << "a stream opened at " << at << " s, while the drift sounds played";
    }
    for (const SpeakerMeasurement& speaker : measured.speakers) {
        EXPECT_TRUE(speaker.heard()) << speaker.speaker.name << ": " << status_of(speaker);
    }
}

TEST(SyncRun, ReportsHowFarItIsThenAnalysing) {
    SyntheticRoom room({{0.02}, {0.05}}, {});
    const RunResult result = run(room, 2);
    ASSERT_GE(result.progress.size(), 20u);
    const double total = schedule_seconds(sync_schedule(0, sync_rounds, true));
    for (std::size_t i = 1; i < result.progress.size(); ++i) {
        const SyncProgress& before = result.progress[i - 1];
        const SyncProgress& now = result.progress[i];
        EXPECT_GE(now.played_seconds, before.played_seconds) << "report " << i;
        EXPECT_LE(now.played_seconds, now.total_seconds) << "report " << i;
        EXPECT_TRUE(!before.analysing || now.analysing) << "report " << i;
    }
    EXPECT_NEAR(result.progress.front().total_seconds, total, 1e-9);
    EXPECT_FALSE(result.progress.front().analysing);
    EXPECT_TRUE(result.progress.back().analysing);
    EXPECT_EQ(result.progress.back().played_seconds, result.progress.back().total_seconds);
}

TEST(SyncRun, StopsAtTheNextStepWithEveryStreamEnded) {
    for (const double stop_at : {0.5, 2.0, 5.0}) {
        SyntheticRoom room({{0.02}, {0.05}}, {});
        std::atomic<bool> stop{false};
        std::optional<double> stopped_at;
        std::size_t open_then = 0;
        room.on_wait = [&](double now) {
            if (now >= stop_at && !stop) {
                stop = true;
                stopped_at = now;
                open_then = room.streams_open();
            }
        };
        const SyncMeasurement measured = run(room, 2, &stop).measurement;
        SCOPED_TRACE("stopped at " + std::to_string(stop_at) + " s");
        ASSERT_TRUE(stopped_at);
        EXPECT_GT(open_then, 0u);
        EXPECT_LE(room.now() - *stopped_at, run_step_seconds * 1.5) << "returned at " << room.now();
        EXPECT_EQ(room.streams_open(), 0u);
        for (const SpeakerMeasurement& speaker : measured.speakers) {
            EXPECT_FALSE(speaker.offset_ms) << status_of(speaker);
        }
    }
}

// Exact zeros all along are a microphone muted at the device or blocked, not a quiet room: any
// room, however quiet, and any speaker heard leave more than that.
TEST(SyncRun, TellsAMicrophoneThatRecordedOnlySilence) {
    const struct {
        const char* what;
        std::vector<RoomSpeaker> speakers;
        RoomMicrophone microphone;
        bool silence;
    } cases[] = {
        {"no noise, nothing heard", {{.gain = 0}, {.gain = 0}}, {.noise = 0}, true},
        {"a quiet room's noise, nothing heard", {{.gain = 0}}, {.noise = 0.00001}, false},
        {"no noise, a speaker heard", {{.gain = 0}, {0.05}}, {.noise = 0}, false},
    };
    for (const auto& c : cases) {
        SyntheticRoom room(c.speakers, c.microphone);
        EXPECT_EQ(run(room, c.speakers.size()).measurement.recorded_silence, c.silence) << c.what;
    }
}

// A microphone that hands over nothing more, without an error (asleep, or held up for good), is
// told as such: the speakers whose sounds it missed are disturbed, and no speaker is blamed. One
// that is only late, as a busy PC's is, is not taken for stopped.
TEST(SyncRun, TellsAMicrophoneThatStoppedRecording) {
    const struct {
        const char* what;
        RoomMicrophone microphone;
        bool stopped;
    } cases[] = {
        {"recording all along", {}, false},
        {"stopped in the drift sounds", {.stops_at = 2.5}, true},
        {"stopped after the last round", {.stops_at = 5.6}, true},
        // Late by more than the run waits for, but still coming: not stopped.
        {"a busy PC's, handed over 1.5 s late from the last round on",
         {.lags_from = 5.0, .lag = 1.5},
         false},
    };
    for (const auto& c : cases) {
        SyntheticRoom room({{0.02}, {0.05}}, c.microphone);
        const SyncMeasurement m = run(room, 2).measurement;
        EXPECT_EQ(m.recording_stopped, c.stopped) << c.what;
        for (const SpeakerMeasurement& speaker : m.speakers) {
            EXPECT_NE(speaker_status(speaker), SpeakerStatus::not_heard)
                << c.what << ": " << speaker_reason(m, speaker).value_or("");
        }
        EXPECT_EQ(room.streams_open(), 0u) << c.what;
    }
}

// The volumes that Windows keeps for each device are in the record when the run returns, so
// that a speaker muted there is told so.
TEST(SyncRun, KeepsEachDevicesVolume) {
    SyntheticRoom room({{.delay = 0.02}, {.gain = 0, .volume = DeviceVolume{true, 0.8}}},
                       {.volume = DeviceVolume{false, 0.6}});
    const SyncMeasurement m = run(room, 2).measurement;
    ASSERT_EQ(m.speakers.size(), 2u);
    EXPECT_FALSE(m.speakers[0].volume.has_value());
    ASSERT_TRUE(m.speakers[1].volume.has_value());
    EXPECT_TRUE(m.speakers[1].volume->muted);
    EXPECT_NE(speaker_reason(m, m.speakers[1]).value_or("").find("muted in Windows"),
              std::string::npos)
        << speaker_reason(m, m.speakers[1]).value_or("(none)");
    ASSERT_TRUE(m.microphone_volume.has_value());
    EXPECT_DOUBLE_EQ(m.microphone_volume->level, 0.6);
}

TEST(SyncRun, AMicrophoneThatFailsPartWayFailsTheMeasurement) {
    SyntheticRoom room({{0.02}, {0.05}}, {.fails_at = 3.0});
    try {
        run(room, 2);
        FAIL() << "measured without a microphone";
    } catch (const ProbeError& error) {
        EXPECT_NE(std::string(error.what()).find("microphone"), std::string::npos) << error.what();
    }
    EXPECT_EQ(room.streams_open(), 0u);
}

} // namespace
} // namespace diagnostics
