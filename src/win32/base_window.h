#pragma once

#include <windows.h>

#include <new>
#include <type_traits>

#include "win32/message_barrier.h"

namespace win32 {

// The window procedure of every window class of the programs, written once: it finds the object
// that serves a window, passes it each message behind the barrier, and lets go of it at
// WM_NCDESTROY, the window's last message.
//
// `T` derives from BaseWindow<T> and answers `LRESULT handle_message(UINT, WPARAM, LPARAM)`,
// passing what it does not handle to DefWindowProcW. Its object is CreateWindowExW's last
// argument, or, where T declares `static constexpr bool owned_by_window = true`, a new T made
// for each window and deleted with it (controls created by class name).
template <typename T> class BaseWindow {
  public:
    static constexpr bool owned_by_window = false;

    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam,
                                        LPARAM lparam) noexcept {
        if (message == WM_NCCREATE && !attach(window, lparam)) {
            return FALSE; // CreateWindowExW fails
        }
        T* const self = from(window);
        if (self == nullptr) {
            return DefWindowProcW(window, message, wparam, lparam);
        }
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            self->window_ = nullptr;
            if constexpr (T::owned_by_window) {
                delete self;
            }
            return DefWindowProcW(window, message, wparam, lparam);
        }
        return message_barrier([&] { return self->handle_message(message, wparam, lparam); },
                               [&] { return DefWindowProcW(window, message, wparam, lparam); });
    }

    // The object that serves a window of this class; null before WM_NCCREATE and after
    // WM_NCDESTROY.
    static T* from(HWND window) noexcept {
        return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }

    HWND window() const noexcept { return window_; }

  protected:
    BaseWindow() = default;
    ~BaseWindow() = default;
    BaseWindow(const BaseWindow&) = delete;
    BaseWindow& operator=(const BaseWindow&) = delete;

    HWND window_ = nullptr;

  private:
    static bool attach(HWND window, LPARAM create_struct) noexcept {
        T* self = nullptr;
        if constexpr (T::owned_by_window) {
            static_assert(std::is_nothrow_default_constructible_v<T>);
            self = new (std::nothrow) T();
        } else {
            self = static_cast<T*>(
                reinterpret_cast<const CREATESTRUCTW*>(create_struct)->lpCreateParams);
        }
        if (self == nullptr) {
            return false;
        }
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        return true;
    }
};

} // namespace win32
