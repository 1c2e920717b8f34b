#include "diagnostics/sync_timeline.h"

#include <algorithm>
#include <cmath>

namespace diagnostics {

namespace {

// A time stamp this far off the line came late (the packet was handed over long after its
// period), and tells nothing of the microphone's clock; within a period or so is the usual.
constexpr double stamp_outlier_seconds = 0.015;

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
    return std::ranges::any_of(disturbed_, [&](const SampleSpan& lost) {
        return lost.begin < span.end && span.begin < lost.end;
    });
}

// A few thousand stamps at most, fitted again for each question: cheaper than keeping a fit in
// step with the packets.
std::optional<Line> CaptureTimeline::fit() const {
    std::optional<Line> line = fit_line(stamps_);
    // Packets handed over late lie far off a line they bend: each pass leaves out those further
    // off than the last pass allowed, closing in on the packets' own spread.
    for (const double allowed : {1.0, 0.2, 0.05, stamp_outlier_seconds}) {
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

} // namespace diagnostics
