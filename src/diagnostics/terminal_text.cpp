#include "diagnostics/terminal_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>

#include "diagnostics/utf8.h"

namespace diagnostics {

namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

#include "diagnostics/terminal_width_tables.inc"

template <std::size_t N> bool in_table(const CodePointRange (&table)[N], char32_t code_point) {
    const auto after = std::upper_bound(
        std::begin(table), std::end(table), code_point,
        [](char32_t value, const CodePointRange& range) { return value < range.first; });
    return after != std::begin(table) && code_point <= std::prev(after)->last;
}

bool is_control(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Characters that start a new line or reorder the rest of one in a terminal that knows them.
bool is_layout_control(char32_t cp) {
    return cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// The code point at pos, or nothing for a byte that does not start a well-formed sequence (then
// length is 1): overlong forms and surrogates included, which would reach the terminal as bytes
// that are not UTF-8.
std::optional<char32_t> next_code_point(std::string_view utf8, std::size_t pos,
                                        std::size_t& length) {
    const char32_t cp = decode_utf8_at(utf8, pos, length);
    if (is_stray_byte(cp, length) || (length > 1 && !is_valid_utf8(utf8.substr(pos, length)))) {
        length = 1;
        return std::nullopt;
    }
    return cp;
}

// The columns of the code point at pos; a byte that is not UTF-8 shows as one.
std::size_t columns_at(std::string_view utf8, std::size_t pos, std::size_t& length) {
    const std::optional<char32_t> cp = next_code_point(utf8, pos, length);
    return cp ? code_point_width(*cp) : 1;
}

std::string hex_escape(const char* prefix, unsigned value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s%0*X", prefix, digits, value);
    return buffer;
}

} // namespace

std::string escape_terminal_controls(std::string_view utf8, LineFeeds line_feeds) {
    const bool keep_line_feeds = line_feeds == LineFeeds::keep;
    std::string result;
    result.reserve(utf8.size());
    for (std::size_t pos = 0, length = 1; pos < utf8.size(); pos += length) {
        const std::optional<char32_t> decoded = next_code_point(utf8, pos, length);
        const char32_t cp = decoded.value_or(0);
        if (!decoded) {
            result += hex_escape("\\x", static_cast<unsigned char>(utf8[pos]), 2);
        } else if (keep_line_feeds &&
                   (cp == '\n' || (cp == '\r' && pos + 1 < utf8.size() && utf8[pos + 1] == '\n'))) {
            result += static_cast<char>(cp);
        } else if (cp < 0x20 || cp == 0x7F) {
            result += hex_escape("\\x", static_cast<unsigned>(cp), 2);
        } else if (is_control(cp) || is_layout_control(cp)) {
            result += hex_escape("\\u", static_cast<unsigned>(cp), 4);
        } else {
            result.append(utf8.substr(pos, length));
        }
    }
    return result;
}

std::size_t code_point_width(char32_t code_point) {
    if (is_control(code_point) || in_table(zero_width_ranges, code_point)) {
        return 0;
    }
    return in_table(double_width_ranges, code_point) ? 2 : 1;
}

std::size_t terminal_width(std::string_view utf8) {
    std::size_t width = 0;
    for (std::size_t pos = 0, length = 1; pos < utf8.size(); pos += length) {
        width += columns_at(utf8, pos, length);
    }
    return width;
}

std::string fit_to_width(std::string_view utf8, std::size_t max_columns) {
    if (terminal_width(utf8) <= max_columns) {
        return std::string(utf8);
    }
    constexpr std::string_view ellipsis = "\u2026";
    const std::size_t room = max_columns == 0 ? 0 : max_columns - 1;
    std::size_t width = 0;
    std::size_t end = 0;
    for (std::size_t pos = 0, length = 1; pos < utf8.size(); pos += length) {
        const std::size_t cells = columns_at(utf8, pos, length);
        if (width + cells > room) {
            break; // marks (no columns) after the last kept character stay with it
        }
        width += cells;
        end = pos + length;
    }
    return max_columns == 0 ? std::string() : std::string(utf8.substr(0, end)) += ellipsis;
}

std::string table_cell(std::string_view utf8, std::size_t max_columns) {
    return fit_to_width(escape_terminal_controls(utf8, LineFeeds::escape), max_columns);
}

std::string aligned_columns(const std::vector<std::vector<std::string>>& rows) {
    std::size_t columns = 0;
    for (const auto& cells : rows) {
        columns = std::max(columns, cells.size());
    }
    std::vector<std::size_t> widths(columns, 0);
    for (const auto& cells : rows) {
        // A row's last cell is never padded, so one that ends early (an error in place of the
        // figures) does not widen the columns that the others' figures stand in.
        const std::size_t measured =
            cells.size() < columns && !cells.empty() ? cells.size() - 1 : cells.size();
        for (std::size_t i = 0; i < measured; ++i) {
            widths[i] = std::max(widths[i], terminal_width(cells[i]));
        }
    }
    std::string table;
    for (const auto& cells : rows) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            line += cells[i];
            if (i + 1 < cells.size()) {
                line += std::string(widths[i] - terminal_width(cells[i]) + 2, ' ');
            }
        }
        table += line + "\n";
    }
    return table;
}

} // namespace diagnostics
