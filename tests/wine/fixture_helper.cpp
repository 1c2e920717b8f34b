// Plays the external processor command for the tests, from a powershell.cmd fixture:
//   fixture_helper print HEX     writes the bytes spelt by HEX to standard output
//   fixture_helper hang PIDFILE  writes its process ID to PIDFILE, then never ends
//   fixture_helper flood PIDFILE writes its process ID to PIDFILE, then output until it is ended
//   fixture_helper load DLL      loads DLL by its bare name, as careless programs do
//   fixture_helper click EXE     starts EXE, clicks the button of its window once the window
//                                shows, prints the status line the run ends with, closes the
//                                window and ends with the program's exit status
//   fixture_helper press SECONDS  clicks the button of the window that shows with the mouse,
//                                where the window has put it, waits for the run's outcome,
//                                moves the pointer off the window and prints the status line
//   fixture_helper hold-lock KIND PIDFILE
//                                takes the name of the measurements' shared lock first, writes
//                                its process ID to PIDFILE and holds the name until PIDFILE is
//                                deleted (or 60 s have passed). KIND: "denied", a
//                                mutex that no one else may open (as another user's measurement
//                                is); "event", an object of another kind
//   fixture_helper client-area [sync]
//                                prints where the window's client area lies in the window, in
//                                pixels: WIDTHxHEIGHT+LEFT+TOP (ImageMagick's geometry); the
//                                checker's window, or with "sync" the speaker sync window

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/checker/resource_ids.h"
#include "mouse_click.h"
#include "process_window.h"

