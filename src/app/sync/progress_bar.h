#pragma once

#include <windows.h>

#include "appearance.h"

// How far a measurement is, as a bar: a track, filled from the left. Screen readers read it as a
// progress bar named by its window text ("Measuring: 40 %"), with its value in per cent, and
// hear of each change; the status line announces the phases.

inline constexpr const wchar_t* progress_bar_class_name = L"TalvorProgressBar";

struct ProgressLook {
    appearance::Rgb track = 0;
    appearance::Rgb fill = 0;
    appearance::Rgb background = 0;
    appearance::Rgb edge = 0; // High Contrast: the track's edge
    int edge_width = 0;       // 0 for none
};

bool register_progress_bar_class(HINSTANCE instance);
void set_progress_look(HWND bar, const ProgressLook& look);
// 0 to 1; the bar repaints where it changed.
void set_progress(HWND bar, double fraction);
