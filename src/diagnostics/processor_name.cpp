#include "diagnostics/processor_name.h"

#include "diagnostics/probe_error.h"
#include "diagnostics/utf8.h"

namespace diagnostics {

std::string processor_name_from_output(std::string_view output) {
    // Showing replacement characters would pass off a garbled name as the real one.
    if (!is_valid_utf8(output)) {
        throw ProbeError("The processor query printed text that is not valid UTF-8.");
    }
    return std::string(trim_white_space(output));
}

} // namespace diagnostics
