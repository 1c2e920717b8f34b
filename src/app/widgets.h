#pragma once

#include <windows.h>

// The window's own label and push button controls. Both leave their look to the parent, which
// draws them on WM_DRAWITEM as it would owner-drawn STATIC and BUTTON controls; unlike those they
// need no common-controls library, which keeps start-up lean. They answer screen readers as a
// static text and a push button.

inline constexpr const wchar_t* label_class_name = L"TalvorProLabel";
inline constexpr const wchar_t* button_class_name = L"TalvorProButton";

// Registers both classes for this module once; false when the system refuses.
bool register_widget_classes(HINSTANCE instance);
