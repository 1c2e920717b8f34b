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
std::optional<CaptureTimeline::Line> CaptureTimeline::fit() const {
    const auto least_squares = [](const std::vector<Stamp>& points) -> std::optional<Line> {
        if (points.size() < 2) {
            return std::nullopt;
        }
        double mean_index = 0;
        double mean_seconds = 0;
        for (const Stamp& p : points) {
            mean_index += p.index;
            mean_seconds += p.seconds;
        }
        mean_index /= static_cast<double>(points.size());
        mean_seconds /= static_cast<double>(points.size());
        double covariance = 0;
        double variance = 0;
        for (const Stamp& p : points) {
            covariance += (p.index - mean_index) * (p.seconds - mean_seconds);
            variance += (p.index - mean_index) * (p.index - mean_index);
        }
        if (variance <= 0) {
            return std::nullopt;
        }
        const double slope = covariance / variance;
        return Line{mean_seconds - slope * mean_index, slope};
    };
    std::optional<Line> line = least_squares(stamps_);
    if (!line) {
        return std::nullopt;
    }
    std::vector<Stamp> kept;
    for (const Stamp& p : stamps_) {
        if (std::abs(p.seconds - (line->at_zero + line->per_sample * p.index)) <=
            stamp_outlier_seconds) {
            kept.push_back(p);
        }
    }
    if (const std::optional<Line> refit = least_squares(kept)) {
        line = refit;
    }
    return line;
}

std::optional<double> CaptureTimeline::time_of(double index) const {
    const std::optional<Line> line = fit();
    if (!line) {
        return std::nullopt;
    }
    return line->at_zero + line->per_sample * index;
}

std::optional<double> CaptureTimeline::index_at(double seconds) const {
    const std::optional<Line> line = fit();
    if (!line || line->per_sample <= 0) {
        return std::nullopt;
    }
    return (seconds - line->at_zero) / line->per_sample;
}

} // namespace diagnostics
