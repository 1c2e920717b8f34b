#pragma once

#include <windows.h>

#include <optional>

#include "geometry.h"
#include "win32/base_window.h"

// What every top-level window of the programs does alike, written once: Enter presses its
// default button, the focus comes back to the control that had it, the background is erased in
// the window's colour, the colours follow the system's, the window keeps its exact size across
// monitors of another DPI, a drag is known while it lasts, and the message loop ends with the
// window.
//
// `T` derives from TopLevelWindow<T>, calls handle_top_level first in its handle_message, and
// answers:
//   int default_button_id() const;             // the button that Enter presses
//   void restore_focus();                       // gives the focus back (focus_, or a default)
//   void follow_palette();                      // takes the system's colours where they changed
//   HBRUSH background_brush() const;            // the window's colour
//   layout::Size window_size_at(UINT dpi);      // the whole window's size at a DPI, frame in
//   void apply_dpi(UINT dpi);                   // lays the window out again at a new DPI
//   void on_destroy();                          // lets go of what the window holds
template <typename T> class TopLevelWindow : public win32::BaseWindow<T> {
  protected:
    // The result of a message handled here; none where T goes on with it (and then passes it
    // to DefWindowProcW, as for the colour and size-move messages, which are only noted).
    std::optional<LRESULT> handle_top_level(UINT message, WPARAM wparam, LPARAM lparam) {
        T& self = *static_cast<T*>(this);
        const HWND window = this->window_;
        switch (message) {
        case DM_GETDEFID: // Enter presses the button
            return MAKELRESULT(self.default_button_id(), DC_HASDEFID);
        case WM_ACTIVATE:
            // Leaving, remember which control had the focus; coming back, give it back.
            if (LOWORD(wparam) == WA_INACTIVE) {
                const HWND focused = GetFocus();
                if (focused != nullptr && IsChild(window, focused)) {
                    focus_ = focused;
                }
            } else if (HIWORD(wparam) == 0) { // not minimised
                self.restore_focus();
            }
            return 0;
        case WM_SETFOCUS:
            self.restore_focus();
            return 0;
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wparam), &client, self.background_brush());
            return 1;
        }
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE: // High Contrast switched on or off arrives as a setting change
            self.follow_palette();
            return std::nullopt;
        case WM_GETDPISCALEDSIZE: {
            // The exact size for the new DPI, where Windows would scale the frame linearly: its
            // WM_DPICHANGED rectangle is then already right, and the window is sized once. By
            // now most of the window lies on the monitor of the new DPI, whose work area it
            // must fit.
            const layout::Size size = self.window_size_at(static_cast<UINT>(wparam));
            *reinterpret_cast<SIZE*>(lparam) = SIZE{size.width, size.height};
            return TRUE;
        }
        case WM_DPICHANGED: {
            // Where the system suggests, at exactly the client size that the new DPI asks for.
            const auto& suggested = *reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested.left, suggested.top,
                         suggested.right - suggested.left, suggested.bottom - suggested.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            self.apply_dpi(HIWORD(wparam));
            return 0;
        }
        case WM_ENTERSIZEMOVE:
            moving_ = true;
            return std::nullopt;
        case WM_EXITSIZEMOVE:
            moving_ = false;
            return std::nullopt;
        case WM_DESTROY:
            self.on_destroy();
            // A window that failed to build is destroyed before the message loop runs; a quit
            // message then would close the start-up failure's message box at once.
            if (built_) {
                PostQuitMessage(0);
            }
            return 0;
        default:
            return std::nullopt;
        }
    }

    bool built_ = false;   // its constructor has finished
    bool moving_ = false;  // the user is dragging the window: it is not moved meanwhile
    HWND focus_ = nullptr; // the control to give the focus back to on activation
};
