#include "measurement/sync_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace diagnostics {
namespace {

constexpr unsigned rate = 48000;

// A recording of `length` samples: the test signal at `delay` with `gain`, then whatever the
// case adds.
std::vector<float> recording_with(std::size_t length, std::size_t delay, float gain) {
    const std::vector<float> signal = test_signal(rate, 0);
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

TEST(TestSignal, IsAFifthOfASecondAtMinusTwentyDecibels) {
    for (const unsigned sample_rate : {8000u, 22050u, 44100u, 48000u, 96000u}) {
        const std::vector<float> signal = test_signal(sample_rate, 7);
        EXPECT_EQ(signal.size(), sample_rate / 5) << sample_rate;
        const float peak =
            std::abs(*std::max_element(signal.begin(), signal.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); }));
        EXPECT_LE(peak, test_signal_peak) << sample_rate;
        double square_sum = 0;
        for (const float sample : signal) {
            square_sum += static_cast<double>(sample) * sample;
        }
        // About as much sound as a sweep of that peak, where plain noise would give a third.
        EXPECT_GT(std::sqrt(square_sum / static_cast<double>(signal.size())), 0.035) << sample_rate;
        EXPECT_LT(std::abs(signal.front()), 1e-6f) << "starts with a click at " << sample_rate;
    }
}

// A speaker whose clock runs off plays the sound faster or slower: the stretched code is the
// sound read at that pace (here against one read to the nearest sample of a code made at 64
// times the rate, within 0.3 us), and where it is found is where the sound began; the code at
// its own length no longer fits it.
TEST(TestSignal, StretchedAsAClockOffPlaysIt) {
    const auto correlation_of = [](const std::vector<float>& a, const std::vector<float>& b) {
        double ab = 0;
        double aa = 0;
        double bb = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            ab += static_cast<double>(a[i]) * b[i];
            aa += static_cast<double>(a[i]) * a[i];
            bb += static_cast<double>(b[i]) * b[i];
        }
        return ab / std::sqrt(aa * bb);
    };
    for (const unsigned sample_rate : {16000u, 44100u}) {
        const double top_hz = test_signal_top_hz(sample_rate);
        const std::vector<float> fine = test_signal(sample_rate * 64, 5, top_hz);
        for (const double ppm : {-2000.0, -1000.0, 1000.0, 2000.0}) {
            const std::string what = std::to_string(sample_rate) + " Hz, " +
                                     std::to_string(static_cast<int>(ppm)) + " ppm";
            const double pace = 1 + ppm * 1e-6;
            std::vector<float> reference;
            for (std::size_t i = 0;; ++i) {
                const auto at =
                    static_cast<std::size_t>(std::lround(static_cast<double>(i) * 64 * pace));
                if (at >= fine.size()) {
                    break;
                }
                reference.push_back(fine[at]);
            }
            const std::vector<float> stretched = test_signal(sample_rate, 5, top_hz, ppm);
            EXPECT_NEAR(static_cast<double>(stretched.size()),
                        static_cast<double>(reference.size()), 1.0)
                << what;
            EXPECT_GT(correlation_of(stretched, reference), 0.999) << what;
            if (std::abs(ppm) >= 1000) {
                EXPECT_LT(correlation_of(test_signal(sample_rate, 5, top_hz), reference), 0.8)
                    << what << ": the code at its own length should no longer fit";
            }
            std::vector<float> recording(sample_rate / 2, 0.0f);
            std::copy(reference.begin(), reference.end(), recording.begin() + 1234);
            const Arrival arrival = find_arrival(recording, stretched, sample_rate);
            EXPECT_NEAR(arrival.position, 1234.0, 0.1) << what;
        }
    }
}

