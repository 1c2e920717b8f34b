// libFuzzer target for the text rules that see outside bytes: the strict UTF-8 check, trimming,
// the code-point cut, the processor name from the query's output and the text for a terminal.
// Each is checked against a small reference decoder of its own, on any bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/probe_error.h"
#include "diagnostics/processor_name.h"
#include "diagnostics/terminal_text.h"
#include "diagnostics/utf8.h"

namespace {

// Decodes by the bit patterns of the standard's table, rejecting overlong forms, surrogates,
// values past U+10FFFF and cut sequences.
std::optional<std::u32string> reference_decode(std::string_view bytes) {
    std::u32string code_points;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Plain char may be signed; without the cast 0xC3 could turn negative and the test against
        // 0x80 would take it for ASCII.
        const auto first = static_cast<unsigned char>(bytes[i]);
        std::size_t more = 0;
        char32_t value = 0;
        char32_t smallest = 0;
        if (first < 0x80) {
            code_points += first;
            ++i;
            continue;
        } else if ((first & 0xE0) == 0xC0) {
            // The smallest value that needs this length is kept for the overlong test below: C0 80
            // decodes to 0, which is under 0x80, so it is refused.
            more = 1, value = first & 0x1Fu, smallest = 0x80;
        } else if ((first & 0xF0) == 0xE0) {
            more = 2, value = first & 0x0Fu, smallest = 0x800;
        } else if ((first & 0xF8) == 0xF0) {
            more = 3, value = first & 0x07u, smallest = 0x10000;
        } else {
            // A continuation byte with no lead (0x80 to 0xBF) and the bytes 0xF8 to 0xFF end here.
            return std::nullopt;
        }
        // The loop guarantees at least one byte left, so the subtraction cannot wrap. A two-byte
        // lead as the last byte leaves 1, which is not more than 1, and counts as cut.
        if (bytes.size() - i <= more) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // Each continuation byte brings six bits: E2 80 A6 goes from 2 to 0x80 to 0x2026.
            value = (value << 6) | (next & 0x3Fu);
        }
        // The bit patterns alone let these through: ED A0 80 gives the surrogate 0xD800, and F4 90
        // 80 80 gives 0x110000.
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return std::nullopt;
        }
        code_points += value;
        i += more + 1;
    }
    return code_points;
}

// Unicode's PropList.txt, White_Space.
bool reference_white_space(char32_t c) {
    static constexpr char32_t listed[] = {0x20,   0x85,   0xA0,   0x1680, 0x2028,
                                          0x2029, 0x202F, 0x205F, 0x3000};
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A)) {
        return true;
    }
    for (const char32_t w : listed) {
        if (c == w) {
            return true;
        }
    }
    return false;
}

// Works on its own copy, so the caller's decoded text stays whole for the later checks. Text of
// nothing but white space is emptied by the first loop, and the second then stops before it calls
// back().
std::u32string reference_trim(std::u32string text) {
    while (!text.empty() && reference_white_space(text.front())) {
        text.erase(text.begin());
    }
    while (!text.empty() && reference_white_space(text.back())) {
        text.pop_back();
    }
    return text;
}

// The abort is what libFuzzer reports as a crash, keeping the input that caused it.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Unlike assert, this still checks when NDEBUG is defined.
void check(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

// An empty view passes wherever it points, since it reads no bytes. Otherwise both its ends must
// lie in the whole, which shows that the part is a view of the input and not of a copy.
bool within(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() &&
                            part.data() + part.size() <= whole.data() + whole.size());
}

} // namespace

