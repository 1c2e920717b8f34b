// The baseline of the console program's start-up: the least a console program that prints a
// usage text does, built with the same toolchain and flags.

#include <windows.h>

int main() {
    static const char usage[] = "Usage: minimal_console\n"
                                "\n"
                                "Prints this text and ends, as a console program's --help does.\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), usage, sizeof usage - 1, &written, nullptr);
    return 0;
}
