#include "measurement/sync_timeline.h"

#include <algorithm>
#include <cmath>

#include "measurement/sync_analysis.h"

namespace diagnostics {

namespace {

// A time stamp this far off the line came late (the packet was handed over long after its
// period), and tells nothing of the microphone's clock; within a period or so is the usual.
constexpr double stamp_outlier_seconds = 0.015;

bool overlaps(SampleSpan one, SampleSpan other) {
    return one.begin < other.end && other.begin < one.end;
}

bool overlaps_any(std::span<const SampleSpan> spans, SampleSpan span) {
    return std::ranges::any_of(spans,
                               [&](const SampleSpan& other) { return overlaps(other, span); });
}

} // namespace

bool CaptureTimeline::place(std::uint64_t position, std::span<const float> samples, bool flagged,
                            std::optional<double> recorded_at) {
    if (!first_position_) {
        first_position_ = position;
    }
    const std::size_t placed = samples_.size();
    if (position < *first_position_) {
        return true; // from before the recording began
    }
    if (position - *first_position_ > placed + max_gap) {
        return false;
    }
    const auto at = static_cast<std::size_t>(position - *first_position_);
    if (at > placed) {
        disturbed_.push_back({placed, at}); // lost: silence of the same length
        samples_.resize(at, 0.0f);
    }
    if (flagged && placed > 0) {
        // The system says this packet does not follow on from the last, or that its time
        // stamp is wrong: neither it nor the moment before it is to be trusted.
        disturbed_.push_back({at > 0 ? at - 1 : 0, at + samples.size()});
    }
    if (at + samples.size() > samples_.size()) {
        const std::size_t skip = samples_.size() > at ? samples_.size() - at : 0;
        samples_.insert(samples_.end(), samples.begin() + static_cast<std::ptrdiff_t>(skip),
                        samples.end());
    }
    if (recorded_at) {
        stamps_.push_back({static_cast<double>(at), *recorded_at});
    }
    return true;
}

bool CaptureTimeline::disturbed_within(SampleSpan span) const {
    return overlaps_any(disturbed_, span) || off_the_line_within(span, true);
}

bool CaptureTimeline::lost_in(SampleSpan span) const {
    return overlaps_any(disturbed_, span);
}

bool CaptureTimeline::lost_within(SampleSpan span) const {
    return overlaps_any(disturbed_, span) || off_the_line_within(span, false);
}

bool CaptureTimeline::off_the_line_within(SampleSpan span, bool counting_bursts) const {
    return std::ranges::any_of(stamp_runs(), [&](const StampRun& run) {
        return (counting_bursts || !run.handed_over_late) && overlaps(run.span, span);
    });
}

std::vector<SampleSpan> CaptureTimeline::off_the_line() const {
    std::vector<SampleSpan> spans;
    for (const StampRun& run : stamp_runs()) {
        spans.push_back(run.span);
    }
    return spans;
}

std::vector<CaptureTimeline::StampRun> CaptureTimeline::stamp_runs() const {
    std::vector<StampRun> runs;
    const std::optional<Line> line = fit();
    if (!line) {
        return runs;
    }
    constexpr std::size_t shortest_run = 3;
    std::size_t first = 0; // the run's first stamp
    std::size_t length = 0;
    bool late = true; // every stamp of the run later than the line
    for (std::size_t i = 0; i <= stamps_.size(); ++i) {
        const double off = i < stamps_.size() ? stamps_[i].y - line->at(stamps_[i].x) : 0.0;
        if (std::abs(off) > stamp_outlier_seconds) {
            first = length == 0 ? i : first;
            late = (length == 0 || late) && off > 0;
            ++length;
            continue;
        }
        if (length >= shortest_run) {
            const std::size_t end =
                i < stamps_.size() ? static_cast<std::size_t>(stamps_[i].x) : samples_.size();
            // Back on the line after it: the packets came late, but all of them.
            const bool burst = late && first > 0 && i < stamps_.size();
            runs.push_back({{static_cast<std::size_t>(stamps_[first].x), end}, burst});
        }
        length = 0;
    }
    return runs;
}

namespace {

// A line that most stamps lie near, whatever the rest do: the middle slope between stamps a
// quarter of them apart (few such pairs straddle a burst or a step), and the middle offset
// from it. A least-squares line through all of them would be bent by a step of seconds, and
// every sample timed wrong. None where the stamps span no samples.
std::optional<Line> robust_line(std::span<const Point> stamps) {
    const std::size_t apart = std::max<std::size_t>(1, stamps.size() / 4);
    std::vector<double> slopes;
    for (std::size_t i = 0; i + apart < stamps.size(); ++i) {
        const double across = stamps[i + apart].x - stamps[i].x;
        if (across > 0) {
            slopes.push_back((stamps[i + apart].y - stamps[i].y) / across);
        }
    }
    if (slopes.empty()) {
        return std::nullopt;
    }
    Line line;
    line.slope = median(std::move(slopes));
    std::vector<double> offsets;
    for (const Point& p : stamps) {
        offsets.push_back(p.y - line.slope * p.x);
    }
    line.at_zero = median(std::move(offsets));
    return line;
}

} // namespace

// A few thousand stamps at most, fitted again for each question: cheaper than keeping a fit in
// step with the packets.
std::optional<Line> CaptureTimeline::fit() const {
    std::optional<Line> line = robust_line(stamps_);
    // Packets handed over late lie off the line: each pass fits the packets near the last
    // pass's line, closing in on the packets' own spread.
    for (const double allowed : {0.2, 0.05, stamp_outlier_seconds}) {
        if (!line) {
            return std::nullopt;
        }
        std::vector<Point> kept;
        for (const Point& p : stamps_) {
            if (std::abs(p.y - line->at(p.x)) <= allowed) {
                kept.push_back(p);
            }
        }
        if (const std::optional<Line> refit = fit_line(kept)) {
            line = refit;
        }
    }
    return line;
}

std::optional<double> CaptureTimeline::time_of(double index) const {
    const std::optional<Line> line = fit();
    if (!line) {
        return std::nullopt;
    }
    return line->at(index);
}

std::optional<double> CaptureTimeline::index_at(double seconds) const {
    const std::optional<Line> line = fit();
    if (!line || line->slope <= 0) {
        return std::nullopt;
    }
    return (seconds - line->at_zero) / line->slope;
}

bool CaptureTimeline::reaches(double seconds) const {
    const std::optional<double> index = index_at(seconds);
    return index && *index <= static_cast<double>(samples_.size());
}

} // namespace diagnostics