// Every rule runs on every input, valid or not; only the comparisons that need code points are
// skipped when the reference decoder refuses the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes on the heap, so that AddressSanitizer sees any read past it.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view text(bytes);
    const std::optional<std::u32string> decoded = reference_decode(text);

    check(diagnostics::is_valid_utf8(text) == decoded.has_value(), "is_valid_utf8 agrees");

    const std::string_view trimmed = diagnostics::trim_white_space(text);
    check(within(trimmed, text), "trim stays within its input");
    if (decoded) {
        const std::optional<std::u32string> trimmed_points = reference_decode(trimmed);
        check(trimmed_points.has_value(), "trim of valid text is valid");
        // Both optionals can be read here: check does not return when its condition is false.
        check(*trimmed_points == reference_trim(*decoded), "trim removes White_Space at the ends");
    }

    // The limit, 0 to 7, comes from the input itself, so a failing input replays the same way: a
    // first byte of 0x41 is 65 and gives 1. That byte is still part of the text. Empty input has
    // no byte to read.
    const std::size_t max = size == 0 ? 0 : data[0] % 8;
    const std::string prefix = diagnostics::utf8_prefix(text, max);
    // substr shortens its count to what is there, so a result longer than the text compares
    // unequal instead of throwing.
    check(text.substr(0, prefix.size()) == prefix, "the cut is a prefix");
    if (decoded) {
        const std::optional<std::u32string> kept = reference_decode(prefix);
        check(kept.has_value(), "the cut of valid text is valid");
        // With fewer than max code points, substr gives all of them, so short text has to come
        // back whole.
        check(*kept == decoded->substr(0, max), "the cut keeps the first code points");
    }

    // The name is the output without a leading byte-order mark, trimmed.
    const std::string_view unsigned_text = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
    // The order matters: a mark behind leading spaces is not at the start and stays, and U+FEFF is
    // not White_Space, so trimming does not take it off.
    const std::string_view name_expected = diagnostics::trim_white_space(unsigned_text);
    try {
        // Only ProbeError is an accepted failure; another exception escapes and ends the run as a
        // crash. A failed check in this block aborts, so the catch cannot swallow it.
        const std::string name = diagnostics::processor_name_from_output(text);
        check(decoded.has_value(), "a name only from valid text");
        check(name == name_expected, "the name is the trimmed output");
        check(name.find('\0') == std::string::npos, "no NUL in a name");
    } catch (const diagnostics::ProbeError&) {
        // NUL is not White_Space, so one at either end survives the trim and is a valid reason to
        // fail, as one in the middle is.
        check(!decoded || name_expected.find('\0') != std::string_view::npos,
              "a failure only for invalid text or a NUL");
    }

    // For a terminal: valid UTF-8 whatever came in, no control but kept line feeds, and a cut
    // that keeps a prefix within its columns.
    for (const auto line_feeds : {diagnostics::LineFeeds::keep, diagnostics::LineFeeds::escape}) {
        const std::string shown = diagnostics::escape_terminal_controls(text, line_feeds);
        const std::optional<std::u32string> shown_points = reference_decode(shown);
        check(shown_points.has_value(), "escaped text is valid UTF-8");
        for (std::size_t i = 0; i < shown_points->size(); ++i) {
            const char32_t c = (*shown_points)[i];
            // A carriage return may stay only directly before a line feed: "\r\n" passes, "a\rb"
            // does not. With LineFeeds::escape this is false for every code point.
            const bool line_end = line_feeds == diagnostics::LineFeeds::keep &&
                                  (c == '\n' || (c == '\r' && i + 1 < shown_points->size() &&
                                                 (*shown_points)[i + 1] == '\n'));
            // Besides the C0 controls, DEL and the C1 controls, this covers the line and paragraph
            // separators and the bidirectional embeddings, overrides and isolates, which can
            // reorder what is shown.
            check(line_end || !(c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
                                (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)),
                  "no control reaches the terminal");
        }
        // From 0 to 47 columns, so both no room at all and room for short texts occur.
        const std::size_t columns = size == 0 ? 0 : data[0] % 48;
        const std::string fitted = diagnostics::fit_to_width(shown, columns);
        check(diagnostics::terminal_width(fitted) <= columns, "the cut fits its columns");
        // An empty result is allowed without an ellipsis, as with 0 columns, where not even that
        // fits.
        if (fitted != shown && !fitted.empty()) {
            check(fitted.ends_with("\u2026"), "a cut ends in an ellipsis");
            // The ellipsis is three bytes in UTF-8, so what comes before them is the kept part.
            // The check above it ensures that the size is at least 3 and the subtraction cannot
            // wrap.
            check(shown.starts_with(std::string_view(fitted).substr(0, fitted.size() - 3)),
                  "the cut keeps a prefix");
        }
    }
    return 0;
}