// A microphone that records at a low rate (a headset's 8 or 16 kHz) cannot carry the signal's
// top: the signal stops short of its Nyquist frequency, and is still found to the sample there.
TEST(TestSignal, StopsWhereTheMicrophoneCannotFollow) {
    const struct {
        unsigned microphone_rate;
        double top_hz;
    } cases[] = {{48000, 8000}, {44100, 8000}, {16000, 7200}, {8000, 3600}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(test_signal_top_hz(c.microphone_rate), c.top_hz) << c.microphone_rate;
        const std::vector<float> signal =
            test_signal(c.microphone_rate, 0, test_signal_top_hz(c.microphone_rate));
        std::vector<float> recording(c.microphone_rate / 2, 0.0f);
        std::copy(signal.begin(), signal.end(), recording.begin() + 1234);
        EXPECT_EQ(find_arrival(recording, signal, c.microphone_rate).lag, 1234u)
            << c.microphone_rate;
    }
}

// Every speaker plays at once, each its own code: in a recording of eight codes on top of one
// another, each is found where it is, and a code that was not played is not heard.
TEST(TestSignal, CodesPlayedAtOnceAreToldApart) {
    std::vector<float> recording(3 * rate, 0.0f);
    std::vector<std::size_t> delays;
    for (std::uint32_t code = 0; code < 8; ++code) {
        delays.push_back(40000 + code * 1700);
        const std::vector<float> signal = test_signal(rate, code);
        for (std::size_t i = 0; i < signal.size(); ++i) {
            recording[delays.back() + i] += signal[i];
        }
    }
    add_noise(recording, 0.005f, 5);
    for (std::uint32_t code = 0; code < 8; ++code) {
        const Arrival arrival = find_arrival(recording, test_signal(rate, code), rate);
        EXPECT_TRUE(arrival.heard) << "code " << code << ": correlation " << arrival.correlation;
        EXPECT_EQ(arrival.lag, delays[code]) << "code " << code;
        EXPECT_GE(arrival.confidence, 0.5) << "code " << code;
    }
    EXPECT_FALSE(find_arrival(recording, test_signal(rate, 99), rate).heard)
        << "a code that was not played";
}

// A speaker 1.4 s later than the others, and quieter than their echoes: the other sounds, heard
// long before it, correlate with its code only as noise does, and are not its direct sound.
TEST(TestSignal, ALateSpeakerIsNotTakenFromLouderOnesBeforeIt) {
    std::vector<float> recording(3 * rate, 0.0f);
    const auto add = [&](std::uint32_t code, std::size_t at, float gain) {
        const std::vector<float> signal = test_signal(rate, code);
        for (std::size_t i = 0; i < signal.size(); ++i) {
            recording[at + i] += gain * signal[i];
        }
    };
    for (std::uint32_t code = 1; code <= 8; ++code) {
        add(code, 20000 + code * 700, 1.0f);
        add(code, 21440 + code * 700, 2.0f); // an echo twice as loud
    }
    add(0, 87000, 0.7f);
    add_noise(recording, 0.002f, 9);
    const Arrival arrival = find_arrival(recording, test_signal(rate, 0), rate);
    EXPECT_TRUE(arrival.heard) << "correlation " << arrival.correlation;
    EXPECT_EQ(arrival.lag, 87000u);
}

// The same code played at the speaker's rate is the one looked for at the microphone's: the
// code at 44.1 kHz, taken to 48 kHz between samples, is found there at once.
TEST(TestSignal, IsTheSameSoundAtEveryRate) {
    const std::vector<float> played = test_signal(44100, 3);
    std::vector<float> recording(rate, 0.0f);
    const std::size_t delay = 5000;
    for (std::size_t i = 0; i + delay < recording.size(); ++i) {
        const double at = static_cast<double>(i) * 44100.0 / rate;
        const auto whole = static_cast<std::size_t>(at);
        if (whole + 1 >= played.size()) {
            break;
        }
        const double part = at - static_cast<double>(whole);
        recording[delay + i] =
            static_cast<float>((1 - part) * played[whole] + part * played[whole + 1]);
    }
    const Arrival arrival = find_arrival(recording, test_signal(rate, 3), rate);
    EXPECT_TRUE(arrival.heard) << "correlation " << arrival.correlation;
    EXPECT_GE(arrival.correlation, 0.9);
    EXPECT_EQ(arrival.lag, delay);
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
    cases.push_back({"at the very end", 19200, recording_with(28800, 19200, 1.0f), 0.9});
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
    const std::vector<float> signal = test_signal(rate, 0);
    for (const Case& c : cases) {
        const Arrival arrival = find_arrival(c.recording, signal, rate);
        EXPECT_TRUE(arrival.heard) << c.what << ": correlation " << arrival.correlation;
        EXPECT_EQ(arrival.lag, c.delay) << c.what;
        EXPECT_NEAR(arrival.position, static_cast<double>(c.delay), 0.5) << c.what;
        EXPECT_GE(arrival.confidence, c.min_confidence) << c.what << ": lag " << arrival.lag;
        EXPECT_LE(arrival.confidence, 1.0) << c.what;
    }
}

