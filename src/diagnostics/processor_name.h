#pragma once

#include <string>
#include <string_view>

namespace diagnostics {

// The command line whose output names the processor; the command shell parses it.
inline constexpr std::string_view processor_query =
    "powershell (Get-CimInstance Win32_Processor).Name";

// The processor name from the query's raw standard output: strict UTF-8, white space trimmed at
// both ends only. Throws ProbeError for output that is not valid UTF-8 and for a name that holds
// a NUL character.
std::string processor_name_from_output(std::string_view output);

} // namespace diagnostics
