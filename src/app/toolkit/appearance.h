#pragma once

#include <cstdint>
#include <string_view>

// Appearance modes and named colour themes, chosen once at start-up before any window exists.

namespace appearance {

enum class Mode { light, dark };

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

// The colours of one widget kind, for the light and the dark mode.
struct ColourPair {
    Rgb light;
    Rgb dark;
};

struct Theme {
    std::string_view name;
    ColourPair window;
    ColourPair text;
    ColourPair button;
    ColourPair button_hover;
    ColourPair button_text;
    ColourPair button_disabled;
    ColourPair button_text_disabled;
};

// The colours in force: the selected mode and theme, or the system's in High Contrast.
struct Palette {
    Mode mode;
    Rgb window;
    Rgb text;
    Rgb button;
    Rgb button_hover;
    Rgb button_text;
    Rgb button_disabled;
    Rgb button_text_disabled;
    Rgb button_hover_text; // on button_hover
    Rgb frame;             // the rounded frame around the results
    Rgb results;           // the results box and its well
    Rgb tip;               // the tip line's text
    // In High Contrast the focus ring takes the button's text colour, which the theme sets apart
    // from the button's fill; otherwise it is white or black, whichever stands out more.
    bool high_contrast = false;

    friend bool operator==(const Palette&, const Palette&) = default;
};

// The system's colours that a High Contrast theme sets (GetSysColor), as 0xRRGGBB.
struct SystemColours {
    Rgb window;         // COLOR_WINDOW
    Rgb window_text;    // COLOR_WINDOWTEXT
    Rgb button_face;    // COLOR_BTNFACE
    Rgb button_text;    // COLOR_BTNTEXT
    Rgb highlight;      // COLOR_HIGHLIGHT
    Rgb highlight_text; // COLOR_HIGHLIGHTTEXT
    Rgb gray_text;      // COLOR_GRAYTEXT
};

// Every colour of the window from the system's, for a user with a High Contrast theme.
Palette high_contrast_palette(const SystemColours& system);

void set_appearance_mode(Mode mode);
Mode appearance_mode();

// Selects a theme by name ("blue", "dark-blue" or "green"); false for an unknown name, which
// leaves the selection as it was.
bool set_default_color_theme(std::string_view name);
std::string_view default_color_theme();

Palette palette();

// WCAG contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrast_ratio(Rgb first, Rgb second);

// The colour of a focus ring drawn over `fill`: white or black, whichever stands out more, so
// that it reaches at least 3:1 against any fill.
Rgb focus_ring_colour(Rgb fill);

} // namespace appearance
