#pragma once

// Where the window's widgets go, as pure geometry: the display's DPI and the measured heights and
// widths of the texts in, rectangles out. Sizes are given in pixels at 96 DPI and scaled.

#include <limits>

#include "geometry.h"

namespace layout {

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

// The full client area: 600 x 550 at 96 DPI.
Size client_size(unsigned dpi);

// The widgets in the full client area, or where that is taller than `max_client_height` (the
// monitor's work area less the window's frame), in a shorter one: the frame gives up its spare
// space below the tip, then the results box its height, down to a floor where the report still
// shows several lines with its scroll bar. A window at that floor may still be too tall.
WindowLayout lay_out(unsigned dpi, const TextMetrics& text,
                     int max_client_height = std::numeric_limits<int>::max());

} // namespace layout
