// Plays the external processor command for the tests, from a powershell.cmd fixture:
//   fixture_helper print HEX     writes the bytes spelt by HEX to standard output
//   fixture_helper hang PIDFILE  writes its process ID to PIDFILE, then never ends

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
        if (FILE* file = std::fopen(argv[2], "w")) {
            std::fprintf(file, "%lu", GetCurrentProcessId());
            std::fclose(file);
        }
        Sleep(INFINITE);
    }
    return 2;
}
