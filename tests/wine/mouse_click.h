#pragma once

#include <windows.h>

namespace test_support {

// A left click at a point of the screen, through the system's input queue as a user's would come:
// the pointer moves there, then the button goes down and up.
inline void mouse_click_at(POINT where) {
    SetCursorPos(where.x, where.y);
    INPUT clicks[2]{};
    clicks[0].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].type = INPUT_MOUSE;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
}

} // namespace test_support
