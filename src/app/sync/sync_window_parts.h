#pragma once

#include <windows.h>

#include <string>

#include "appearance.h"
#include "fonts.h"
#include "speaker_sync_window.h"
#include "sync_layout.h"

// What the speaker sync window's files share: its texts, fonts and colours, the messages that
// its threads post, and how it is laid out at a DPI.

namespace sync_window {

constexpr const wchar_t* window_title = L"Talvor Speaker Sync";
constexpr const char* header_text = "\U0001F50A Talvor Speaker Sync";
constexpr const wchar_t* measure_label = L"MEASURE SPEAKERS";
constexpr const wchar_t* stop_label = L"STOP";
constexpr const wchar_t* again_label = L"MEASURE AGAIN";
constexpr const wchar_t* copy_label = L"Copy";
constexpr const wchar_t* save_label = L"Save\u2026";
constexpr const wchar_t* setup_label = L"Change set-up";
constexpr const wchar_t* identify_label = L"Identify speakers";
constexpr const wchar_t* identify_stop_label = L"Stop the chimes";
constexpr const wchar_t* leave_out_label = L"Leave out not heard";
constexpr const wchar_t* save_last_label = L"Save last result\u2026";

constexpr FontSpec header_font{Typeface::arial, 24, true};
constexpr FontSpec status_font{Typeface::arial, 15, true};
constexpr FontSpec caption_font{Typeface::arial, 14, true};
constexpr FontSpec control_font{Typeface::arial, 15};
constexpr FontSpec note_font{Typeface::arial, 13, false, true};
constexpr FontSpec table_font{Typeface::consolas, 13};
constexpr FontSpec button_font{Typeface::arial, 15, true};
constexpr FontSpec small_button_font{Typeface::arial, 13, true};
constexpr int focus_ring_width = 2; // pixels at 96 DPI
// Rows of the timeline without a figure: amber on the dark window, red on a light one, each
// over 4.5:1 against it.
constexpr appearance::Rgb alert_on_dark = 0xF2A33A;
constexpr appearance::Rgb alert_on_light = 0xB3261E;

constexpr DWORD window_style =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD window_ex_style = WS_EX_CONTROLPARENT;

// What the measurement's thread and the device watch post.
constexpr UINT announced_message = WM_APP + 1;
constexpr UINT progress_message = WM_APP + 2;
constexpr UINT finished_message = WM_APP + 3;
constexpr UINT devices_message = WM_APP + 4;
constexpr UINT listed_message = WM_APP + 5;
constexpr UINT list_message = WM_APP + 6;
constexpr UINT reporting_message = WM_APP + 7;
constexpr UINT identify_playing_message = WM_APP + 8;
constexpr UINT identify_finished_message = WM_APP + 9;
constexpr const char* listing_status = "Looking for the audio devices\u2026";
// The set-up lists the devices again this often, for what the system's news of them misses
// (Wine sends none).
constexpr UINT relist_timer = 1;
constexpr UINT relist_interval_ms = 2000;

// A dropped-down microphone list shows this many entries before it scrolls.
constexpr int dropped_entries = 8;

// The frame around the client area at a DPI, and the client height that the monitor's work
// area leaves.
layout::Size sync_frame(UINT dpi);
int available_height(HMONITOR monitor, UINT dpi);

SyncFonts create_fonts(UINT dpi);

// Where everything goes at the DPI, for the fonts, the speakers and the verdict shown.
layout::SyncLayout lay_out_for(UINT dpi, int max_client_height, const SyncFonts& fonts,
                               std::size_t speakers, const std::wstring& verdict);

inline void show(HWND control, bool shown) {
    ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
}

} // namespace sync_window
