/*
 * Synthesises a chime in memory and feeds it to a speaker stream piece by piece. The samples are
 * made at the stream's own rate, and the buffer is filled before the start so that there is sound
 * to play at once. Each look then tops the buffer up until all is written and the queue is empty,
 * unless the stop flag or the time limit ends the loop first.
 */
#include "measurement/identify_sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace diagnostics {

namespace {

constexpr double tone_seconds = 0.16;
constexpr double gap_seconds = 0.04;
constexpr double fade_seconds = 0.01;
constexpr double tones_hz[] = {660, 880, 1100};
// How often it looks whether the stream has room, or has played all.
constexpr double look_seconds = 0.01;
// The longest it waits for a stream to play what it holds, should its device stall.
constexpr double drain_limit_seconds = 2.0;

bool stopped(const std::atomic<bool>* stop) {
    return stop != nullptr && *stop;
}

} // namespace

std::vector<float> identify_chime(unsigned rate) {
    std::vector<float> chime;
    const auto tone_frames = static_cast<std::size_t>(std::lround(tone_seconds * rate));
    const auto gap_frames = static_cast<std::size_t>(std::lround(gap_seconds * rate));
    const double fade_frames = fade_seconds * rate;
    for (const double hz : tones_hz) {
        for (std::size_t i = 0; i < tone_frames; ++i) {
            // Frames to the tone's nearer end: at 48000 Hz the fade is 480 frames, so frame 240
            // has envelope 0.5, and the first and last frames are silent.
            const double edge = static_cast<double>(std::min(i, tone_frames - 1 - i));
            const double envelope = std::min(1.0, edge / fade_frames);
            chime.push_back(static_cast<float>(
                identify_chime_peak * envelope *
                std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate)));
        }
        chime.insert(chime.end(), gap_frames, 0.0f);
    }
    return chime;
}

void play_identify_chime(SpeakerOutput& stream, const std::function<void(double)>& wait,
                         const std::atomic<bool>* stop) {
    const std::vector<float> chime = identify_chime(stream.rate());
    std::size_t written = 0;
    const auto top_up = [&] {
        const std::size_t room = stream.buffer_frames() - stream.queued_frames();
        const std::size_t count = std::min(room, chime.size() - written);
        stream.write(std::span<const float>(chime).subspan(written, count));
        written += count;
    };
    top_up();
    stream.start();
    double waited = 0;
    // The limit is 2.48 s, summed from the pauses asked for and not read from a clock.
    while (!stopped(stop) && waited < drain_limit_seconds + tone_seconds * 3) {
        if (written < chime.size()) {
            top_up();
        } else if (stream.queued_frames() == 0) {
            return;
        }
        wait(look_seconds);
        waited += look_seconds;
    }
}

} // namespace diagnostics
