/*
 * Checks the identifying chime's length and level, and how it is played through a small buffer. No
 * real time passes: the player's wait callback moves a fake stream on by the seconds it was asked
 * to wait, or leaves it still to act as a stalled device. The tests then look at what was written,
 * what is still queued and how often the player waited.
 */
#include "measurement/identify_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace diagnostics {
namespace {

// A stream whose device plays `per_look` frames each time the player waits.
class PlayingStream : public SpeakerOutput {
  public:
    explicit PlayingStream(std::size_t buffer) : buffer_(buffer) {}
    unsigned rate() const override { return 48000; }
    std::size_t buffer_frames() const override { return buffer_; }
    std::size_t queued_frames() override { return queued_; }
    void write(std::span<const float> frames) override {
        EXPECT_LE(queued_ + frames.size(), buffer_) << "more than the buffer holds";
        queued_ += frames.size();
        written.insert(written.end(), frames.begin(), frames.end());
    }
    void start() override { ++starts; }
    std::optional<ClockReading> read_clock() override { return std::nullopt; }

    void play(std::size_t frames) {
        // Before start() nothing leaves the queue, so a player that forgot to start would never
        // see room again.
        if (starts > 0) {
            // A wait longer than the queued sound empties the queue; without the min the unsigned
            // count would wrap.
            queued_ -= std::min(queued_, frames);
        }
    }

    std::vector<float> written;
    int starts = 0;

  private:
    std::size_t buffer_;
    std::size_t queued_ = 0;
};

TEST(IdentifyChime, ThreeSoftTonesAtTheTestSoundsLevel) {
    const std::vector<float> chime = identify_chime(48000);
    EXPECT_NEAR(static_cast<double>(chime.size()) / 48000, 0.6, 0.01);
    // The projection only decides the comparison; max returns the sample itself, which may be
    // negative, hence the abs below.
    const float peak = std::ranges::max(chime, {}, [](float x) { return std::abs(x); });
    EXPECT_LE(std::abs(peak), identify_chime_peak);
    EXPECT_GT(std::abs(peak), identify_chime_peak * 0.9f);
    EXPECT_LT(std::abs(chime.front()), 1e-3f) << "it begins softly, without a click";
}

TEST(IdentifyChime, PlaysItAllThroughASmallBufferAndWaitsUntilItHasPlayed) {
    // The chime lasts about 0.6 s, some six times this buffer, so it has to be refilled while it
    // plays.
    PlayingStream stream(4800); // 100 ms
    play_identify_chime(
        stream, [&](double seconds) { stream.play(static_cast<std::size_t>(seconds * 48000)); },
        nullptr);
    EXPECT_EQ(stream.written, identify_chime(48000));
    EXPECT_EQ(stream.starts, 1);
    EXPECT_EQ(stream.queued_frames(), 0u) << "returned before it had played";
}

TEST(IdentifyChime, StopsAtOnceWhenAsked) {
    PlayingStream stream(4800);
    std::atomic<bool> stop{false};
    int looks = 0;
    play_identify_chime(
        stream,
        [&](double seconds) {
            stream.play(static_cast<std::size_t>(seconds * 48000));
            // The flag is set during the third wait, so a fourth look would mean the player went
            // on after being asked to stop.
            stop = ++looks == 3;
        },
        &stop);
    EXPECT_EQ(looks, 3);
    EXPECT_LT(stream.written.size(), identify_chime(48000).size());
}

TEST(IdentifyChime, AStalledDeviceDoesNotHoldItForEver) {
    PlayingStream stream(4800);
    int looks = 0;
    play_identify_chime(
        stream, [&](double) { ++looks; }, nullptr); // nothing ever plays
    // The queue never drains here, so the player returns only if it limits its own waiting.
    EXPECT_LT(looks, 400);
}

} // namespace
} // namespace diagnostics
