/*
 * Words the operating system's name for the platform probes, from plain values and without any
 * system call.
 */
#include "diagnostics/os_version.h"

namespace diagnostics {

namespace {
constexpr std::uint32_t first_windows_11_build = 22000;
}

std::string describe_windows_version(std::uint32_t major_version, std::uint32_t build_number) {
    // The leading space belongs to this part, so both returns can append it directly: 10 and 19045
    // give "Windows 10 (Build 19045)".
    const std::string build = " (Build " + std::to_string(build_number) + ")";
    // Windows 11 still reports major version 10; only the build tells them apart.
    if (major_version == 10 && build_number >= first_windows_11_build) {
        return "Windows 11" + build;
    }
    return "Windows " + std::to_string(major_version) + build;
}

std::string describe_system(std::string_view name, std::string_view release) {
    std::string text(name);
    text += ' ';
    text += release;
    return text;
}

} // namespace diagnostics
