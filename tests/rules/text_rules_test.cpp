#include "diagnostics/probe_error.h"
#include "diagnostics/processor_name.h"
#include "diagnostics/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace diagnostics {
namespace {

TEST(Utf8Prefix, CountsCodePointsNotBytes) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"\u00E4\u00F6\u00FC\u00DF", 3, "\u00E4\u00F6\u00FC"},
        {"a\u20ACb", 2, "a\u20AC"},
        {"\U0001F50A\U0001F50A", 1, "\U0001F50A"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_prefix(c.text, c.max), c.expected) << c.text << " / " << c.max;
    }
}

TEST(IsValidUtf8, AcceptsWellFormedAndRejectsTheRest) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"Intel(R) Core(TM)", true},
        {"\xC3\xA4", true},             // U+00E4
        {"\xEF\xBF\xBD", true},         // U+FFFD itself is fine
        {"\xF4\x8F\xBF\xBF", true},     // U+10FFFF
        {"\xE9", false},                // Latin-1 byte
        {"\x80", false},                // stray continuation
        {"\xC3", false},                // truncated at the end
        {"\xE2\x82", false},            // truncated three-byte form
        {"\xE2\x28\xA1", false},        // bad continuation
        {"\xC0\xAF", false},            // overlong '/'
        {"\xE0\x80\xAF", false},        // overlong three-byte form
        {"\xF0\x80\x80\xAF", false},    // overlong four-byte form
        {"\xED\xA0\x80", false},        // surrogate U+D800
        {"\xF4\x90\x80\x80", false},    // past U+10FFFF
        {"\xF5\x80\x80\x80", false},    // lead byte that never occurs
        {std::string("a\0b", 3), true}, // NUL is a code point like any other
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    }
}

TEST(ProcessorNameFromOutput, TrimsUnicodeWhiteSpaceAtTheEndsOnly) {
    struct Case {
        std::string output;
        std::string name;
    };
    const Case cases[] = {
        {"Intel(R) Core(TM) i7-13700K\r\n", "Intel(R) Core(TM) i7-13700K"},
        {"   AMD Ryzen 9 7950X  \r\n", "AMD Ryzen 9 7950X"},
        {"\t\v\fCPU\n\n", "CPU"},
        {"CPU one\r\nCPU two\r\n", "CPU one\r\nCPU two"},
        {"\xC2\xA0\xE2\x80\x83"
         "CPU  A\xE3\x80\x80"
         "B\xE2\x80\xA8\xC2\x85",
         "CPU  A\xE3\x80\x80"
         "B"},
        {"\xE2\x80\x8B"
         "CPU",
         "\xE2\x80\x8B"
         "CPU"}, // zero width space is not White_Space
        {"Ryzen \xE2\x84\xA2\r\n", "Ryzen \xE2\x84\xA2"},
        {" \r\n", ""},
        {"", ""},
        // A leading byte-order mark is the encoding's signature, not part of the name.
        {"\xEF\xBB\xBF"
         "13th Gen Intel(R) Core(TM) i7-13700K\r\n",
         "13th Gen Intel(R) Core(TM) i7-13700K"},
        {"\xEF\xBB\xBF \r\n", ""},
        {"CPU \xEF\xBB\xBF", "CPU \xEF\xBB\xBF"}, // only a leading one is a signature
        {" \xEF\xBB\xBF"
         "CPU",
         "\xEF\xBB\xBF"
         "CPU"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(processor_name_from_output(c.output), c.name) << testing::PrintToString(c.output);
    }
}

TEST(ProcessorNameFromOutput, OutputThatIsNoNameIsAFailureWithItsOwnDescription) {
    struct Case {
        std::string output;
        std::string description;
    };
    const std::string not_utf8 = "The processor query printed text that is not valid UTF-8.";
    const std::string nul = "The processor query printed a NUL character, which no processor "
                            "name holds.";
    const Case cases[] = {
        {"Intel\xAE Core\r\n", not_utf8},
        {"Intel\xE2\x84", not_utf8},
        {std::string("Intel\0Core 13\r\n", 15), nul}, // would cut the report at "Intel"
        {std::string("\0", 1), nul},
        {std::string("CPU\r\n\0\r\n", 8), nul},
    };
    for (const Case& c : cases) {
        try {
            const std::string name = processor_name_from_output(c.output);
            ADD_FAILURE() << testing::PrintToString(c.output) << " gave " << name;
        } catch (const ProbeError& error) {
            EXPECT_EQ(error.what(), c.description) << testing::PrintToString(c.output);
        }
    }
}

TEST(DescribeQueryExitStatus, NamesTheCauseWhereTheStatusTellsIt) {
    EXPECT_EQ(describe_query_exit_status(1),
              "The processor query (\"powershell (Get-CimInstance Win32_Processor).Name\") failed "
              "with exit status 1.");
    EXPECT_EQ(describe_query_exit_status(9009),
              "The processor query (\"powershell (Get-CimInstance Win32_Processor).Name\") failed "
              "with exit status 9009: the command interpreter found no command named powershell, "
              "so Windows PowerShell is missing or not on the PATH.");
}

// Any bytes, even a cut or stray sequence, are read within the text; bytes that form no code
// point are kept rather than trimmed as white space.
TEST(TrimWhiteSpace, IsSafeOnBytesThatAreNotUtf8) {
    struct Case {
        std::string bytes;
        std::string trimmed;
    };
    const Case cases[] = {
        {"\xE2", "\xE2"},          // a cut lead byte, alone
        {" \xE2\x80", "\xE2\x80"}, // a cut three-byte sequence
        {"\x85 ", "\x85"},         // a stray continuation byte, not NEL
        {"a\x80\x80\x80\x80 ", "a\x80\x80\x80\x80"},
        {" \xC2", "\xC2"},
        {"\xF4\x80\x80", "\xF4\x80\x80"},
        {"\xFF\xFE ", "\xFF\xFE"},
        {"\xC2\x85\x80", "\x80"}, // a leading NEL goes, the stray byte after it stays
    };
    for (const Case& c : cases) {
        const std::string bytes = c.bytes; // on the heap, so that a read past it is caught
        EXPECT_EQ(trim_white_space(bytes), c.trimmed) << testing::PrintToString(c.bytes);
    }
}

} // namespace
} // namespace diagnostics
