#pragma once

#include <windows.h>

#include <string_view>

// The results box: a read-only rich edit control, so that the emoji in the report get an emoji
// font, that keyboard users can Tab out of and that offers Copy and Select All on a right-click.
// Msftedit.dll must stay loaded while the box exists.

inline constexpr const wchar_t* results_box_library = L"Msftedit.dll";

// Creates the box in its place, empty and read-only, with text for the DPI in the text colour on
// the fill. Throws win32::Failure when the control cannot be created.
HWND create_results_box(HWND parent, int id, const RECT& place, UINT dpi, COLORREF fill,
                        COLORREF text);

// Sizes the box's text for the window's DPI. The text keeps its fonts, emoji included.
void set_results_dpi(HWND box, UINT dpi);

void set_results_read_only(HWND box, bool read_only);

// Inserts UTF-8 text at the very beginning, with its emoji in the emoji font.
void insert_results_at_start(HWND box, std::string_view utf8);

// The text colour on the fill, for all text there is and to come; every character keeps its font.
void set_results_colours(HWND box, COLORREF fill, COLORREF text);

// Dark scroll bars where the system offers them (uxtheme.dll, loaded on first use), or the
// system's own again.
void set_dark_scroll_bars(HWND box, bool dark);
