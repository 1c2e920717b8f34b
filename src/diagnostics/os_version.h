#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace diagnostics {

// The text for a Windows version record; builds from 22000 on of version 10 are Windows 11.
std::string describe_windows_version(std::uint32_t major_version, std::uint32_t build_number);

// The fallback text where no Windows version record can be had: name, one space, release.
std::string describe_system(std::string_view name, std::string_view release);

} // namespace diagnostics
