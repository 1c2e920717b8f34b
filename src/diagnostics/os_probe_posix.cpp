/*
 * Joins the system name and release that uname gives, or returns "Unknown " when uname fails.
 */
#include "diagnostics/probes.h"

#include <sys/utsname.h>

#include "diagnostics/os_version.h"

namespace diagnostics {

std::string get_exact_os() {
    utsname names{};
    if (uname(&names) != 0) {
        return describe_system("Unknown", "");
    }
    return describe_system(names.sysname, names.release);
}

} // namespace diagnostics
