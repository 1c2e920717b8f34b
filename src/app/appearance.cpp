/*
 * Holds the selected mode and theme as file-level state and turns them into plain colours on
 * request. The setters change only that selection. The palette is built from it anew at each call
 * and returned by value, so one taken earlier keeps its old colours.
 */
#include "appearance.h"

#include <array>

namespace appearance {

namespace {

// Shared greys; the themes differ in their accent colour.
constexpr ColourPair window_colours{0xEBEBEB, 0x242424};
constexpr ColourPair frame_colours{0xDBDBDB, 0x2B2B2B};
constexpr ColourPair text_colours{0x1A1A1A, 0xDCE4EE};
constexpr ColourPair text_box_colours{0xF9F9FA, 0x1D1E1E};
constexpr ColourPair button_text_colours{0xFFFFFF, 0xFFFFFF};
constexpr ColourPair disabled_colours{0xB8B8B8, 0x4A4D50};
constexpr ColourPair disabled_text_colours{0x6E6E6E, 0x9FA3A8};

// Values go by position in Theme's field order; two swapped pairs would still compile, as they
// share a type.
constexpr std::array<Theme, 3> themes = {{
    {"blue",
     window_colours,
     frame_colours,
     text_colours,
     text_box_colours,
     {0x3B8ED0, 0x1F6AA5},
     {0x36719F, 0x144870},
     button_text_colours,
     disabled_colours,
     disabled_text_colours},
    {"dark-blue",
     window_colours,
     frame_colours,
     text_colours,
     text_box_colours,
     {0x3A7EBF, 0x1F538D},
     {0x325882, 0x14375E},
     button_text_colours,
     disabled_colours,
     disabled_text_colours},
    {"green",
     window_colours,
     frame_colours,
     text_colours,
     text_box_colours,
     {0x2CC985, 0x2FA572},
     {0x0C955A, 0x106A43},
     button_text_colours,
     disabled_colours,
     disabled_text_colours},
}};

Mode selected_mode = Mode::light;
// Never null: it starts at "blue" and moves only to other rows of the constant table.
const Theme* selected_theme = &themes[0];

// In dark mode frame_colours gives 0x2B2B2B, in light mode 0xDBDBDB.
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

// The match is exact, so "Green" is refused. The loop variable must stay a reference, since its
// address is kept.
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
    return {pick(t.window),      pick(t.frame),           pick(t.text),
            pick(t.text_box),    pick(t.button),          pick(t.button_hover),
            pick(t.button_text), pick(t.button_disabled), pick(t.button_text_disabled)};
}

} // namespace appearance
