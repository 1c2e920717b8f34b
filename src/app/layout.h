#pragma once

// Where the window's widgets go, as pure geometry: the display's DPI and the measured heights and
// widths of the texts in, rectangles out. Sizes are given in pixels at 96 DPI and scaled.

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
};

// pixels * dpi / 96, rounded half away from zero as MulDiv rounds.
int scale(int pixels, unsigned dpi);

// The fixed client area: 600 x 550 at 96 DPI.
Size client_size(unsigned dpi);

WindowLayout lay_out(unsigned dpi, const TextMetrics& text);

} // namespace layout
