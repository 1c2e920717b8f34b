#include "appearance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

Rgb brightness(Rgb rgb) {
    return (rgb >> 16) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
}

// The mode picks a dark or a light window with text that reads on it, the theme the button's
// colour, and the button darkens on hover in every one.
TEST_F(Appearance, ModeAndThemePickTheColours) {
    const char* const theme_names[] = {"blue", "dark-blue", "green"};
    for (const Mode mode : {Mode::light, Mode::dark}) {
        set_appearance_mode(mode);
        const char* const mode_name = mode == Mode::dark ? "dark" : "light";
        std::vector<Rgb> buttons;
        for (const char* theme : theme_names) {
            ASSERT_TRUE(set_default_color_theme(theme));
            const Palette colours = palette();
            EXPECT_EQ(colours.mode, mode);
            EXPECT_EQ(brightness(colours.window) < 3 * 0x80, mode == Mode::dark)
                << theme << " " << mode_name << std::hex << ": window " << colours.window;
            EXPECT_GE(contrast_ratio(colours.text, colours.window), 4.5)
                << theme << " " << mode_name << std::hex << ": text " << colours.text;
            EXPECT_LT(brightness(colours.button_hover), brightness(colours.button))
                << theme << " " << mode_name;
            buttons.push_back(colours.button);
        }
        std::sort(buttons.begin(), buttons.end());
        EXPECT_EQ(std::adjacent_find(buttons.begin(), buttons.end()), buttons.end())
            << mode_name << ": two themes share a button colour";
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

// In High Contrast every part takes the system colour meant for it, so each one follows the
// user's theme: eight distinct colours show which part took which.
TEST(HighContrastPalette, EachPartTakesItsSystemColour) {
    const SystemColours system{0x000001, 0x000002, 0x000003, 0x000004,
                               0x000005, 0x000006, 0x000007};
    const Palette colours = high_contrast_palette(system);
    EXPECT_TRUE(colours.high_contrast);
    EXPECT_EQ(colours.mode, Mode::light) << "no dark title bar over the theme's";
    const struct {
        const char* part;
        Rgb colour;
        Rgb expected;
    } parts[] = {
        {"window", colours.window, system.window},
        {"text", colours.text, system.window_text},
        {"frame", colours.frame, system.window},
        {"results", colours.results, system.window},
        {"tip", colours.tip, system.window_text}, // not a link: no link colour
        {"button", colours.button, system.button_face},
        {"button text", colours.button_text, system.button_text},
        {"button hover", colours.button_hover, system.highlight},
        {"button hover text", colours.button_hover_text, system.highlight_text},
        {"button disabled", colours.button_disabled, system.button_face},
        {"button disabled text", colours.button_text_disabled, system.gray_text},
    };
    for (const auto& part : parts) {
        EXPECT_EQ(part.colour, part.expected) << part.part;
    }
}

// With Windows' own High Contrast themes, every text stands out from what it is drawn on.
TEST(HighContrastPalette, TextStandsOutInWindowsThemes) {
    const struct {
        const char* theme;
        SystemColours system;
    } themes[] = {
        {"High Contrast Black",
         {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x1AEBFF, 0x000000, 0x3FF23F}},
        {"High Contrast White",
         {0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x37006E, 0xFFFFFF, 0x600000}},
        {"High Contrast #1",
         {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x008000, 0xFFFFFF, 0x00FF00}},
    };
    for (const auto& theme : themes) {
        const Palette colours = high_contrast_palette(theme.system);
        const struct {
            const char* pair;
            Rgb text;
            Rgb fill;
        } pairs[] = {
            {"text on the window", colours.text, colours.window},
            {"tip on the frame", colours.tip, colours.frame},
            {"text on the results", colours.text, colours.results},
            {"button text", colours.button_text, colours.button},
            {"button hover text", colours.button_hover_text, colours.button_hover},
            {"disabled button text", colours.button_text_disabled, colours.button_disabled},
        };
        for (const auto& pair : pairs) {
            EXPECT_GE(contrast_ratio(pair.text, pair.fill), 4.5)
                << theme.theme << ": " << pair.pair << std::hex << " " << pair.text << " on "
                << pair.fill;
        }
    }
}

} // namespace
} // namespace appearance
