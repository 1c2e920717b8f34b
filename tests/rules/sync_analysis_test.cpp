#include "diagnostics/sync_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace diagnostics {
namespace {

constexpr unsigned rate = 48000;

// A recording of `length` samples: the test signal at `delay` with `gain`, then whatever the
// case adds.
std::vector<float> recording_with(std::size_t length, std::size_t delay, float gain) {
    const std::vector<float> signal = test_signal(rate);
    std::vector<float> recording(length, 0.0f);
    for (std::size_t i = 0; i < signal.size() && delay + i < length; ++i) {
        recording[delay + i] += gain * signal[i];
    }
    return recording;
}

void add_noise(std::vector<float>& recording, float level, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, level);
    for (float& sample : recording) {
        sample += noise(random);
    }
}

TEST(TestSignal, IsATenthOfASecondAtMinusTwentyDecibels) {
    for (const unsigned sample_rate : {44100u, 48000u, 96000u}) {
        const std::vector<float> signal = test_signal(sample_rate);
        EXPECT_EQ(signal.size(), sample_rate / 10) << sample_rate;
        const float peak =
            std::abs(*std::max_element(signal.begin(), signal.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); }));
        EXPECT_LE(peak, test_signal_peak) << sample_rate;
        EXPECT_GT(peak, 0.99f * test_signal_peak) << sample_rate;
        EXPECT_LT(std::abs(signal.front()), 1e-6f) << "starts with a click at " << sample_rate;
    }
}

// A microphone that records at a low rate (a headset's 8 or 16 kHz) cannot carry the sweep's
// top: the sweep stops short of its Nyquist frequency, and is still found to the sample there.
TEST(TestSignal, StopsWhereTheMicrophoneCannotFollow) {
    const struct {
        unsigned microphone_rate;
        double top_hz;
    } cases[] = {{48000, 8000}, {44100, 8000}, {16000, 7200}, {8000, 3600}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(test_signal_top_hz(c.microphone_rate), c.top_hz) << c.microphone_rate;
        const std::vector<float> signal =
            test_signal(c.microphone_rate, test_signal_top_hz(c.microphone_rate));
        std::vector<float> recording(c.microphone_rate / 2, 0.0f);
        std::copy(signal.begin(), signal.end(), recording.begin() + 1234);
        EXPECT_EQ(find_arrival(recording, signal, c.microphone_rate).lag, 1234u)
            << c.microphone_rate;
    }
}

