/*
 * Names the running Windows from the version record that ntdll fills in, and turns to the registry
 * when that record cannot be had. Both helpers report failure as a value, an empty optional or a
 * placeholder release, so get_exact_os needs no error branch of its own.
 */
#include "diagnostics/probes.h"

#include <windows.h>

#include <optional>

#include "diagnostics/os_version.h"
#include "win32/run_time_functions.h"
#include "win32/wide_text.h"

namespace diagnostics {

using win32::to_utf8;

namespace {

struct VersionRecord {
    std::uint32_t major_version;
    std::uint32_t build_number;
};

// RtlGetVersion tells the truth whatever the manifest says, unlike GetVersionEx.
std::optional<VersionRecord> read_version_record() {
    const auto rtl_get_version = win32::ntdll().rtl_get_version;
    if (rtl_get_version == nullptr) {
        return std::nullopt;
    }
    OSVERSIONINFOW info{};
    // The size has to be set before the call, as it tells RtlGetVersion which structure it was
    // given.
    info.dwOSVersionInfoSize = sizeof info;
    if (rtl_get_version(&info) != 0) {
        return std::nullopt;
    }
    return VersionRecord{info.dwMajorVersion, info.dwBuildNumber};
}

// advapi32 is loaded only for this fallback, which a run on Windows 10 or 11 never takes.
std::string registry_release() {
    const auto reg_get_value = win32::advapi32().reg_get_value;
    wchar_t value[64] = {};
    // Counted in bytes, not characters: 64 two-byte characters make 128.
    DWORD size = sizeof value;
    if (reg_get_value == nullptr ||
        reg_get_value(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                      L"CurrentVersion", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return "(release unknown)";
    }
    return to_utf8(value);
}

} // namespace

std::string get_exact_os() {
    if (const std::optional<VersionRecord> record = read_version_record()) {
        return describe_windows_version(record->major_version, record->build_number);
    }
    return describe_system("Windows", registry_release());
}

} // namespace diagnostics
