#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "measurement/sync_analysis.h"
#include "measurement/sync_schedule.h"
#include "measurement/sync_timeline.h"

// What the microphone heard of the streams that the speakers played: each sound looked for in
// the stretch of the recording where it can be heard, by its own code, and the rounds and the
// drift sounds of one speaker turned into its timing. Portable: it reads only its arguments.

namespace diagnostics {

struct SpeakerMeasurement;

// One stream that one speaker played, as the measurement saw it.
struct PlayedStream {
    std::size_t speaker = 0;
    int round = 0;
    unsigned rate = 0;                     // the speaker's frames a second
    std::vector<std::size_t> sound_frames; // where each sound begins in the stream
    std::optional<double> origin;          // when its first frame played, on the time stamps' clock
    // How far its clock fell behind while its sounds played (clock_lateness), in seconds: they
    // played up to that much late.
    double lateness = 0;
    bool ran_dry = false; // its sound waited while the device played silence, for how long unsure
};

// Its sounds played late, so where they were heard is no measure of the speaker: it ran dry, or
// its clock fell further behind than held_up_seconds.
bool held_up(const PlayedStream& stream);

// When its last sound can last be heard, on the time stamps' clock, where each sound is
// listened for `listen_seconds` after it played, as late as it played. The measurement records
// until then. None without an origin.
std::optional<double> heard_by(const PlayedStream& stream,
                               double listen_seconds = hearing_range_seconds);

// One round of one speaker: its first sound's delay in ms where it was heard.
struct RoundHeard {
    std::optional<double> delay_ms;
    double confidence = 0;
    bool disturbed = false; // held up, or the recording lost part of its listening window
};

struct SpeakerHearing {
    std::vector<RoundHeard> rounds;
    // From the first stream of several sounds that tells it: a stream held up between its
    // sounds tells none, and the drift sounds are played again.
    ClockDrift drift;
};

// The farthest off a speaker's clock is looked for: twice what cheap sound cards show.
inline constexpr double max_clock_ppm = 2000;

// Looks for every sound of one speaker's streams in the recording, each as the speaker's clock
// stretches it: the pace that its first sound heard matches best. Where `stop` is given and set,
// it returns within one sound's search, with what it has heard so far.
SpeakerHearing hear_speaker(std::span<const PlayedStream> streams, const CaptureTimeline& timeline,
                            unsigned microphone_rate, double top_hz,
                            const std::atomic<bool>* stop = nullptr);

// The rounds that nothing disturbed.
std::size_t undisturbed_rounds(const SpeakerHearing& hearing);

// Heard, but with no drift figure: its drift sounds were held up or lost.
bool drift_lost(const SpeakerHearing& hearing);

// How long to listen after each sound of rounds played again for these speakers: as long as
// the latest of them was heard in any round, and a little more (a stream's start moves its
// sounds by a few ms); the whole hearing range where one of them was never heard.
double listen_again_seconds(std::span<const SpeakerHearing* const> hearings);

// A speaker needs this many undisturbed rounds for its delay; fewer, and it plays more. The
// middle of three rounds that each land a few ms off on a busy PC put a speaker 7 ms wrong.
inline constexpr std::size_t rounds_needed = 4;

// The speaker's timing and clock from what was heard: disturbed where fewer than rounds_needed
// rounds were undisturbed, or its rounds disagree.
void conclude(SpeakerMeasurement& speaker, const SpeakerHearing& hearing);

} // namespace diagnostics
