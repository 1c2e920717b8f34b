#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "measurement/line_fit.h"

// The microphone's recording as one timeline: packets placed by the device position that each
// comes with, so that a lost packet leaves a gap of its own length instead of shifting all that
// follows; the stretches that a lost packet or a bad time stamp disturbed; and when each sample
// was taken, from a line fitted through every packet's time stamp rather than from one start.
// Portable: it reads only its arguments.

namespace diagnostics {

// A stretch of the recording, in samples from its first.
struct SampleSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const SampleSpan&, const SampleSpan&) = default;
};

class CaptureTimeline {
  public:
    // Places a packet that begins at the device's `position` (in frames); `flagged` where the
    // system says it does not follow on from the one before (a discontinuity) or that its time
    // stamp is wrong. Silence fills a gap; where a packet overlaps what is already placed, the
    // samples placed first stay. Its time stamp, in seconds, where the system gave one.
    // False, placing nothing, for a packet whose position lies more than max_gap samples past
    // the end: a position that jumped so far is broken, not a lost packet.
    bool place(std::uint64_t position, std::span<const float> samples, bool flagged,
               std::optional<double> recorded_at);
    static constexpr std::size_t max_gap = std::size_t{1} << 20; // about 22 s at 48 kHz

    const std::vector<float>& samples() const { return samples_; }
    // Where samples were lost: gaps, and the stretch before a packet flagged as discontinuous.
    const std::vector<SampleSpan>& disturbed() const { return disturbed_; }
    // Whether the span overlaps what was lost there: a gap or a discontinuity in the span
    // itself. Samples that a closed-up gap took elsewhere move what follows it, not the span.
    bool lost_in(SampleSpan span) const;
    // Whether the span overlaps what was lost, or packets whose time stamps lie off the line
    // (off_the_line).
    bool disturbed_within(SampleSpan span) const;
    // The runs of at least three packets in a row whose stamps lie off the line that times the
    // recording. A burst handed over late makes one (under Wine, whose stamps tell when a packet
    // was handed over); so does a gap that the system closed up instead of leaving it, which
    // moves every later packet off the line by what was lost. A single late packet does not.
    std::vector<SampleSpan> off_the_line() const;
    // Whether samples may be missing from the span: it overlaps what was lost, or a run off the
    // line other than a burst handed over late (its stamps late, and back on the line after it),
    // such as a gap closed up.
    bool lost_within(SampleSpan span) const;

    // When sample `index` was taken, in seconds on the time stamps' clock: by the line fitted
    // through the packets' time stamps (from a start that most of them lie near, then by least
    // squares, again and again without those far off it, down to 15 ms), so a microphone whose
    // clock runs fast or slow is followed, and neither a burst of packets handed over late (the
    // program held up) nor a step in the stamps bends it. None before two packets with time
    // stamps.
    std::optional<double> time_of(double index) const;
    // The sample taken at a time: the inverse of time_of.
    std::optional<double> index_at(double seconds) const;
    // Whether the recording reaches a time.
    bool reaches(double seconds) const;

  private:
    // Seconds at each sample.
    std::optional<Line> fit() const;

    struct StampRun {
        SampleSpan span;
        bool handed_over_late = false;
    };
    std::vector<StampRun> stamp_runs() const;
    // Whether the span overlaps a run off the line; a burst handed over late only where
    // `counting_bursts`.
    bool off_the_line_within(SampleSpan span, bool counting_bursts) const;

    std::vector<float> samples_;
    std::optional<std::uint64_t> first_position_;
    std::vector<SampleSpan> disturbed_;
    std::vector<Point> stamps_; // x: a packet's first sample, y: its time stamp in seconds
};

} // namespace diagnostics
