#pragma once

#include <windows.h>

#include <string_view>

// True for the code points drawn with the emoji font: the symbol and pictograph blocks.
bool is_emoji(char32_t code_point);

// Draws one line of text centred (or left-aligned) in a rectangle, with the emoji in it drawn
// in the emoji font: GDI does not fall back to an emoji font by itself.
void draw_text_line(HDC dc, std::wstring_view text, const RECT& box, HFONT text_font,
                    HFONT emoji_font, bool centred);
