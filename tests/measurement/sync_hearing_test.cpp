#include "measurement/sync_hearing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "measurement/sync_record.h"
#include "measurement/sync_schedule.h"

namespace diagnostics {
namespace {

constexpr unsigned rate = 48000;
constexpr double start = 100.0; // the recording's first sample, on the time stamps' clock
constexpr std::size_t closed_samples = 24000; // a gap of 0.5 s, closed up

// A room in one recording: speaker 0 plays the schedule's streams, heard `delay` later, on a
// clock `ppm` fast; the streams' origins are as the schedule puts them.
struct Room {
    double delay = 0.020;
    double ppm = 0;
    bool heard = true;
    std::vector<std::size_t> lost_rounds{}; // rounds whose heard sound the recording lost
    // Rounds whose stream's clock fell `lateness` behind before its sounds: they play that late.
    std::vector<int> late_rounds{};
    double lateness = 0.05;
    bool ran_dry = false; // the late rounds' streams ran dry
    // Rounds where the packets around its sound were handed over 100 ms late, in a burst.
    std::vector<std::size_t> burst_rounds{};
    // Seconds into the recording where the system closed up a gap of 0.5 s instead of leaving
    // it (the program held up longer than the microphone's buffer): what came after lies 0.5 s
    // early by position, and its stamps tell so. None at 0.
    double closed_at = 0;
};

struct Measured {
    std::vector<PlayedStream> streams;
    CaptureTimeline timeline;
};

Measured measure(const Room& room) {
    Measured m;
    std::vector<float> recording(static_cast<std::size_t>(8.5 * rate), 0.0f);
    std::vector<std::pair<std::size_t, std::size_t>> lost;  // samples the recording lost
    std::vector<std::pair<std::size_t, std::size_t>> burst; // handed over late
    for (const ScheduledStream& plan : sync_schedule(0, sync_rounds, true)) {
        PlayedStream stream;
        stream.round = plan.round;
        stream.rate = rate;
        stream.origin = start + 0.05 + plan.starts_at;
        if (std::ranges::find(room.late_rounds, plan.round) != room.late_rounds.end()) {
            stream.lateness = room.lateness;
            stream.ran_dry = room.ran_dry;
        }
        for (std::size_t sound = 0; sound < plan.sounds_at.size(); ++sound) {
            const auto frame = static_cast<std::size_t>(std::lround(plan.sounds_at[sound] * rate));
            stream.sound_frames.push_back(frame);
            // The speaker's clock plays each frame 1 - ppm of a frame long.
            const double heard_at = *stream.origin + plan.sounds_at[sound] * (1 - room.ppm * 1e-6) +
                                    stream.lateness + room.delay;
            auto at = static_cast<std::size_t>(std::lround((heard_at - start) * rate));
            if (room.closed_at > 0 && heard_at - start >= room.closed_at) {
                at -= closed_samples;
            }
            if (room.heard) {
                const std::vector<float> code = test_signal(rate, sound_code(0, plan.round, sound));
                for (std::size_t i = 0; i < code.size(); ++i) {
                    recording[at + i] += code[i];
                }
            }
            for (std::size_t round : room.lost_rounds) {
                if (static_cast<int>(round) == plan.round && sound == 0) {
                    lost.push_back({at + 1000, at + 1480});
                }
            }
            for (std::size_t round : room.burst_rounds) {
                if (static_cast<int>(round) == plan.round && sound == 0) {
                    burst.push_back({at - 2400, at + 2400});
                }
            }
        }
        m.streams.push_back(stream);
    }
    for (std::size_t at = 0; at + 480 <= recording.size(); at += 480) {
        bool gone = false;
        for (const auto& [from, to] : lost) {
            gone = gone || (at < to && from < at + 480);
        }
        bool late = false;
        for (const auto& [from, to] : burst) {
            late = late || (from <= at && at < to);
        }
        const bool after_closed_gap =
            room.closed_at > 0 && static_cast<double>(at) / rate >= room.closed_at;
        const std::size_t taken = after_closed_gap ? closed_samples : 0;
        if (!gone) {
            m.timeline.place(at, std::span<const float>(recording.data() + at, 480), false,
                             start + static_cast<double>(at + taken) / rate + 0.004 +
                                 (late ? 0.1 : 0));
        }
    }
    return m;
}

// What the microphone heard of one speaker's streams, turned into its timing and clock: the
// delay where the rounds put it, the clock from the drift sounds, and rounds that something
// disturbed left out until too few are left.
TEST(HearSpeaker, RoundsAndDriftSoundsBecomeTheSpeakersFigures) {
    const struct {
        const char* what;
        Room room;
        bool heard;
        bool disturbed;
        std::optional<double> ppm;
    } cases[] = {
        {"heard in every round", {}, true, false, 0.0},
        {"a clock 150 ppm fast, 1.4 s late", {.delay = 1.4, .ppm = 150}, true, false, 150.0},
        {"one round held up", {.late_rounds = {2}}, true, false, 0.0},
        // Each round's sound plays beside one of the drift sounds: the loss takes both, and
        // the other drift sounds tell the clock, three of them at least.
        {"one round's sound lost", {.lost_rounds = {3}}, true, false, 0.0},
        {"a clock 300 ppm slow, two drift sounds lost",
         {.delay = 0.095, .ppm = -300, .lost_rounds = {1, 3}},
         true,
         false,
         -300.0},
        // Three rounds' sounds go with them: too few rounds are left as well.
        {"three drift sounds lost", {.lost_rounds = {1, 2, 3}}, true, true, std::nullopt},
        {"four rounds of six held up", {.late_rounds = {1, 2, 3, 4}}, true, true, 0.0},
        // Its clock fell behind, but its sounds lie where its frames put them: the drift holds.
        {"the drift stream held up", {.ppm = -300, .late_rounds = {0}}, true, false, -300.0},
        {"never heard", {.heard = false}, false, false, std::nullopt},
        // Packets handed over late are all there, but where such a burst begins on the time
        // stamps' clock is unsure: the rounds' times are. The drift sounds beside them lie
        // where the device's position puts them, which the burst does not move.
        {"bursts handed over late in four rounds", {.burst_rounds = {1, 2, 3, 4}}, true, true, 0.0},
        {"a clock 300 ppm slow, bursts over four drift sounds",
         {.delay = 0.095, .ppm = -300, .burst_rounds = {1, 2, 3, 4}},
         true,
         true,
         -300.0},
        // A gap closed up after the drift sounds: the fewer packets before it lie off the line
        // that times the recording, and the rounds there are disturbed, but the drift sounds
        // keep their places among themselves.
        {"a clock 300 ppm slow, a gap closed up after the drift sounds",
         {.ppm = -300, .closed_at = 4.0},
         true,
         true,
         -300.0},
        {"never heard, bursts handed over late in every round",
         {.heard = false, .burst_rounds = {0, 1, 2, 3, 4, 5}},
         false,
         false,
         std::nullopt},
        {"never heard, two rounds held up",
         {.heard = false, .late_rounds = {1, 4}},
         false,
         false,
         std::nullopt},
        // Its range is looked at as late as the stream played: still not heard.
        {"not heard, every round held up",
         {.heard = false, .late_rounds = {0, 1, 2, 3, 4, 5}},
         false,
         false,
         std::nullopt},
        // How late a stream that ran dry played is unsure: its sound may have come after its
        // range, which is not a sign that the speaker cannot be heard.
        {"not heard, every round ran dry",
         {.heard = false, .late_rounds = {0, 1, 2, 3, 4, 5}, .ran_dry = true},
         false,
         true,
         std::nullopt},
        // The recording ended before the last three rounds' ranges, 2.5 s late, did.
        {"not heard, the recording ended before the late rounds could be",
         {.heard = false, .late_rounds = {0, 1, 2, 3, 4, 5}, .lateness = 2.5},
         false,
         true,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const Measured m = measure(c.room);
        const SpeakerHearing hearing = hear_speaker(m.streams, m.timeline, rate, 8000);
        SpeakerMeasurement speaker;
        conclude(speaker, hearing);
        EXPECT_EQ(speaker.disturbed, c.disturbed) << c.what;
        EXPECT_EQ(speaker.timing.heard, c.heard) << c.what;
        if (c.heard && !c.disturbed) {
            // The room's delay as the microphone's line times it (its stamps 4 ms late).
            EXPECT_NEAR(speaker.timing.delay_ms, c.room.delay * 1000 + 4, 0.5) << c.what;
        }
        ASSERT_EQ(speaker.clock_ppm.has_value(), c.ppm.has_value()) << c.what;
        if (c.ppm) {
            // Each sound is placed at the nearest sample: up to a sample off over the drift
            // sounds' 2.8 s, 7 ppm.
            EXPECT_NEAR(*speaker.clock_ppm, *c.ppm, 8.0) << c.what;
        }
    }
}

// Rounds played again are listened to as long as their speakers were heard, in any round (a
// disturbed one included), and a little more; as long as ever where one was never heard.
TEST(ListenAgain, AsLongAsTheLatestReplayedSpeakerWasHeard) {
    const auto heard = [](std::vector<std::optional<double>> delays_ms) {
        SpeakerHearing hearing;
        for (const std::optional<double>& delay : delays_ms) {
            hearing.rounds.push_back({delay, delay ? 0.9 : 0.0, true});
        }
        return hearing;
    };
    const SpeakerHearing near = heard({20.0, std::nullopt, 22.0});
    const SpeakerHearing late = heard({std::nullopt, 1425.0});
    const SpeakerHearing never = heard({std::nullopt, std::nullopt});
    const SpeakerHearing far = heard({2950.0});
    const struct {
        const char* what;
        std::vector<const SpeakerHearing*> replayed;
        double seconds;
    } cases[] = {
        {"one speaker near", {&near}, 0.322},
        {"the latest counts", {&near, &late}, 1.725},
        {"one never heard", {&late, &never}, hearing_range_seconds},
        {"no longer than the range", {&far}, hearing_range_seconds},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(listen_again_seconds(c.replayed), c.seconds, 1e-9) << c.what;
    }
}

} // namespace
} // namespace diagnostics