// The arrival is found exactly to the sample in what a room does to the signal.
TEST(FindArrival, FindsTheSignalToTheSampleInWhatARoomDoes) {
    struct Case {
        const char* what;
        std::size_t delay;
        std::vector<float> recording;
        double min_confidence;
    };
    std::vector<Case> cases;
    cases.push_back({"at the start", 0, recording_with(24000, 0, 1.0f), 0.9});
    cases.push_back({"250 ms late, quiet", 12000, recording_with(24000, 12000, 0.05f), 0.9});
    cases.push_back({"at the very end", 19200, recording_with(24000, 19200, 1.0f), 0.9});
    {
        std::vector<float> noisy = recording_with(24000, 7777, 0.5f);
        add_noise(noisy, 0.02f, 7); // about 10 dB below the signal
        cases.push_back({"in noise", 7777, noisy, 0.5});
    }
    {
        // Louder noise than the signal itself over the recording (about -17 dB): the stretch
        // matches the signal poorly, but its peak stands far out of the noise.
        std::vector<float> noisy = recording_with(36000, 20000, 0.1f);
        add_noise(noisy, 0.03f, 13);
        cases.push_back({"under louder noise", 20000, noisy, 0.3});
    }
    {
        // An echo 20 ms later at half the level: the direct sound is the arrival.
        std::vector<float> echoed = recording_with(24000, 3000, 1.0f);
        const std::vector<float> echo = recording_with(24000, 3960, 0.5f);
        for (std::size_t i = 0; i < echoed.size(); ++i) {
            echoed[i] += echo[i];
        }
        cases.push_back({"with an echo", 3000, echoed, 0.9});
    }
    {
        // In a room where the sound reaches the microphone better the long way round: an echo
        // 30 ms later and twice as loud. The direct sound is still the arrival.
        std::vector<float> echoed = recording_with(24000, 2000, 0.5f);
        const std::vector<float> echo = recording_with(24000, 3440, 1.0f);
        for (std::size_t i = 0; i < echoed.size(); ++i) {
            echoed[i] += echo[i];
        }
        cases.push_back({"an echo louder than the direct sound", 2000, echoed, 0.8});
    }
    {
        // A faint echo long after does not cast doubt on the arrival.
        std::vector<float> echoed = recording_with(24000, 2500, 1.0f);
        const std::vector<float> echo = recording_with(24000, 12100, 0.03f); // 30 dB down
        for (std::size_t i = 0; i < echoed.size(); ++i) {
            echoed[i] += echo[i];
        }
        cases.push_back({"a faint echo 200 ms later", 2500, echoed, 0.95});
    }
    {
        std::vector<float> clipped = recording_with(24000, 5000, 30.0f);
        for (float& sample : clipped) {
            sample = std::clamp(sample, -1.0f, 1.0f);
        }
        cases.push_back({"clipped", 5000, clipped, 0.5});
    }
    {
        std::vector<float> reversed = recording_with(24000, 4321, -0.3f);
        cases.push_back({"reversed polarity", 4321, reversed, 0.9});
    }
    const std::vector<float> signal = test_signal(rate);
    for (const Case& c : cases) {
        const Arrival arrival = find_arrival(c.recording, signal, rate);
        EXPECT_TRUE(arrival.heard) << c.what << ": correlation " << arrival.correlation;
        EXPECT_EQ(arrival.lag, c.delay) << c.what;
        EXPECT_GE(arrival.confidence, c.min_confidence) << c.what << ": lag " << arrival.lag;
        EXPECT_LE(arrival.confidence, 1.0) << c.what;
    }
}

TEST(FindArrival, SilenceAndNoiseAloneAreNotHeard) {
    const std::vector<float> signal = test_signal(rate);
    std::vector<float> noise(24000, 0.0f);
    add_noise(noise, 0.1f, 11);
    const struct {
        const char* what;
        std::vector<float> recording;
    } cases[] = {
        {"digital silence", std::vector<float>(24000, 0.0f)},
        {"noise", noise},
        {"shorter than the signal", std::vector<float>(100, 0.5f)},
    };
    for (const auto& c : cases) {
        const Arrival arrival = find_arrival(c.recording, signal, rate);
        EXPECT_FALSE(arrival.heard) << c.what << ": correlation " << arrival.correlation;
    }
}

TEST(Correlate, TheFastWayAgreesWithTheDirectOne) {
    std::vector<float> recording = recording_with(6000, 1234, 0.7f);
    add_noise(recording, 0.01f, 3);
    const std::vector<float> signal = test_signal(rate);
    const std::vector<double> fast = correlate(recording, signal);
    const std::vector<double> direct = correlate_directly(recording, signal);
    ASSERT_EQ(fast.size(), direct.size());
    ASSERT_EQ(fast.size(), recording.size() - signal.size() + 1);
    for (std::size_t lag = 0; lag < fast.size(); ++lag) {
        ASSERT_NEAR(fast[lag], direct[lag], 1e-6) << "lag " << lag;
    }
}

