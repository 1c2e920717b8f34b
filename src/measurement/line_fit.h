#pragma once

#include <optional>
#include <span>

// A straight line through points by least squares: the clock rates of the sync measurement.
// Portable: it reads only its arguments.

namespace diagnostics {

struct Point {
    double x = 0;
    double y = 0;
};

struct Line {
    double at_zero = 0; // y at x = 0
    double slope = 0;
    double at(double x) const { return at_zero + slope * x; }
};

// None for fewer than two points, or where every x is the same.
std::optional<Line> fit_line(std::span<const Point> points);

} // namespace diagnostics
