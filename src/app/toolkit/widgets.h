#pragma once

#include <windows.h>

#include "appearance.h"

// The window's own controls: a label, a push button and the rounded frame that holds the results.
// Each draws itself with the look its parent hands it (fonts and colours, which change with the
// DPI). The label and the button need no common-controls library, which keeps start-up lean, and
// answer screen readers as a standard static text and push button.

inline constexpr const wchar_t* label_class_name = L"TalvorProLabel";
inline constexpr const wchar_t* button_class_name = L"TalvorProButton";
inline constexpr const wchar_t* frame_class_name = L"TalvorProFrame";

struct LabelLook {
    HFONT text_font = nullptr;
    HFONT emoji_font = nullptr; // for the emoji in the text
    appearance::Rgb text = 0;
    appearance::Rgb background = 0;
};

struct ButtonLook {
    HFONT font = nullptr;
    appearance::Rgb fill = 0;
    appearance::Rgb hover_fill = 0; // also while pressed
    appearance::Rgb disabled_fill = 0;
    appearance::Rgb text = 0;
    appearance::Rgb disabled_text = 0;
    appearance::Rgb hover_text = 0; // on hover_fill
    appearance::Rgb background = 0; // around the rounded corners
    int corner_radius = 0;
    int focus_ring_width = 1;
    bool ring_in_text_colour = false; // High Contrast: the focus ring in the text's colour
    // High Contrast: an edge in the text's colour, since the theme's button face may be the
    // window's colour; 0 for none.
    int border_width = 0;
};

// A rounded panel with a rounded well inside it, in the frame's client coordinates.
struct FrameLook {
    appearance::Rgb fill = 0;
    appearance::Rgb background = 0;
    int corner_radius = 0;
    RECT well{};
    appearance::Rgb well_fill = 0;
    int well_radius = 0;
    // High Contrast: the well's edge, since its fill is the frame's; 0 wide for none.
    appearance::Rgb well_edge = 0;
    int well_edge_width = 0;
};

// Registers the three classes for this module once; false when the system refuses.
bool register_widget_classes(HINSTANCE instance);

// Each repaints the control in its new look. WM_GETFONT answers with the look's (text) font.
void set_label_look(HWND label, const LabelLook& look);
void set_button_look(HWND button, const ButtonLook& look);
void set_frame_look(HWND frame, const FrameLook& look);

COLORREF colorref(appearance::Rgb rgb);
appearance::Rgb rgb_from(COLORREF colour);
