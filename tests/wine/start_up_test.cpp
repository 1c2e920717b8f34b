// Start-up that fails once the main window exists: the message must stay up for the user.

#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <string>

#include "start_up.h"
#include "talvor_checker.h"

namespace {

// Refuses the results box, as a system short of resources would refuse a control.
LRESULT CALLBACK refuse_rich_edit(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_CREATEWND) {
        const wchar_t* name = reinterpret_cast<CBT_CREATEWNDW*>(lparam)->lpcs->lpszClass;
        if (!IS_INTRESOURCE(name) &&
            CompareStringOrdinal(name, -1, MSFTEDIT_CLASS, -1, TRUE) == CSTR_EQUAL) {
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

struct Seen {
    std::wstring message; // the message box's text, read while it waits
    bool window_built = false;
};
Seen seen;

// A quarter of a second in, from inside the message box's own loop: read it, then close it.
void CALLBACK look_and_close(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            wchar_t class_name[64] = {};
            GetClassNameW(window, class_name, 64);
            if (std::wstring(class_name) == L"#32770") {
                wchar_t text[512] = {};
                GetDlgItemTextW(window, 0xFFFF, text, 512); // a message box's text
                seen.message = text;
                PostMessageW(window, WM_COMMAND, IDOK, 0);
            } else if (std::wstring(class_name) == TalvorProChecker::class_name) {
                seen.window_built = true;
                PostMessageW(window, WM_CLOSE, 0, 0);
            }
            return TRUE;
        },
        0);
}

TEST(StartUp, FailureAfterTheWindowExistsShowsAMessageThatWaits) {
    const HHOOK hook = SetWindowsHookExW(WH_CBT, refuse_rich_edit, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    SetTimer(nullptr, 0, 250, look_and_close);
    const int exit_code = run_talvor_checker(GetModuleHandleW(nullptr), SW_SHOWNOACTIVATE);
    UnhookWindowsHookEx(hook);

    EXPECT_FALSE(seen.window_built) << "the results box was not refused";
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(seen.message.rfind(L"Cannot create the results box", 0), 0u)
        << "the message box closed before it could be read; it said \""
        << std::string(seen.message.begin(), seen.message.end()) << "\"";
}

} // namespace
