#pragma once

#include <string>

namespace diagnostics {

// What a successful run shows: the report and the tip line under it.
struct DiagnosticOutcome {
    std::string report;
    std::string tip;
};

// Surveys the audio devices, queries the processor and composes the report and tip for a machine
// whose operating system is `os_info`. Throws ProbeError (or another std::exception) on failure;
// callers hold the one handler that turns it into the error line.
DiagnosticOutcome run_diagnostic(std::string os_info);

} // namespace diagnostics
