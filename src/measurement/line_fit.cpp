/*
 * Fits y on x by taking the points relative to their mean, through which the line then passes.
 */
#include "measurement/line_fit.h"

namespace diagnostics {

std::optional<Line> fit_line(std::span<const Point> points) {
    if (points.size() < 2) {
        return std::nullopt;
    }
    double mean_x = 0;
    double mean_y = 0;
    for (const Point& p : points) {
        mean_x += p.x;
        mean_y += p.y;
    }
    mean_x /= static_cast<double>(points.size());
    mean_y /= static_cast<double>(points.size());
    double covariance = 0;
    double variance = 0;
    for (const Point& p : points) {
        covariance += (p.x - mean_x) * (p.y - mean_y);
        variance += (p.x - mean_x) * (p.x - mean_x);
    }
    if (variance <= 0) {
        return std::nullopt;
    }
    // Both sums leave out the division by the count, which would cancel. Points (0, 1) and (2, 5)
    // give 4 / 2, so slope 2 and 1 at zero.
    const double slope = covariance / variance;
    return Line{mean_y - slope * mean_x, slope};
}

} // namespace diagnostics
