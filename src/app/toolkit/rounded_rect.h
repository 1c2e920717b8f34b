#pragma once

#include <windows.h>

// Fills a rectangle with rounded corners over a solid background, the corners anti-aliased by
// blending the two colours by how much of each pixel the arc covers.
void fill_rounded_rect(HDC dc, const RECT& rect, int radius, COLORREF fill, COLORREF background);

// Draws the edge of such a rectangle, `width` pixels wide inside it, in one colour.
void outline_rounded_rect(HDC dc, const RECT& rect, int radius, int width, COLORREF colour);