namespace {

void write_pid(const char* file_name) {
    if (FILE* file = std::fopen(file_name, "w")) {
        std::fprintf(file, "%lu", GetCurrentProcessId());
        std::fclose(file);
    }
}

bool write_all(const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(),
                     static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
}

HWND status_label(HWND window) {
    return GetDlgItem(GetDlgItem(window, IDC_MAIN_FRAME), IDC_STATUS_TEXT);
}

std::wstring window_text(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

std::string utf8(const std::wstring& text) {
    char bytes[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}

// Waits until `done()` holds, at most until `deadline` (GetTickCount64's milliseconds).
template <typename Done> bool wait_until(ULONGLONG deadline, Done&& done) {
    while (!done()) {
        if (GetTickCount64() > deadline) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

int press(int seconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    HWND window = nullptr;
    HWND button = nullptr;
    if (!wait_until(deadline, [&] {
            window = FindWindowW(L"TalvorProChecker", nullptr);
            button = window != nullptr ? GetDlgItem(window, IDC_RUN_BTN) : nullptr;
            return button != nullptr && IsWindowVisible(window) && IsWindowEnabled(button);
        })) {
        std::fprintf(stderr, "no window with its button showed within %d s\n", seconds);
        return 3;
    }
    const std::wstring before = window_text(status_label(window));
    RECT place{};
    GetWindowRect(button, &place);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    test_support::mouse_click_at({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
    if (!wait_until(deadline, [&] {
            return window_text(status_label(window)) != before && IsWindowEnabled(button);
        })) {
        std::fprintf(stderr,
                     "the click at the button's centre (%ld, %ld) gave no outcome within "
                     "%d s; the status still says \"%s\"\n",
                     (place.left + place.right) / 2, (place.top + place.bottom) / 2, seconds,
                     utf8(window_text(status_label(window))).c_str());
        return 3;
    }
    // Off the window, so that the button shows without its hover; the window hears the pointer
    // leave through the display server, a moment later.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    Sleep(300);
    return write_all(utf8(window_text(status_label(window))) + "\n") ? 0 : 1;
}

// The client area within the window, so that a screenshot can leave out the frame that Wine
// draws without a window manager (its caption buttons show as letters).
int client_area(const wchar_t* class_name) {
    // In physical pixels, as the screenshot counts them.
    using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    if (const auto set_context = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")))) {
        set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
    HWND window = FindWindowW(class_name, nullptr);
    RECT frame{};
    RECT client{};
    POINT origin{};
    if (window == nullptr || !GetWindowRect(window, &frame) || !GetClientRect(window, &client) ||
        !ClientToScreen(window, &origin)) {
        std::fprintf(stderr, "no window of the program to measure\n");
        return 3;
    }
    char geometry[64];
    std::snprintf(geometry, sizeof geometry, "%ldx%ld+%ld+%ld\n", client.right, client.bottom,
                  origin.x - frame.left, origin.y - frame.top);
    return write_all(geometry) ? 0 : 1;
}

int click(const char* exe) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    std::string command = std::string("\"") + exe + "\"";
    if (!CreateProcessA(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", exe, GetLastError());
        return 3;
    }
    CloseHandle(started.hThread);
    HWND window = nullptr;
    for (int i = 0; i < 2000 && window == nullptr; ++i) {
        if (WaitForSingleObject(started.hProcess, 10) == WAIT_OBJECT_0) {
            break;
        }
        // Its own window, once it shows: the window exists before its button does, and windows of
        // other programs of the test run cannot be taken for it.
        window = test_support::visible_window_of(started.dwProcessId, L"TalvorProChecker");
    }
    if (window == nullptr) {
        std::fprintf(stderr, "%s showed no window\n", exe);
        TerminateProcess(started.hProcess, 3);
        CloseHandle(started.hProcess);
        return 3;
    }
    // The button's click returns once the run has ended; a run that never ends fails the test.
    DWORD_PTR ignored = 0;
    if (SendMessageTimeoutW(GetDlgItem(window, IDC_RUN_BTN), BM_CLICK, 0, 0, SMTO_NORMAL, 60000,
                            &ignored) == 0) {
        std::fprintf(stderr, "the run of %s did not end within 60 s\n", exe);
        TerminateProcess(started.hProcess, 3);
        CloseHandle(started.hProcess);
        return 3;
    }
    wchar_t status[128] = {};
    GetWindowTextW(status_label(window), status, 128);
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD exit_status = 3;
    if (WaitForSingleObject(started.hProcess, 10000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(started.hProcess, &exit_status)) {
        std::fprintf(stderr, "%s did not end after its window was closed\n", exe);
        TerminateProcess(started.hProcess, 3);
    }
    CloseHandle(started.hProcess);
    return write_all(utf8(status) + "\n") ? static_cast<int>(exit_status) : 1;
}

int hold_lock(const char* kind, const char* pid_file) {
    constexpr const wchar_t* name = L"Global\\TalvorProDiagnostic.SyncMeasurement";
    HANDLE held = nullptr;
    if (std::strcmp(kind, "denied") == 0) {
        // A DACL without entries: no access for anyone but through the handle made here.
        SECURITY_DESCRIPTOR descriptor{};
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        ACL acl{};
        InitializeAcl(&acl, sizeof acl, ACL_REVISION);
        SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
        held = CreateMutexW(&attributes, TRUE, name);
    } else if (std::strcmp(kind, "event") == 0) {
        held = CreateEventW(nullptr, TRUE, FALSE, name);
    }
    if (held == nullptr) {
        return 1;
    }
    write_pid(pid_file);
    for (int waited = 0; waited < 60000 && GetFileAttributesA(pid_file) != INVALID_FILE_ATTRIBUTES;
         waited += 50) {
        Sleep(50);
    }
    CloseHandle(held);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "print") == 0) {
        std::string bytes;
        for (const char* hex = argv[2]; hex[0] != '\0' && hex[1] != '\0'; hex += 2) {
            const char pair[3] = {hex[0], hex[1], '\0'};
            bytes += static_cast<char>(std::strtoul(pair, nullptr, 16));
        }
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                  &written, nullptr);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "hang") == 0) {
        write_pid(argv[2]);
        Sleep(INFINITE);
    }
    if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
        return LoadLibraryA(argv[2]) != nullptr ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "press") == 0) {
        return press(std::atoi(argv[2]));
    }
    if (argc == 4 && std::strcmp(argv[1], "hold-lock") == 0) {
        return hold_lock(argv[2], argv[3]);
    }
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "client-area") == 0) {
        const bool sync = argc == 3 && std::strcmp(argv[2], "sync") == 0;
        return client_area(sync ? L"TalvorSpeakerSync" : L"TalvorProChecker");
    }
    if (argc == 3 && std::strcmp(argv[1], "click") == 0) {
        return click(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "flood") == 0) {
        write_pid(argv[2]);
        const std::string block(4096, 'x');
        while (write_all(block)) {
        }
        return 1;
    }
    return 2;
}
