#pragma once

#include <windows.h>

#include <exception>

namespace win32 {

// Tells a debugger, and only a debugger, that a window message's handler failed and why: the
// user sees the message's default handling instead. Allocates nothing, so it also serves when
// memory ran out.
void tell_debugger_handler_failed(const char* why) noexcept;

// Runs a window procedure's handler so that no C++ exception unwinds into the system's frames,
// which cannot pass one on: on a failure the message gets its default handling instead.
template <typename Handler, typename Fallback>
LRESULT message_barrier(Handler&& handle, Fallback&& fall_back) noexcept {
    try {
        return handle();
    } catch (const std::exception& failure) {
        tell_debugger_handler_failed(failure.what());
    } catch (...) {
        tell_debugger_handler_failed("not a std::exception");
    }
    try {
        return fall_back();
    } catch (...) {
        return 0;
    }
}

} // namespace win32
