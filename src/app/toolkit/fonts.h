#pragma once

#include <windows.h>

#include "win32/owners.h"

// The typefaces the window asks for.
enum class Typeface { arial, consolas, emoji };

struct FontSpec {
    Typeface typeface;
    int size; // pixels at 96 DPI
    bool bold = false;
    bool italic = false;
};

// The face name to ask for. Arial and Consolas by name: where one is missing, the font mapper
// stands in the nearest face of its pitch and family by itself. For emoji, the first installed
// emoji face, which only a lookup can find (the mapper knows no "emoji" family).
const wchar_t* face_name(Typeface typeface);

// The pitch and family that lead the font mapper to a stand-in: proportional sans-serif for
// Arial, fixed pitch for Consolas.
BYTE pitch_and_family(Typeface typeface);

// Creates the font at the given DPI.
win32::Font create_font(const FontSpec& wanted, UINT dpi);
