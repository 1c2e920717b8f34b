#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "geometry.h"

// Where the speaker sync window's widgets go, as pure geometry: the DPI, what the fonts measure
// and how many speakers there are in, rectangles out. The window has two pages on one client
// area: the set-up (microphone, speakers, what will happen) and the result (the timeline and the
// table); the header, the status line, the progress bar and the main button belong to both.

namespace layout {

struct SyncTextMetrics {
    int header_line = 0;       // the taller of the header's text and emoji fonts
    int status_line = 0;       // the same for the status line
    int caption_line = 0;      // "Microphone", "Speakers"
    int control_line = 0;      // the drop-down's and the check boxes' text
    int tip_line = 0;          // the notes and the plan line
    int verdict_line = 0;      // the verdict above the timeline
    int table_line = 0;        // the table's fixed-pitch text
    int button_text = 0;       // the widest of the main button's labels
    int small_button_text = 0; // the widest of Copy, Save… and Change set-up
    int setup_button_text = 0; // the widest of the set-up page's Identify and Leave out labels
};

struct SyncLayout {
    Size client;
    Rect header;
    Rect status;
    Rect progress;
    // The set-up page.
    Rect microphone_caption;
    Rect microphone_list; // its closed height; the list drops down below it
    Rect microphone_note;
    Rect speakers_caption;
    std::vector<Rect> speakers; // one check box each, in columns
    Rect plan;
    Rect identify_button;
    Rect leave_out_button;
    // The result page.
    Rect verdict; // empty where there is none
    Rect timeline;
    int timeline_axis = 0;   // the height of the axis, above the rows
    int timeline_row = 0;    // the height of one speaker's row
    int timeline_legend = 0; // the height of the legend, under the rows
    Rect table;
    Rect copy_button;
    Rect save_button;
    Rect setup_button;
    // Both pages.
    Rect measure_button;
    int button_radius = 0;
    friend bool operator==(const SyncLayout&, const SyncLayout&) = default;
};

// Set-up lists up to this many speakers in one column, then in two, then in three.
inline constexpr std::size_t speakers_in_one_column = 6;
inline constexpr std::size_t speakers_in_two_columns = 8;

// The widgets for `speakers` speakers and a verdict of `verdict_lines` lines in a client area
// no taller than `max_client_height` where that can be: the timeline's rows and the table give
// up height first, down to rows a line high and a table of three lines, then the timeline's
// legend and the verdict, line by line (the table holds the verdict too). The set-up page cannot
// shrink.
SyncLayout lay_out_sync(unsigned dpi, const SyncTextMetrics& text, std::size_t speakers,
                        int max_client_height = std::numeric_limits<int>::max(),
                        int verdict_lines = 0);

} // namespace layout
