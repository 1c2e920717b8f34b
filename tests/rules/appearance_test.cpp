#include "appearance.h"

#include <gtest/gtest.h>

namespace appearance {
namespace {

// The mode and the theme are the program's global choice: each test leaves them as it found them.
class Appearance : public testing::Test {
  protected:
    void SetUp() override {
        mode_ = appearance_mode();
        theme_ = default_color_theme();
    }
    void TearDown() override {
        set_appearance_mode(mode_);
        set_default_color_theme(theme_);
    }

  private:
    Mode mode_ = Mode::dark;
    std::string_view theme_;
};

TEST_F(Appearance, ModeAndThemePickTheColours) {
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

TEST_F(Appearance, UnknownThemeKeepsTheSelection) {
    ASSERT_TRUE(set_default_color_theme("green"));
    EXPECT_FALSE(set_default_color_theme("purple"));
    EXPECT_FALSE(set_default_color_theme(""));
    EXPECT_EQ(default_color_theme(), "green");
    EXPECT_TRUE(set_default_color_theme("dark-blue"));
    EXPECT_EQ(default_color_theme(), "dark-blue");
}

TEST(ContrastRatio, MatchesKnownPairs) {
    EXPECT_NEAR(contrast_ratio(0x000000, 0xFFFFFF), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(0xFFFFFF, 0x000000), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(0x777777, 0x777777), 1.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(0x767676, 0xFFFFFF), 4.54, 0.01); // the grey WCAG calls AA
}

// The keyboard focus ring must stand out from every fill the button can have, in every theme
// and mode: WCAG asks for 3:1 for the parts of a control that show its state.
TEST_F(Appearance, FocusRingStandsOutFromEveryButtonFill) {
    for (const char* theme : {"blue", "dark-blue", "green"}) {
        ASSERT_TRUE(set_default_color_theme(theme));
        for (const Mode mode : {Mode::light, Mode::dark}) {
            set_appearance_mode(mode);
            const Palette colours = palette();
            for (const Rgb fill : {colours.button, colours.button_hover, colours.button_disabled}) {
                const Rgb ring = focus_ring_colour(fill);
                EXPECT_GE(contrast_ratio(ring, fill), 3.0)
                    << theme << (mode == Mode::dark ? " dark" : " light") << ": ring " << std::hex
                    << ring << " on fill " << fill;
            }
        }
    }
}

} // namespace
} // namespace appearance