TEST(FindArrival, SilenceAndNoiseAloneAreNotHeard) {
    const std::vector<float> signal = test_signal(rate, 0);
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

// Whatever the length: with the signal's 9,600 samples, 16,000 needs a transform of 25,600
// and 20,775 one of 30,375, an odd length, whose half spectrum alone does not say its length.
TEST(Correlate, TheFastWayAgreesWithTheDirectOne) {
    for (const std::size_t length : {16000u, 20775u}) {
        std::vector<float> recording = recording_with(length, 1234, 0.7f);
        add_noise(recording, 0.01f, 3);
        const std::vector<float> signal = test_signal(rate, 0);
        const std::vector<double> fast = correlate(recording, signal);
        const std::vector<double> direct = correlate_directly(recording, signal);
        ASSERT_EQ(fast.size(), direct.size()) << length;
        ASSERT_EQ(fast.size(), recording.size() - signal.size() + 1) << length;
        for (std::size_t lag = 0; lag < fast.size(); ++lag) {
            ASSERT_NEAR(fast[lag], direct[lag], 1e-6) << "length " << length << ", lag " << lag;
        }
    }
}

// The middle repetitions decide: of five or more, the mean less the earliest and the latest; of
// three or four, the median.
TEST(CombineRepetitions, TheMiddleOnesDecideAndRepetitionsThatDisagreeAreSaid) {
    const std::optional<double> none;
    struct Case {
        const char* what;
        std::vector<std::optional<double>> delays;
        bool heard;
        double delay;
        double spread;
    };
    const Case cases[] = {
        {"steady", {10.0, 11.0, 12.0, 11.0, 10.0}, true, 32.0 / 3, 2.0},
        {"the middle three of five", {20.0, 24.0, 40.0, 25.0, 21.0}, true, 70.0 / 3, 20.0},
        {"one a little off", {10.0, 10.5, 35.0, 10.0, 11.0}, true, 10.5, 25.0},
        {"one held up", {10.0, 10.5, 95.0, 10.0, 11.0}, true, 10.5, 85.0},
        {"one unheard", {20.0, none, 22.0, 21.0, 20.0}, true, 20.5, 2.0},
        {"heard in too few", {20.0, none, none, 21.0, none}, false, 0.0, 0.0},
        {"never heard", {none, none, none}, false, 0.0, 0.0},
        {"two held up", {10.0, 60.0, 11.0, 10.5, 95.0}, true, 81.5 / 3, 85.0},
    };
    for (const Case& c : cases) {
        const std::vector<double> confidences(c.delays.size(), 0.9);
        const SpeakerTiming timing = combine_repetitions(c.delays, confidences);
        EXPECT_EQ(timing.heard, c.heard) << c.what;
        EXPECT_NEAR(timing.delay_ms, c.delay, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(timing.spread_ms, c.spread) << c.what;
        EXPECT_EQ(timing.inconsistent,
                  std::string_view(c.what).find("held up") != std::string_view::npos)
            << c.what;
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

// A stream that ran dry stops its clock while its sound waits: the readings fall behind the
// origin by as long, and only up to the limit count.
TEST(ClockLateness, HowFarTheClockFellBehind) {
    std::vector<ClockReading> stalling = stepping_clock_read(200);
    for (ClockReading& reading : stalling) {
        if (reading.at > 5.060) {
            reading.played = std::max(0.05, reading.played - 0.080);
        }
    }
    const struct {
        const char* what;
        std::vector<ClockReading> readings;
        double until;
        double lateness;
    } cases[] = {
        {"a stepping clock: a period at most", stepping_clock_read(200), 0.2, 0.009},
        {"a clock that stalls 80 ms", stalling, 0.2, 0.089},
        {"the stall after the limit", stalling, 0.04, 0.009},
        {"no readings", {}, 0.2, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(clock_lateness(c.readings, 5.002, c.until), c.lateness, 1e-9) << c.what;
    }
    EXPECT_LT(clock_lateness(stepping_clock_read(200), 5.002, 0.2), held_up_seconds);
    EXPECT_GT(clock_lateness(stalling, 5.002, 0.2), held_up_seconds);
}

// Sounds a second apart in one stream at 48 kHz, heard at a microphone at `microphone_rate`
// after 0.3 s, from a speaker whose clock runs `ppm` fast; `jump_ms` moves the later ones.
std::vector<HeardSound> drifting_sounds(double ppm, unsigned microphone_rate, double jump_ms = 0,
                                        double second_jump_ms = 0) {
    std::vector<HeardSound> sounds;
    for (int second = 1; second <= 5; ++second) {
        const double played = second * 48000.0;
        // A clock `ppm` fast plays a second of its frames in 1 / (1 + ppm) seconds.
        const double true_seconds = second / (1 + ppm * 1e-6) + 0.3 +
                                    (second > 3 ? jump_ms / 1000 : 0) +
                                    (second > 1 ? second_jump_ms / 1000 : 0);
        sounds.push_back({played, true_seconds * microphone_rate});
    }
    return sounds;
}

TEST(ClockDrift, FromWhereTheSoundsOfOneStreamLanded) {
    const std::vector<HeardSound> jumping = drifting_sounds(0, 48000, 2);
    const std::vector<HeardSound> three_with_a_jump(jumping.begin() + 1, jumping.begin() + 4);
    const struct {
        const char* what;
        std::vector<HeardSound> sounds;
        unsigned microphone_rate;
        std::optional<double> ppm;
        bool jumped;
        bool implausible = false;
    } cases[] = {
        {"one clock", drifting_sounds(0, 48000), 48000, 0.0, false},
        {"2,000 ppm slow, as a cheap sound card may be", drifting_sounds(-2000, 48000), 48000,
         -2000.0, false},
        // As where sounds were found in the wrong places: 14,084 ppm was once given as a figure.
        {"14,000 ppm fast: no sound card's clock", drifting_sounds(14000, 48000), 48000,
         std::nullopt, false, true},
        {"14,000 ppm slow", drifting_sounds(-14000, 44100), 44100, std::nullopt, false, true},
        {"150 ppm fast", drifting_sounds(150, 48000), 48000, 150.0, false},
        {"300 ppm slow, at 44.1 kHz", drifting_sounds(-300, 44100), 44100, -300.0, false},
        {"a jump of 2 ms: left out", drifting_sounds(150, 48000, 2), 48000, 150.0, false},
        {"two jumps", drifting_sounds(0, 48000, 2, 1), 48000, std::nullopt, true},
        {"a jump among three sounds", three_with_a_jump, 48000, std::nullopt, true},
        {"a step well within the limit", drifting_sounds(0, 48000, 0.2), 48000, -60.0, false},
        {"one sound", {{48000, 60000}}, 48000, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const ClockDrift drift = clock_drift(c.sounds, 48000, c.microphone_rate);
        EXPECT_EQ(drift.jumped, c.jumped) << c.what;
        EXPECT_EQ(drift.implausible, c.implausible) << c.what;
        ASSERT_EQ(drift.ppm.has_value(), c.ppm.has_value()) << c.what;
        if (c.ppm) {
            EXPECT_NEAR(*drift.ppm, *c.ppm, 0.5 + std::abs(*c.ppm) * 1e-3) << c.what;
        }
    }
}

} // namespace
} // namespace diagnostics
