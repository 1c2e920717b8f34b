#include "diagnostics/processor_name.h"

#include "diagnostics/probe_error.h"
#include "diagnostics/utf8.h"

namespace diagnostics {

std::string processor_name_from_output(std::string_view output) {
    // Showing replacement characters would pass off a garbled name as the real one.
    if (!is_valid_utf8(output)) {
        throw ProbeError("The processor query printed text that is not valid UTF-8.");
    }
    const std::string_view name = trim_white_space(output);
    // Text that stops at a NUL would cut the name short wherever it is shown.
    if (name.find('\0') != std::string_view::npos) {
        throw ProbeError("The processor query printed a NUL character, which no processor name "
                         "holds.");
    }
    return std::string(name);
}

} // namespace diagnostics
