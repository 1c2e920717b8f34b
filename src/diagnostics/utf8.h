#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace diagnostics {

// Every function here is safe on any bytes; only where the input is valid UTF-8 do the results
// mean what they say.

// The code point that starts at text[pos]; length receives its byte count. A byte that does not
// start a complete sequence decodes as U+FFFD, one byte long (is_stray_byte). Overlong forms and
// surrogates are not told apart here; is_valid_utf8 rejects them.
char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t& length);

inline bool is_stray_byte(char32_t decoded, std::size_t length) {
    return decoded == 0xFFFD && length == 1;
}

// The longest leading part of UTF-8 text that holds at most max_code_points code points.
// Never cuts inside a code point of valid text.
std::string utf8_prefix(std::string_view text, std::size_t max_code_points);

// True when the bytes are well-formed UTF-8: no stray continuation bytes, truncated sequences,
// overlong forms, surrogates or values past U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// True for the code points that Unicode gives the White_Space property.
bool is_unicode_white_space(char32_t code_point);

// Valid UTF-8 text without the white space at its two ends; inner white space stays. In
// invalid text, bytes that do not form a code point count as other than white space.
std::string_view trim_white_space(std::string_view text);

} // namespace diagnostics
