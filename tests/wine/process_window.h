#pragma once

#include <windows.h>

#include <cwchar>

namespace test_support {

// A visible top-level window of the process, of the given class where one is named; null while
// it has none. For the test helper and the benchmark that start a program and wait for its window.
inline HWND visible_window_of(DWORD process_id, const wchar_t* class_name = nullptr) {
    struct Search {
        DWORD process_id;
        const wchar_t* class_name;
        HWND found;
    } search{process_id, class_name, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& wanted = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != wanted.process_id || !IsWindowVisible(window)) {
                return TRUE;
            }
            wchar_t name[64] = {};
            if (wanted.class_name != nullptr && (GetClassNameW(window, name, 64) == 0 ||
                                                 std::wcscmp(name, wanted.class_name) != 0)) {
                return TRUE;
            }
            wanted.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace test_support
