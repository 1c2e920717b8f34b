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
    ColourPair frame;
    ColourPair text;
    ColourPair text_box;
    ColourPair button;
    ColourPair button_hover;
    ColourPair button_text;
    ColourPair button_disabled;
    ColourPair button_text_disabled;
};

// The colours in force for the selected mode and theme.
struct Palette {
    Rgb window;
    Rgb frame;
    Rgb text;
    Rgb text_box;
    Rgb button;
    Rgb button_hover;
    Rgb button_text;
    Rgb button_disabled;
    Rgb button_text_disabled;
};

void set_appearance_mode(Mode mode);
Mode appearance_mode();

// Selects a theme by name ("blue", "dark-blue" or "green"); false for an unknown name, which
// leaves the selection as it was.
bool set_default_color_theme(std::string_view name);
std::string_view default_color_theme();

Palette palette();

} // namespace appearance
