// Prints the operating-system description; the test prefix gives each copy of this program
// its own Windows version.

#include <cstdio>

#include "diagnostics/probes.h"

int main() {
    std::printf("%s\n", diagnostics::get_exact_os().c_str());
    return 0;
}
