#pragma once

#include <windows.h>

#include <string_view>

// The code point that starts at text[index], and how many UTF-16 units (1 or 2) it takes.
char32_t code_point_at(std::wstring_view text, std::size_t index, std::size_t& units);

// True for the code points drawn with the emoji font: the symbol and pictograph blocks.
bool is_emoji(char32_t code_point);

// Draws one line of text centred (or left-aligned) in a rectangle, with the emoji in it drawn
// in the emoji font: GDI does not fall back to an emoji font by itself.
void draw_text_line(HDC dc, std::wstring_view text, const RECT& box, HFONT text_font,
                    HFONT emoji_font, bool centred);
