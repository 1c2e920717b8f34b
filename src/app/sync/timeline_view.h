#pragma once

#include <windows.h>

#include "appearance.h"
#include "timeline_model.h"

// The timeline as a picture: an axis in ms from the earliest speaker, the band within which
// speakers are heard as one (hatched, so that it shows without colour), and a row per speaker
// under its name: a marker where it is heard (each row its own shape) with its offset beside it,
// its rounds' spread as a whisker under it, and a hollow marker with an arrow where its clock
// takes it 10 minutes on; a row with no figure has a cross and its reason, in the alert colour.
// A legend under the rows tells each kind of mark that the picture shows. Screen readers read it
// as a static text that tells each row.

inline constexpr const wchar_t* timeline_class_name = L"TalvorTimeline";

struct TimelineLook {
    HFONT font = nullptr;      // the axis and the reasons
    HFONT name_font = nullptr; // the speakers' names
    appearance::Rgb text = 0;
    appearance::Rgb muted = 0; // the axis and the reasons
    appearance::Rgb marker = 0;
    appearance::Rgb band = 0;
    appearance::Rgb alert = 0; // rows without a figure
    appearance::Rgb background = 0;
    int row_height = 0;
    int axis_height = 0;
    int legend_height = 0; // under the rows
    int marker_radius = 0;
    int line_width = 1;
};

bool register_timeline_class(HINSTANCE instance);
void set_timeline_look(HWND timeline, const TimelineLook& look);
void set_timeline_model(HWND timeline, TimelineModel model);
