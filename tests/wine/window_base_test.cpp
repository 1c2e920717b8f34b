// The one window procedure: every window class finds its object, no C++ exception unwinds
// through the system's frames (the message gets its default handling, and a debugger hears
// why), and each object is let go of at the window's last message.

#include "win32/base_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Messages from WM_APP upwards are free for an application's own use, so the system sends none of
// these by itself and DefWindowProcW answers them with 0.
constexpr UINT throw_runtime_error = WM_APP + 1;
constexpr UINT throw_something_else = WM_APP + 2;
constexpr UINT answer = WM_APP + 3;
// Differs from the 0 of the default handling, so a test can tell that the handler itself replied.
constexpr LRESULT handled_answer = 42;

// What OutputDebugString hands a debugger: with no debugger attached the call raises an exception
// that a vectored handler sees first.
std::vector<std::wstring> debugger_heard;

constexpr DWORD print_exception = 0x40010006;      // DBG_PRINTEXCEPTION_C
constexpr DWORD print_exception_wide = 0x4001000A; // DBG_PRINTEXCEPTION_WIDE_C

// Parameter 1 of both debug-print exceptions points to the text, parameter 0 holds its length.
// Exceptions with other codes pass by unrecorded, and the search continues in every case, so
// listening does not swallow an exception.
LONG CALLBACK listen_as_debugger(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.NumberParameters >= 2 && record.ExceptionCode == print_exception_wide) {
        debugger_heard.emplace_back(
            reinterpret_cast<const wchar_t*>(record.ExceptionInformation[1]));
    } else if (record.NumberParameters >= 2 && record.ExceptionCode == print_exception) {
        const auto* text = reinterpret_cast<const char*>(record.ExceptionInformation[1]);
        // Widens char by char, which is enough for the ASCII phrases that the tests look for.
        debugger_heard.emplace_back(text, text + std::char_traits<char>::length(text));
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// Its handler fails on request in two ways, with and without a std::exception, and otherwise
// behaves normally. The test supplies the object through the creation parameter, so the object
// must outlive its window.
class ThrowingWindow : public win32::BaseWindow<ThrowingWindow> {
  public:
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
        switch (message) {
        case throw_runtime_error:
            throw std::runtime_error("a handler failed");
        case throw_something_else:
            throw 3; // no std::exception at all
        case answer:
            return handled_answer;
        default:
            return DefWindowProcW(window(), message, wparam, lparam);
        }
    }
};

// A window class of its own for each test, unregistered at the end.
struct RegisteredClass {
    const wchar_t* name;
    // Only the pointer to the name is kept, for the destructor's use, so the string must outlive
    // this object; the tests pass literals.
    RegisteredClass(const wchar_t* class_name, WNDPROC procedure) : name(class_name) {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = name;
        EXPECT_NE(RegisterClassExW(&window_class), 0) << "registering " << name;
    }
    // A class cannot be unregistered while a window of it exists, so tests destroy their windows
    // before this runs.
    ~RegisteredClass() { UnregisterClassW(name, GetModuleHandleW(nullptr)); }
    // The object travels as the creation parameter, which the window procedure receives in
    // CREATESTRUCT during WM_NCCREATE. Null means that the caller supplies no object. Without
    // WS_VISIBLE the window stays hidden.
    HWND create(void* object) const {
        return CreateWindowExW(0, name, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), object);
    }
};

TEST(WindowBase, ThrowingHandlerGetsTheDefaultAnswerAndTellsADebuggerWhy) {
    const RegisteredClass window_class(L"TalvorBarrierTest", ThrowingWindow::window_proc);
    ThrowingWindow object;
    const HWND window = window_class.create(&object);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object.window(), window);
    EXPECT_EQ(ThrowingWindow::from(window), &object);

    // The listener is added only after the window exists and removed before the checks, so that it
    // covers just the three messages sent here. The 1 puts it ahead of the vectored handlers
    // already registered.
    PVOID listener = AddVectoredExceptionHandler(1, listen_as_debugger);
    debugger_heard.clear();
    EXPECT_EQ(SendMessageW(window, throw_runtime_error, 0, 0), 0) << "DefWindowProc's answer";
    EXPECT_EQ(SendMessageW(window, throw_something_else, 0, 0), 0);
    EXPECT_EQ(SendMessageW(window, answer, 0, 0), handled_answer) << "the window still works";
    RemoveVectoredExceptionHandler(listener);
    // An assertion rather than an expectation, because the lines below index both entries. The two
    // throwing messages leave one text each, in the order sent, and the answered message leaves
    // none.
    ASSERT_EQ(debugger_heard.size(), 2u);
    EXPECT_NE(debugger_heard[0].find(L"a handler failed"), std::wstring::npos)
        << "heard: " << std::string(debugger_heard[0].begin(), debugger_heard[0].end());
    EXPECT_NE(debugger_heard[1].find(L"not a std::exception"), std::wstring::npos);

    DestroyWindow(window);
    EXPECT_EQ(object.window(), nullptr) << "let go of at WM_NCDESTROY";
}

// A control's state, made with its window and deleted with it.
int states_alive = 0;
// With owned_by_window set, windows are created with a null parameter and the state comes from the
// window procedure. The constructor and destructor keep states_alive equal to the number of live
// states, which shows a leak or an early deletion.
struct OwnedState : win32::BaseWindow<OwnedState> {
    static constexpr bool owned_by_window = true;
    OwnedState() noexcept { ++states_alive; }
    ~OwnedState() { --states_alive; }
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
        return message == answer ? handled_answer
                                 : DefWindowProcW(window(), message, wparam, lparam);
    }
};

TEST(WindowBase, AWindowOwnsItsStateFromCreationToItsLastMessage) {
    const RegisteredClass window_class(L"TalvorOwnedStateTest", OwnedState::window_proc);
    const HWND first = window_class.create(nullptr);
    const HWND second = window_class.create(nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two windows make two states; destroying the first must bring the count to 1 and leave the
    // second window's state alone, and destroying the second brings it to 0.
    EXPECT_EQ(states_alive, 2);
    EXPECT_NE(OwnedState::from(first), OwnedState::from(second)) << "one state a window";
    EXPECT_EQ(SendMessageW(first, answer, 0, 0), handled_answer);
    DestroyWindow(first);
    EXPECT_EQ(states_alive, 1);
    DestroyWindow(second);
    EXPECT_EQ(states_alive, 0);
}

// ThrowingWindow does not set owned_by_window, so a null creation parameter leaves the procedure
// with no object to use, and creation has to fail. OwnedState accepts the same null.
TEST(WindowBase, AWindowWithoutItsObjectIsNotCreated) {
    const RegisteredClass window_class(L"TalvorNoObjectTest", ThrowingWindow::window_proc);
    EXPECT_EQ(window_class.create(nullptr), nullptr);
}

TEST(MessageBarrier, FailingFallbackAnswersZero) {
    // The first callable stands for the handler and the second for its fallback. Both throw, so
    // the barrier has neither result to return and must still come back with 0 instead of letting
    // the second exception out.
    const LRESULT result =
        win32::message_barrier([]() -> LRESULT { throw 1; }, []() -> LRESULT { throw 2; });
    EXPECT_EQ(result, 0);
}

} // namespace
