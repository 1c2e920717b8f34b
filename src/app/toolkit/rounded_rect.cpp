/*
 * Paints rounded rectangles with plain GDI. The fill lays down two overlapping bars that leave out
 * the four corner squares, then works out the coverage of one corner pixel by pixel and mirrors it
 * to the others. The outline is a separate step, a single RoundRect with a pen and no fill, so it
 * can be drawn over a shape already filled.
 */
#include "rounded_rect.h"

#include <algorithm>

#include "win32/owners.h"

namespace {

// 4 x 4 samples a pixel: 17 levels of coverage.
constexpr int samples = 4;

// covered runs from 0, which gives from, to 16, which gives to. Going from 200 to 100 with 4
// samples covered gives 200 - 400 / 16 = 175.
BYTE blend(BYTE from, BYTE to, int covered) {
    return static_cast<BYTE>(from + (to - from) * covered / (samples * samples));
}

} // namespace

void fill_rounded_rect(HDC dc, const RECT& rect, int radius, COLORREF fill, COLORREF background) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Half the shorter side is the limit, so that opposite corners never overlap: a 30 x 11
    // rectangle with radius 8 gets 5. At 0 the bars cover the whole rectangle and the corner loops
    // do not run.
    const int r = std::max(0, std::min(radius, std::min(width, height) / 2));

    const win32::Brush brush(CreateSolidBrush(fill));
    const RECT across{rect.left, rect.top + r, rect.right, rect.bottom - r};
    const RECT down{rect.left + r, rect.top, rect.right - r, rect.bottom};
    FillRect(dc, &across, brush.get());
    FillRect(dc, &down, brush.get());

    // Each pixel of a corner square, measured from the arc's centre; mirrored to all four corners.
    for (int y = 0; y < r; ++y) {
        for (int x = 0; x < r; ++x) {
            int covered = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit at the centres of their sub-cells: with r = 4, the first lies 4
                    // - 0.125 = 3.875 from the arc's centre on each axis, outside the arc.
                    const double dx = r - (x + (sx + 0.5) / samples);
                    const double dy = r - (y + (sy + 0.5) / samples);
                    covered += dx * dx + dy * dy <= static_cast<double>(r) * r ? 1 : 0;
                }
            }
            const COLORREF colour = RGB(blend(GetRValue(background), GetRValue(fill), covered),
                                        blend(GetGValue(background), GetGValue(fill), covered),
                                        blend(GetBValue(background), GetBValue(fill), covered));
            SetPixelV(dc, rect.left + x, rect.top + y, colour);
            // The right and bottom edges are exclusive, hence the 1 taken off.
            SetPixelV(dc, rect.right - 1 - x, rect.top + y, colour);
            SetPixelV(dc, rect.left + x, rect.bottom - 1 - y, colour);
            SetPixelV(dc, rect.right - 1 - x, rect.bottom - 1 - y, colour);
        }
    }
}

void outline_rounded_rect(HDC dc, const RECT& rect, int radius, int width, COLORREF colour) {
    // PS_INSIDEFRAME keeps a wide line within the rectangle instead of centred on its edge.
    const win32::UniqueOwner<win32::GdiObjectTraits<HPEN>> pen(
        CreatePen(PS_INSIDEFRAME, width, colour));
    const win32::Selection selected_pen = win32::select_object(dc, pen.get());
    const win32::Selection no_fill = win32::select_object(dc, GetStockObject(NULL_BRUSH));
    // RoundRect takes the width and height of the corner ellipse, so the radius is doubled.
    RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 2 * radius, 2 * radius);
}
