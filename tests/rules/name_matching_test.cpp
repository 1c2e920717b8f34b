#include "diagnostics/name_matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diagnostics {
namespace {

// Names are typed without regard to case in the scripts whose letters come in pairs, and two
// different stray bytes never make two names alike.
TEST(SameNameIgnoringCase, PairsUpperAndLowerCase) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Desk Speakers", "desk speakers", true},
        {"K\u00DCCHE", "k\u00FCche", true},                   // Latin-1
        {"\u0141\u00D3D\u0179", "\u0142\u00F3d\u017A", true}, // Latin Extended-A, both parities
        {"\u0178", "\u00FF", true},                           // Y with diaeresis
        {"\u039F\u0399\u039A\u0399\u0391", "\u03BF\u03B9\u03BA\u03B9\u03B1", true}, // Greek
        {"\u03A3\u0391\u039B\u039F\u039D\u0399", "\u03C3\u03B1\u03BB\u03BF\u03BD\u03B9", true},
        {"\u039A\u03A9\u03A3", "\u03BA\u03C9\u03C2", true}, // final sigma
        {"\u041A\u0423\u0425\u041D\u042F \u0401", "\u043A\u0443\u0445\u043D\u044F \u0451", true},
        {"\uFF24\uFF25\uFF33\uFF2B", "\uFF44\uFF45\uFF53\uFF4B", true}, // fullwidth
        {"Desk", "Desk ", false},
        {"Stra\u00DFe", "STRASSE", false}, // one letter to two is not a simple pair
        {"\xFF", "\xFE", false},
        {"\xC3", "\xC3\xA4", false},
        {"\u00D7", "\u00F7", false}, // signs between the letters of Latin-1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_name_ignoring_case(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
}

// Where a name matches none, the names meant: those that hold it, then those a few slips away,
// never one that merely shares a letter or two.
TEST(NearestNames, OffersTheNamesItWasProbablyMeantToBe) {
    const std::vector<std::string> names = {"Desk Speakers", "Speakers (2- USB Audio Device)",
                                            "Kitchen", "Bluetooth Speaker",
                                            "Speakers (Realtek(R) Audio)"};
    const struct {
        const char* typed;
        std::vector<std::string> nearest;
    } cases[] = {
        {"desk speaker", {"Desk Speakers"}},
        {"Kitchn", {"Kitchen"}},
        {"kichten", {"Kitchen"}},
        {"usb", {"Speakers (2- USB Audio Device)"}},
        {"realtek", {"Speakers (Realtek(R) Audio)"}},
        {"speaker", {"Desk Speakers", "Bluetooth Speaker", "Speakers (Realtek(R) Audio)"}},
        {"Garage", {}},
        {"x", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearest_names(c.typed, names), c.nearest) << c.typed;
    }
    EXPECT_EQ(nearest_names("Twin", {"Twin ", "Twin ", "twin"}),
              (std::vector<std::string>{"twin", "Twin "}))
        << "each name once, the nearest first";
    // Bounded work whatever is typed: a name of 100,000 characters against long names.
    const std::string long_typed(100000, 'a');
    EXPECT_EQ(nearest_names(long_typed, {std::string(100000, 'b')}), std::vector<std::string>{});
}

} // namespace
} // namespace diagnostics
