#include "appearance.h"

#include <gtest/gtest.h>

namespace appearance {
namespace {

TEST(Appearance, ModeAndThemePickTheColours) {
    set_appearance_mode(Mode::dark);
    ASSERT_TRUE(set_default_color_theme("green"));
    const Palette dark_green = palette();
    EXPECT_EQ(dark_green.button, 0x2FA572u);
    EXPECT_EQ(dark_green.window, 0x242424u);

    set_appearance_mode(Mode::light);
    EXPECT_EQ(palette().button, 0x2CC985u);

    // The button darkens on hover, in either mode.
    for (const Mode mode : {Mode::light, Mode::dark}) {
        set_appearance_mode(mode);
        const Palette colours = palette();
        const auto brightness = [](Rgb rgb) {
            return (rgb >> 16) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
        };
        EXPECT_LT(brightness(colours.button_hover), brightness(colours.button));
    }
}

TEST(Appearance, UnknownThemeKeepsTheSelection) {
    ASSERT_TRUE(set_default_color_theme("green"));
    EXPECT_FALSE(set_default_color_theme("purple"));
    EXPECT_FALSE(set_default_color_theme(""));
    EXPECT_EQ(default_color_theme(), "green");
    EXPECT_TRUE(set_default_color_theme("dark-blue"));
    EXPECT_EQ(default_color_theme(), "dark-blue");
}

} // namespace
} // namespace appearance
