#pragma once

// Where the window's widgets go, as pure geometry: the display's DPI and the measured heights and
// widths of the texts in, rectangles out. Sizes are given in pixels at 96 DPI and scaled.

#include <limits>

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

// What the fonts measure at the DPI being laid out, in pixels.
struct TextMetrics {
    int header_line = 0; // the taller of the header's text and emoji fonts
    int status_line = 0; // the same for the status line
    int tip_line = 0;
    int button_text = 0; // the widest of the button's labels
};

struct WindowLayout {
    Size client;
    // In the window's client area.
    Rect label;
    Rect main_frame;
    Rect run_btn;
    // In the frame's client area: the status line, the rounded well that the results box sits
    // in, the results box itself and the tip line.
    Rect status_text;
    Rect results_well;
    Rect results;
    Rect rec_box;
    int frame_radius = 0;
    int results_radius = 0;
    int button_radius = 0;
    friend bool operator==(const WindowLayout&, const WindowLayout&) = default;
};

// pixels * dpi / 96, rounded half away from zero as MulDiv rounds.
int scale(int pixels, unsigned dpi);

// The full client area: 600 x 550 at 96 DPI.
Size client_size(unsigned dpi);

// Where a window of this outer size goes: at `wanted`, moved as little as keeps it inside the
// work area. A window larger than the work area keeps its top left corner (the caption and the
// header) inside it.
Rect place_inside(Rect wanted, const Rect& work_area);

// The widgets in the full client area, or where that is taller than `max_client_height` (the
// monitor's work area less the window's frame), in a shorter one: the frame gives up its spare
// space below the tip, then the results box its height, down to a floor where the report still
// shows several lines with its scroll bar. A window at that floor may still be too tall.
WindowLayout lay_out(unsigned dpi, const TextMetrics& text,
                     int max_client_height = std::numeric_limits<int>::max());

} // namespace layout
