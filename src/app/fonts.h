#pragma once

#include <windows.h>

#include "win32/owners.h"

// The typefaces the window asks for, each with look-alikes for systems that lack it.
enum class Typeface { arial, consolas, emoji };

struct FontSpec {
    Typeface typeface;
    int size; // pixels at 96 DPI
    bool bold = false;
    bool italic = false;
};

// The first installed face of the typeface's family, or its first name where none is.
const wchar_t* installed_face(Typeface typeface);

// Creates the font at the given DPI from the first installed face of the typeface's family,
// keeping its nature (proportional sans-serif, monospaced) where none is installed.
win32::Font create_font(const FontSpec& wanted, UINT dpi);
