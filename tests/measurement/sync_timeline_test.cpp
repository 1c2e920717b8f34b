#include "measurement/sync_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

namespace diagnostics {

void PrintTo(const SampleSpan& span, std::ostream* out) {
    *out << "[" << span.begin << ", " << span.end << ")";
}

namespace {

constexpr double rate = 48000;
constexpr std::size_t packet = 480; // 10 ms, as the system hands them over

std::vector<float> numbered(std::size_t first, std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(first + i);
    }
    return samples;
}

// Packets in, one timeline out: every sample where the device's position puts it.
TEST(CaptureTimeline, PlacesEachPacketAtItsDevicePosition) {
    struct Placed {
        std::uint64_t position;
        std::size_t first; // the numbered samples it carries
        std::size_t count;
        bool flagged;
    };
    const struct {
        const char* what;
        std::vector<Placed> packets;
        std::size_t length;
        std::vector<SampleSpan> disturbed;
        SampleSpan silent; // filled with silence
    } cases[] = {
        {"in order", {{1000, 0, 480, false}, {1480, 480, 480, false}}, 960, {}, {}},
        {"a packet lost: silence of its length, the rest in place",
         {{1000, 0, 480, false}, {1960, 960, 480, false}},
         1440,
         {{480, 960}},
         {480, 960}},
        {"flagged as not following on",
         {{1000, 0, 480, false}, {1480, 480, 480, true}},
         960,
         {{479, 960}},
         {}},
        {"the first packet flagged, as after a start: nothing lost",
         {{7, 0, 480, true}},
         480,
         {},
         {}},
        {"overlapping: the first placed stay",
         {{1000, 0, 480, false}, {1240, 240, 480, false}},
         720,
         {},
         {}},
    };
    for (const auto& c : cases) {
        CaptureTimeline timeline;
        for (const Placed& p : c.packets) {
            const std::vector<float> samples = numbered(p.first, p.count);
            timeline.place(p.position, samples, p.flagged, std::nullopt);
        }
        ASSERT_EQ(timeline.samples().size(), c.length) << c.what;
        for (std::size_t i = 0; i < c.length; ++i) {
            const bool silent = i >= c.silent.begin && i < c.silent.end;
            ASSERT_EQ(timeline.samples()[i], silent ? 0.0f : static_cast<float>(i))
                << c.what << ": sample " << i;
        }
        EXPECT_EQ(timeline.disturbed(), c.disturbed) << c.what;
    }
}

// A device position that leaps far beyond a lost packet is broken: nothing is placed for it,
// rather than gigabytes of silence.
TEST(CaptureTimeline, RefusesAPositionThatJumpsTooFar) {
    CaptureTimeline timeline;
    EXPECT_TRUE(timeline.place(1000, numbered(0, 480), false, std::nullopt));
    EXPECT_FALSE(
        timeline.place(1480 + CaptureTimeline::max_gap + 1, numbered(0, 480), false, std::nullopt));
    EXPECT_FALSE(timeline.place(~std::uint64_t{0}, numbered(0, 480), false, std::nullopt));
    EXPECT_EQ(timeline.samples().size(), 480u);
    EXPECT_TRUE(
        timeline.place(1480 + CaptureTimeline::max_gap, numbered(0, 480), false, std::nullopt))
        << "the largest gap still taken";
}

TEST(CaptureTimeline, TellsWhetherAStretchWasDisturbed) {
    CaptureTimeline timeline;
    timeline.place(0, numbered(0, 480), false, std::nullopt);
    timeline.place(960, numbered(960, 480), false, std::nullopt); // 480 to 960 lost
    EXPECT_TRUE(timeline.disturbed_within({0, 481}));
    EXPECT_TRUE(timeline.disturbed_within({900, 2000}));
    EXPECT_FALSE(timeline.disturbed_within({0, 480}));
    EXPECT_FALSE(timeline.disturbed_within({960, 1440}));
    EXPECT_TRUE(timeline.lost_within({900, 2000})) << "a gap lost its samples";
    EXPECT_FALSE(timeline.lost_within({960, 1440}));
    EXPECT_TRUE(timeline.lost_in({900, 2000})) << "a hole in the span itself";
    EXPECT_FALSE(timeline.lost_in({960, 1440}));
}

// Each packet's time stamp is when the system handed it over, late by up to a period and now
// and then much later. The fitted line tells when each sample was taken, also for a
// microphone whose clock runs fast against the system's.
TEST(CaptureTimeline, TimesEverySampleByALineThroughAllTheStamps) {
    const struct {
        const char* what;
        double ppm; // how fast the microphone's clock runs
    } clocks[] = {{"a true clock", 0.0}, {"1.07 ms a second fast", 1070.0}, {"slow", -500.0}};
    for (const auto& c : clocks) {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> late(0.0, 0.010);
        CaptureTimeline timeline;
        const double start = 100.0;
        const double per_sample = 1.0 / (rate * (1 + c.ppm * 1e-6));
        for (std::size_t i = 0; i < 2000; ++i) { // 20 s
            const double taken = start + static_cast<double>(i * packet) * per_sample;
            const double stamp = taken + late(random) + (i % 97 == 0 ? 0.05 : 0.0);
            timeline.place(i * packet, numbered(0, packet), false, stamp);
        }
        for (const double index : {0.0, 480000.0, 959999.0}) {
            const double truth = start + index * per_sample + 0.005; // the mean lateness
            ASSERT_TRUE(timeline.time_of(index).has_value()) << c.what;
            EXPECT_NEAR(*timeline.time_of(index), truth, 0.0005) << c.what << " at " << index;
            EXPECT_NEAR(*timeline.index_at(*timeline.time_of(index)), index, 1e-3) << c.what;
        }
        EXPECT_EQ(timeline.off_the_line(), std::vector<SampleSpan>{})
            << c.what << ": a single late packet disturbs nothing";
    }
    CaptureTimeline unstamped;
    unstamped.place(0, numbered(0, packet), false, 1.0);
    EXPECT_EQ(unstamped.time_of(0), std::nullopt) << "one stamp makes no line";
}

// The program held up 1.2 s part-way through 8 s: the packets recorded meanwhile are handed over
// in a burst when it runs again, each stamped then. The line still tells when each sample was
// taken, the burst's own samples included: they are placed by their device position.
TEST(CaptureTimeline, APacketBurstAfterAHoldUpBendsNothing) {
    CaptureTimeline timeline;
    const double start = 50.0;
    const std::size_t held_from = 200;    // 2 s in
    const std::size_t held_packets = 120; // 1.2 s
    for (std::size_t i = 0; i < 800; ++i) {
        const double taken = start + static_cast<double>(i * packet) / rate;
        const bool in_burst = i >= held_from && i < held_from + held_packets;
        const double resumed =
            start + static_cast<double>((held_from + held_packets) * packet) / rate;
        timeline.place(i * packet, numbered(0, packet), false,
                       in_burst ? resumed + 0.001 * static_cast<double>(i - held_from) / 10
                                : taken);
    }
    for (const double index : {0.0, 200000.0, 383999.0}) {
        EXPECT_NEAR(*timeline.time_of(index), start + index / rate, 0.0002) << "at " << index;
    }
    // Its stamps tell nothing of when its samples were taken: most of it is off the line.
    const std::vector<SampleSpan> off = timeline.off_the_line();
    ASSERT_EQ(off.size(), 1u);
    EXPECT_GE(off[0].begin, held_from * packet);
    EXPECT_LE(off[0].end, (held_from + held_packets) * packet);
    EXPECT_GT(off[0].end - off[0].begin, held_packets * packet / 2);
    // Late, but every sample is there: a sound not found in it was not there to be found.
    EXPECT_TRUE(timeline.disturbed_within(off[0]));
    EXPECT_FALSE(timeline.lost_within(off[0]));
}

// The program held up longer than the microphone's buffer holds, and the system closed the gap
// up: the positions run on as if nothing was lost, while the stamps jump by what was. The line
// follows the longer side of the gap, and the other lies off it: what follows the gap where it
// came late, what precedes it where it came early. Either way the gap is disturbed and its
// samples lost, but not the side the line follows.
TEST(CaptureTimeline, AGapClosedUpDisturbsOneSideOfIt) {
    const struct {
        const char* what;
        std::size_t gap_at; // in packets, of 800
        SampleSpan off;
        SampleSpan kept;
    } cases[] = {
        {"late in the recording", 500, {500 * packet, 800 * packet}, {0, 500 * packet}},
        {"early in the recording", 200, {0, 200 * packet}, {200 * packet, 800 * packet}},
    };
    for (const auto& c : cases) {
        CaptureTimeline timeline;
        const double start = 50.0;
        for (std::size_t i = 0; i < 800; ++i) {
            const double lost = i >= c.gap_at ? 4.2 : 0.0;
            timeline.place(i * packet, numbered(0, packet), false,
                           start + static_cast<double>(i * packet) / rate + lost);
        }
        EXPECT_EQ(timeline.disturbed(), std::vector<SampleSpan>{})
            << c.what << ": no gap in the positions";
        EXPECT_EQ(timeline.off_the_line(), std::vector<SampleSpan>{c.off}) << c.what;
        const SampleSpan around_gap{c.gap_at * packet - 100, c.gap_at * packet + 100};
        EXPECT_TRUE(timeline.disturbed_within(around_gap)) << c.what;
        EXPECT_TRUE(timeline.lost_within(around_gap)) << c.what;
        EXPECT_FALSE(timeline.disturbed_within(c.kept)) << c.what;
        EXPECT_FALSE(timeline.lost_within(c.kept)) << c.what;
        // The positions have no hole: the samples of either side are whole among themselves.
        EXPECT_FALSE(timeline.lost_in(c.off)) << c.what;
        EXPECT_FALSE(timeline.lost_in(around_gap)) << c.what;
    }
}

} // namespace
} // namespace diagnostics
