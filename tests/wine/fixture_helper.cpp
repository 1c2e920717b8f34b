// Plays the external processor command for the tests, from a powershell.cmd fixture:
//   fixture_helper print HEX     writes the bytes spelt by HEX to standard output
//   fixture_helper hang PIDFILE  writes its process ID to PIDFILE, then never ends
//   fixture_helper flood PIDFILE writes its process ID to PIDFILE, then output until it is ended
//   fixture_helper load DLL      loads DLL by its bare name, as careless programs do
//   fixture_helper click         waits for the program's window, clicks its button, prints the
//                                status line the run ends with and closes the window

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    if (argc == 2 && std::strcmp(argv[1], "click") == 0) {
        HWND window = nullptr;
        for (int i = 0; i < 200 && window == nullptr; ++i) {
            window = FindWindowW(L"TalvorProChecker", nullptr);
            Sleep(100);
        }
        if (window == nullptr) {
            return 3;
        }
        // The button's click returns once the run has ended.
        SendMessageW(GetDlgItem(window, 1006), BM_CLICK, 0, 0);
        wchar_t status[128] = {};
        GetWindowTextW(GetDlgItem(GetDlgItem(window, 1002), 1003), status, 128);
        PostMessageW(window, WM_CLOSE, 0, 0);
        char utf8[512] = {};
        WideCharToMultiByte(CP_UTF8, 0, status, -1, utf8, sizeof utf8, nullptr, nullptr);
        return write_all(std::string(utf8) + "\n") ? 0 : 1;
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