TEST(CombineRepetitions, TheMedianDecidesAndOneDisturbedRepetitionDoesNot) {
    const std::optional<double> none;
    struct Case {
        const char* what;
        std::vector<std::optional<double>> delays;
        bool heard;
        double delay;
        double spread;
    };
    const Case cases[] = {
        {"steady", {10.0, 11.0, 12.0, 11.0, 10.0}, true, 11.0, 2.0},
        {"one disturbed", {10.0, 10.5, 95.0, 10.0, 11.0}, true, 10.5, 85.0},
        {"one unheard", {20.0, none, 22.0, 21.0, 20.0}, true, 20.5, 2.0},
        {"heard in too few", {20.0, none, none, 21.0, none}, false, 0.0, 0.0},
        {"never heard", {none, none, none}, false, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const std::vector<double> confidences(c.delays.size(), 0.9);
        const SpeakerTiming timing = combine_repetitions(c.delays, confidences);
        EXPECT_EQ(timing.heard, c.heard) << c.what;
        EXPECT_DOUBLE_EQ(timing.delay_ms, c.delay) << c.what;
        EXPECT_DOUBLE_EQ(timing.spread_ms, c.spread) << c.what;
    }
}

// A clock like Wine's: it steps a 10 ms period at each tick, the ticks 2 ms past every 10 ms
// after 5.0 s, so its tightest bound is 5.002 s. It is read every millisecond from 5.001 s.
std::vector<ClockReading> stepping_clock_read(int readings) {
    std::vector<ClockReading> result;
    for (int ms = 1; ms <= readings; ++ms) {
        const int ticks = ms >= 2 ? (ms - 2) / 10 : 0;
        result.push_back({ticks * 0.010, 5.0 + ms * 0.001});
    }
    return result;
}

TEST(ClockOrigin, TheTightestBoundBeforeTheLimitCounts) {
    struct Case {
        const char* what;
        std::vector<ClockReading> readings;
        std::optional<double> origin;
    };
    std::vector<ClockReading> stalling = stepping_clock_read(200);
    for (ClockReading& reading : stalling) {
        if (reading.at > 5.060) { // under load the clock stops for 30 ms, then runs on behind
            reading.played = std::max(0.05, reading.played - 0.030);
        }
    }
    std::vector<ClockReading> late = stepping_clock_read(200);
    late[11].at += 0.004; // the reading just after the first step was delayed
    const Case cases[] = {
        {"a stepping clock: just after a step", stepping_clock_read(200), 5.002},
        {"a clock that stalls", stalling, 5.002},
        {"one delayed reading", late, 5.002},
        {"a smooth clock", {{0.02, 5.02}, {0.05, 5.0501}, {0.08, 5.0802}}, 5.0},
        {"past the limit, a clock run ahead is left out", {{0.05, 5.05}, {0.30, 5.29}}, 5.0},
        {"nothing played yet", {{0.0, 5.001}, {0.0, 5.002}}, std::nullopt},
        {"no readings", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> origin = clock_origin(c.readings, 0.2);
        ASSERT_EQ(origin.has_value(), c.origin.has_value()) << c.what;
        if (c.origin) {
            EXPECT_NEAR(*origin, *c.origin, 1e-9) << c.what << ": got " << *origin;
        }
    }
}

TEST(PlanSync, OffsetsFromTheEarliestAndDelaysToTheLatest) {
    const std::vector<SpeakerTiming> speakers = {{true, 40.0, 1.0, 0.9},
                                                 {true, 15.0, 1.0, 0.9},
                                                 {false, 0.0, 0.0, 0.0},
                                                 {true, 215.0, 2.0, 0.8}};
    const SyncPlan plan = plan_sync(speakers);
    const std::vector<std::optional<double>> offsets = {25.0, 0.0, std::nullopt, 200.0};
    const std::vector<std::optional<double>> adds = {175.0, 200.0, std::nullopt, 0.0};
    EXPECT_EQ(plan.offset_ms, offsets);
    EXPECT_EQ(plan.add_ms, adds);
    EXPECT_EQ(plan.spread_ms, 200.0);

    const std::vector<SpeakerTiming> unheard = {{}, {}};
    const SyncPlan nothing = plan_sync(unheard);
    EXPECT_EQ(nothing.offset_ms, (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(nothing.spread_ms, std::nullopt) << "no spread where nobody was heard";
}

} // namespace
} // namespace diagnostics
