/*
 * Scales pixel sizes to a DPI and shifts a rectangle into a work area without changing its size.
 */
#include "geometry.h"

#include <algorithm>

namespace layout {

int scale(int pixels, unsigned dpi) {
    const long long product = static_cast<long long>(pixels) * dpi;
    // Half the divisor is added to the magnitude: 5 at 144 DPI is 7.5 and gives 8, and -5 gives
    // -8.
    const long long rounded = product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96);
    return static_cast<int>(rounded);
}

Rect place_inside(Rect wanted, const Rect& work_area) {
    const int width = wanted.width();
    const int height = wanted.height();
    const int left = std::max(work_area.left, std::min(wanted.left, work_area.right - width));
    const int top = std::max(work_area.top, std::min(wanted.top, work_area.bottom - height));
    return {left, top, left + width, top + height};
}

} // namespace layout
