#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace diagnostics {

// Text from outside (device names, the processor name, failure descriptions) on its way to a
// terminal. Every function here is safe on any bytes.

enum class LineFeeds { keep, escape };

// The text with every character that a terminal would act on shown as a visible escape, so that
// a name can neither steer the terminal nor break a line: C0 controls and DEL as "\x1B", C1
// controls, the line and paragraph separators and the bidirectional embeddings, overrides and
// isolates as "\u0085". Line feeds stay when asked (a report's own lines), together with a
// carriage return right before one; a byte that is not UTF-8 shows as "\xE9".
std::string escape_terminal_controls(std::string_view utf8, LineFeeds line_feeds);

// Columns that a terminal gives one code point: 0 for combining marks and format characters, 2
// for East Asian wide and fullwidth characters and emoji, 1 for the rest. Controls count 0 and
// should have been escaped.
std::size_t code_point_width(char32_t code_point);

// Columns that a terminal gives the text; a byte that is not UTF-8 counts 1.
std::size_t terminal_width(std::string_view utf8);

// The text whole when it takes at most max_columns, else cut after a whole character so that
// the text and "…" take at most max_columns. Marks that follow a kept character stay with it.
std::string fit_to_width(std::string_view utf8, std::size_t max_columns);

// A table cell of text from outside: escaped, on one line and at most max_columns.
std::string table_cell(std::string_view utf8, std::size_t max_columns);

// Rows of cells as lines whose columns line up in a terminal, two spaces apart.
std::string aligned_columns(const std::vector<std::vector<std::string>>& rows);

} // namespace diagnostics
