#pragma once

#include <windows.h>

#include <string_view>

#include "appearance.h"
#include "geometry.h"
#include "win32/owners.h"

// What every window of the programs measures and how it places itself: its frame at a DPI, the
// monitor's work area, its client size, its text, its title bar and its icons.

// The window's frame (caption and borders) at a DPI.
layout::Size frame_size(DWORD style, DWORD ex_style, UINT dpi);

// The part of a monitor that windows may take: the screen less the taskbar and docked bars.
layout::Rect work_area_of(HMONITOR monitor);

// The monitor a window is on: where most of it lies.
HMONITOR monitor_of(HWND window);

// Sizes the window so that its client area is exactly `wanted`, whatever its frame measures.
void resize_client(HWND window, layout::Size wanted);

// Moves the window as little as keeps it inside its monitor's work area.
void keep_inside_work_area(HWND window);

void move_to(HWND control, const layout::Rect& rect);

int line_height(HDC dc, HFONT font);
int text_width(HDC dc, HFONT font, std::wstring_view text);

void set_text(HWND control, std::string_view utf8);

// A dark title bar where the palette is dark and not High Contrast; a system that cannot keeps
// its own.
void darken_title_bar(HWND window, const appearance::Palette& palette);

// The icon resource at the sizes that the system asks for at the DPI, set as the window's title
// bar and task switcher icons. The window takes the new icons before the old ones are destroyed.
struct WindowIcons {
    win32::Icon big;
    win32::Icon small;
};
void load_window_icons(HWND window, HINSTANCE instance, int icon_id, UINT dpi, WindowIcons& icons);

// Registers a top-level window class of the programs once for this module: the program's icon
// (shared, at the system's sizes; a window sets its own for another DPI) and the arrow cursor.
// Throws win32::Failure where the system refuses.
void register_program_window_class(HINSTANCE instance, const wchar_t* class_name,
                                   WNDPROC window_proc, int icon_id);

// Registers a control class of the programs' own once for this module, with the class style
// given; false where the system refuses.
bool register_control_class(HINSTANCE instance, const wchar_t* class_name, WNDPROC window_proc,
                            UINT style = 0);

// Clicks and key presses that queued up while a run held the thread were meant for a button
// that was disabled then; delivered now, they would start another run.
void drop_queued_input();
