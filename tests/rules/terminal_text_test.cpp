#include "diagnostics/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace diagnostics {
namespace {

TEST(EscapeTerminalControls, ShowsWhatATerminalWouldObeyAsEscapes) {
    struct Case {
        std::string text;
        LineFeeds line_feeds;
        std::string shown;
    };
    const Case cases[] = {
        {"Desk Speakers", LineFeeds::escape, "Desk Speakers"},
        {"K\u00FCchen \u266A \U0001F50A \u05E9\u05DC\u05D5\u05DD", LineFeeds::escape,
         "K\u00FCchen \u266A \U0001F50A \u05E9\u05DC\u05D5\u05DD"},
        // A title, a colour and a cursor move: visible, never obeyed.
        {"\x1B]0;PWNED-TITLE\x07"
         "Desk",
         LineFeeds::escape, "\\x1B]0;PWNED-TITLE\\x07Desk"},
        {"\x1B[31mred\x1B[0m", LineFeeds::escape, "\\x1B[31mred\\x1B[0m"},
        {"row\rFAKE ROW", LineFeeds::keep, "row\\x0DFAKE ROW"},
        {"a\tb\bc\x7F", LineFeeds::escape, "a\\x09b\\x08c\\x7F"},
        {std::string("a\0b", 3), LineFeeds::keep, "a\\x00b"},
        // C1 controls (CSI, NEL), separators and bidirectional overrides.
        {"\u009B31m\u0085x", LineFeeds::escape, "\\u009B31m\\u0085x"},
        {"a\u2028b\u2029c", LineFeeds::escape, "a\\u2028b\\u2029c"},
        {"\u202Eevil\u202C \u2066x\u2069", LineFeeds::escape, "\\u202Eevil\\u202C \\u2066x\\u2069"},
        // Line feeds: the report's own lines stay, a name's are escaped.
        {"one\ntwo\r\nthree", LineFeeds::keep, "one\ntwo\r\nthree"},
        {"one\ntwo\r\nthree", LineFeeds::escape, "one\\x0Atwo\\x0D\\x0Athree"},
        // Bytes that are not UTF-8 (cut, stray, overlong, a surrogate) show as bytes.
        {"a\xE9z", LineFeeds::escape, "a\\xE9z"},
        {"\xC0\x9B", LineFeeds::escape, "\\xC0\\x9B"},
        {"\xE0\x80\x9B", LineFeeds::escape, "\\xE0\\x80\\x9B"},
        {"\xED\xA0\x80", LineFeeds::escape, "\\xED\\xA0\\x80"},
        {"\xE2\x82", LineFeeds::escape, "\\xE2\\x82"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escape_terminal_controls(c.text, c.line_feeds), c.shown)
            << testing::PrintToString(c.text);
    }
}

TEST(TerminalWidth, CountsColumnsNotCodePoints) {
    struct Case {
        std::string text;
        std::size_t columns;
    };
    const Case cases[] = {
        {"", 0},
        {"Desk Speakers", 13},
        {"K\u00FCchen", 6},
        {"\u30B9\u30D4\u30FC\u30AB\u30FC", 10},            // katakana: wide
        {"\uFF2A\uFF53\uFF4F\uFF4E", 8},                   // fullwidth letters
        {"\U0001F50A\U0001F3A7", 4},                       // emoji
        {"\u231A", 2},                                     // emoji presentation in the BMP
        {"\u266A", 1},                                     // a text-presentation symbol
        {"e\u0301\u0323", 1},                              // combining marks
        {"\u0627\u0644\u0639\u064E\u0631\u064E\u0628", 5}, // Arabic with its vowel marks
        {"a\u200Bb\u200Dc\u00AD", 4},                      // format characters, a soft hyphen
        {"\u1100\u1161\u11A8", 2},                         // a conjoining Hangul syllable
        {"\xFF", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal_width(c.text), c.columns) << testing::PrintToString(c.text);
    }
}

TEST(FitToWidth, CutsAfterAWholeCharacterWithAnEllipsis) {
    struct Case {
        std::string text;
        std::size_t columns;
        std::string fitted;
    };
    const Case cases[] = {
        {"Desk Speakers", 13, "Desk Speakers"},
        {"Desk Speakers", 12, "Desk Speake\u2026"},
        {"\u30B9\u30D4\u30FC\u30AB\u30FC", 10, "\u30B9\u30D4\u30FC\u30AB\u30FC"},
        {"\u30B9\u30D4\u30FC\u30AB\u30FC", 6, "\u30B9\u30D4\u2026"}, // 4 + 1: no half glyph
        {"\u30B9\u30D4\u30FC\u30AB\u30FC", 7, "\u30B9\u30D4\u30FC\u2026"},
        {"Cafe\u0301 Speakers", 5, "Cafe\u0301\u2026"}, // the accent stays with its letter
        {"\U0001F50A\U0001F50A\U0001F50A", 4, "\U0001F50A\u2026"},
        {"abc", 0, ""},
        {"abc", 1, "\u2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_to_width(c.text, c.columns), c.fitted)
            << testing::PrintToString(c.text) << " in " << c.columns;
    }
}

} // namespace
} // namespace diagnostics
