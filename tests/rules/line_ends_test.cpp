/*
 * Runs a table of texts through the line-end conversion: a lone line feed gains a carriage return,
 * while an existing pair, a lone carriage return and text without line ends stay unchanged.
 */
#include "line_ends.h"

#include <gtest/gtest.h>

namespace {

TEST(WithCrlfLineEnds, AddsCarriageReturnsOnlyWhereMissing) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\nb", "a\r\nb"},
        {"\n\nheading\n", "\r\n\r\nheading\r\n"},
        {"CPU: one\r\ntwo\nnext", "CPU: one\r\ntwo\r\nnext"}, // a name's own CR LF stays single
        {"\r", "\r"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_crlf_line_ends(c.text), c.expected) << testing::PrintToString(c.text);
    }
}

} // namespace
