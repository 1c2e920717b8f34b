#include "diagnostics/processor_name.h"

#include "diagnostics/probe_error.h"
#include "diagnostics/utf8.h"

namespace diagnostics {

std::string processor_name_from_output(std::string_view output) {
    // Showing replacement characters would pass off a garbled name as the real one.
    if (!is_valid_utf8(output)) {
        throw ProbeError("The processor query printed text that is not valid UTF-8.");
    }
    // A byte-order mark is an encoding signature (PowerShell writes one when a profile asks for
    // UTF-8 output), not part of the name.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (output.starts_with(byte_order_mark)) {
        output.remove_prefix(byte_order_mark.size());
    }
    const std::string_view name = trim_white_space(output);
    // Text that stops at a NUL would cut the name short wherever it is shown.
    if (name.find('\0') != std::string_view::npos) {
        throw ProbeError("The processor query printed a NUL character, which no processor name "
                         "holds.");
    }
    return std::string(name);
}

std::string describe_query_exit_status(std::uint32_t exit_status) {
    std::string description = "The processor query (\"" + std::string(processor_query) +
                              "\") failed with exit status " + std::to_string(exit_status);
    if (exit_status == command_not_found_status) {
        description += ": the command interpreter found no command named powershell, so Windows "
                       "PowerShell is missing or not on the PATH";
    }
    return description + ".";
}

} // namespace diagnostics
