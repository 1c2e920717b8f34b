#pragma once

#include <string>
#include <string_view>

// Text with Windows line ends, as edit controls and redirected console output expect them. Line
// feeds that already follow a carriage return are left alone.
inline std::string with_crlf_line_ends(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n' && (result.empty() || result.back() != '\r')) {
            result += '\r';
        }
        result += c;
    }
    return result;
}
