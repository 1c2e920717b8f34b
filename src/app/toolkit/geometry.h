#pragma once

// Sizes and rectangles in pixels, and the rules that every window of the programs places itself
// by. Sizes are given in pixels at 96 DPI and scaled.

namespace layout {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// pixels * dpi / 96, rounded half away from zero as MulDiv rounds.
int scale(int pixels, unsigned dpi);

// Where a window of this outer size goes: at `wanted`, moved as little as keeps it inside the
// work area. A window larger than the work area keeps its top left corner (the caption and the
// header) inside it.
Rect place_inside(Rect wanted, const Rect& work_area);

} // namespace layout
