// Plays the external processor command for the tests, from a powershell.cmd fixture:
//   fixture_helper print HEX     writes the bytes spelt by HEX to standard output
//   fixture_helper hang PIDFILE  writes its process ID to PIDFILE, then never ends
//   fixture_helper flood PIDFILE writes its process ID to PIDFILE, then output until it is ended
//   fixture_helper load DLL      loads DLL by its bare name, as careless programs do
//   fixture_helper click EXE     starts EXE, clicks the button of its window once the window
//                                shows, prints the status line the run ends with, closes the
//                                window and ends with the program's exit status

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    if (SendMessageTimeoutW(GetDlgItem(window, 1006), BM_CLICK, 0, 0, SMTO_NORMAL, 60000,
                            &ignored) == 0) {
        std::fprintf(stderr, "the run of %s did not end within 60 s\n", exe);
        TerminateProcess(started.hProcess, 3);
        CloseHandle(started.hProcess);
        return 3;
    }
    wchar_t status[128] = {};
    GetWindowTextW(GetDlgItem(GetDlgItem(window, 1002), 1003), status, 128);
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD exit_status = 3;
    if (WaitForSingleObject(started.hProcess, 10000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(started.hProcess, &exit_status)) {
        std::fprintf(stderr, "%s did not end after its window was closed\n", exe);
        TerminateProcess(started.hProcess, 3);
    }
    CloseHandle(started.hProcess);
    char utf8[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, status, -1, utf8, sizeof utf8, nullptr, nullptr);
    return write_all(std::string(utf8) + "\n") ? static_cast<int>(exit_status) : 1;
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
