#pragma once

#include <windows.h>

namespace win32 {

// Runs a window procedure's handler so that no C++ exception unwinds into the system's frames,
// which cannot pass one on: on a failure the message gets its default handling instead.
template <typename Handler, typename Fallback>
LRESULT message_barrier(Handler&& handle, Fallback&& fall_back) noexcept {
    try {
        return handle();
    } catch (...) {
    }
    try {
        return fall_back();
    } catch (...) {
        return 0;
    }
}

} // namespace win32
