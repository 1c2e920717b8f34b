// No C++ exception may unwind through the system's frames: a window procedure behind the barrier
// answers a message whose handler throws with the default handling instead.

#include "win32/message_barrier.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>

namespace {

// Two tests drive the barrier, which takes a handler and a fallback. The first sends private
// messages to a real window whose procedure throws or answers by message number; the second calls
// the barrier directly with two callables that both throw.
constexpr UINT throw_runtime_error = WM_APP + 1;
constexpr UINT throw_something_else = WM_APP + 2;
constexpr UINT answer = WM_APP + 3;
// Non-zero, since DefWindowProcW gives 0 for a message it doesn't know: a 7 can only have come
// from the fallback.
constexpr LRESULT default_answer = 7;
constexpr LRESULT handled_answer = 42;

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return win32::message_barrier(
        [&]() -> LRESULT {
            switch (message) {
            case throw_runtime_error:
                throw std::runtime_error("a handler failed");
            case throw_something_else:
                throw 3; // no std::exception at all
            case answer:
                return handled_answer;
            default:
                // Creation messages pass here too; without DefWindowProcW's TRUE for WM_NCCREATE,
                // CreateWindowExW would return null.
                return DefWindowProcW(window, message, wparam, lparam);
            }
        },
        [&]() -> LRESULT {
            // Runs once the handler has thrown: WM_APP + 1 yields 7, while a system message would
            // still get its real default handling.
            return message >= WM_APP ? default_answer
                                     : DefWindowProcW(window, message, wparam, lparam);
        });
}

TEST(MessageBarrier, ThrowingHandlerGetsTheDefaultAnswerThroughARealWindow) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"TalvorBarrierTest";
    ASSERT_NE(RegisterClassExW(&window_class), 0);
    const HWND window = CreateWindowExW(0, L"TalvorBarrierTest", L"", WS_OVERLAPPED, 0, 0, 10, 10,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);

    // The window belongs to this thread, so SendMessageW calls the procedure directly and returns
    // its result.
    EXPECT_EQ(SendMessageW(window, throw_runtime_error, 0, 0), default_answer);
    EXPECT_EQ(SendMessageW(window, throw_something_else, 0, 0), default_answer);
    EXPECT_EQ(SendMessageW(window, answer, 0, 0), handled_answer) << "the window still works";

    // The window goes first: a class can't be unregistered while a window of it exists.
    DestroyWindow(window);
    UnregisterClassW(L"TalvorBarrierTest", GetModuleHandleW(nullptr));
}

TEST(MessageBarrier, FailingFallbackAnswersZero) {
    const LRESULT result =
        win32::message_barrier([]() -> LRESULT { throw 1; }, []() -> LRESULT { throw 2; });
    EXPECT_EQ(result, 0);
}

} // namespace
