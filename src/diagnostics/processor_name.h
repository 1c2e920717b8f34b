#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace diagnostics {

// The command line whose output names the processor; the command shell parses it.
inline constexpr std::string_view processor_query =
    "powershell (Get-CimInstance Win32_Processor).Name";

// The processor name from the query's raw standard output: strict UTF-8, a leading byte-order
// mark dropped, white space trimmed at both ends only. Throws ProbeError for output that is not
// valid UTF-8 and for a name that holds a NUL character.
std::string processor_name_from_output(std::string_view output);

// The exit status with which cmd.exe says that it knows no such command.
inline constexpr std::uint32_t command_not_found_status = 9009;

// The description of a query that ended with a non-zero exit status, naming the cause where the
// status tells it.
std::string describe_query_exit_status(std::uint32_t exit_status);

} // namespace diagnostics
