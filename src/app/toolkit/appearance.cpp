/*
 * Keeps the selected mode and theme in two file-level variables and resolves them to plain
 * colours. palette() reads both at the time of the call and returns values, so a palette taken
 * before a change keeps the old colours. high_contrast_palette() ignores the selection and uses
 * only the system's colours. The contrast functions keep no state and work on any 0xRRGGBB values.
 */
#include "appearance.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace appearance {

namespace {

// Shared greys; the themes differ in their accent colour.
constexpr ColourPair window_colours{0xEBEBEB, 0x242424};
constexpr ColourPair text_colours{0x1A1A1A, 0xDCE4EE};
constexpr ColourPair button_text_colours{0xFFFFFF, 0xFFFFFF};
constexpr ColourPair disabled_colours{0xB8B8B8, 0x4A4D50};
constexpr ColourPair disabled_text_colours{0x6E6E6E, 0x9FA3A8};

constexpr std::array<Theme, 3> themes = {{
    {"blue",
     window_colours,
     text_colours,
     {0x3B8ED0, 0x1F6AA5},
     {0x36719F, 0x144870},
     button_text_colours,
     disabled_colours,
     disabled_text_colours},
    {"dark-blue",
     window_colours,
     text_colours,
     {0x3A7EBF, 0x1F538D},
     {0x325882, 0x14375E},
     button_text_colours,
     disabled_colours,
     disabled_text_colours},
    {"green",
     window_colours,
     text_colours,
     {0x2CC985, 0x2FA572},
     {0x0C955A, 0x106A43},
     button_text_colours,
     disabled_colours,
     disabled_text_colours},
}};

// Light mode and the blue theme hold until a setter is called. The pointer only ever aims into the
// constant array above, so it is never null and never dangles.
Mode selected_mode = Mode::light;
const Theme* selected_theme = &themes[0];

Rgb pick(const ColourPair& pair) {
    return selected_mode == Mode::dark ? pair.dark : pair.light;
}

} // namespace

void set_appearance_mode(Mode mode) {
    selected_mode = mode;
}

Mode appearance_mode() {
    return selected_mode;
}

bool set_default_color_theme(std::string_view name) {
    for (const Theme& theme : themes) {
        if (theme.name == name) {
            selected_theme = &theme;
            return true;
        }
    }
    return false;
}

std::string_view default_color_theme() {
    return selected_theme->name;
}

Palette palette() {
    const Theme& t = *selected_theme;
    // The frame, the results and the tip keep their colours in every theme and mode.
    constexpr Rgb frame = 0x1E1E1E;
    constexpr Rgb results = 0x121212;
    constexpr Rgb tip = 0x2CC985;
    // Filled by position, so the order must follow the fields of Palette. The second pick of
    // button_text fills button_hover_text, and high_contrast keeps its default of false.
    return {selected_mode,
            pick(t.window),
            pick(t.text),
            pick(t.button),
            pick(t.button_hover),
            pick(t.button_text),
            pick(t.button_disabled),
            pick(t.button_text_disabled),
            pick(t.button_text),
            frame,
            results,
            tip};
}

Palette high_contrast_palette(const SystemColours& system) {
    Palette colours{};
    colours.mode = Mode::light; // the system draws the title bar in the theme's colours
    colours.window = system.window;
    colours.text = system.window_text;
    colours.button = system.button_face;
    // The hover fill and button_hover_text below come from the same system pair, so they must be
    // changed together to stay readable.
    colours.button_hover = system.highlight;
    colours.button_text = system.button_text;
    colours.button_disabled = system.button_face;
    colours.button_text_disabled = system.gray_text;
    colours.button_hover_text = system.highlight_text;
    colours.frame = system.window;
    colours.results = system.window;
    colours.tip = system.window_text; // the tip is no link, so not in the link colour
    colours.high_contrast = true;
    return colours;
}

namespace {

double relative_luminance(Rgb colour) {
    // Turns the lowest byte into linear light by undoing the sRGB curve; the callers shift the
    // channel they want down to it, and the mask drops those above. 0x00 gives 0, 0x80 about 0.216
    // and 0xFF gives 1.
    const auto channel = [](Rgb value) {
        const double c = static_cast<double>(value & 0xFF) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour >> 16) + 0.7152 * channel(colour >> 8) +
           0.0722 * channel(colour);
}

} // namespace

double contrast_ratio(Rgb first, Rgb second) {
    const double a = relative_luminance(first);
    const double b = relative_luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05 also
    // keeps black from dividing by zero: white and black give 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

Rgb focus_ring_colour(Rgb fill) {
    constexpr Rgb white = 0xFFFFFF;
    constexpr Rgb black = 0x000000;
    // For any fill the two ratios multiply to 21, so the larger is at least the square root of 21,
    // about 4.58. Fills with a luminance up to about 0.179 get white, lighter ones black.
    return contrast_ratio(white, fill) >= contrast_ratio(black, fill) ? white : black;
}

} // namespace appearance
