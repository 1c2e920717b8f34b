#pragma once

#include <atomic>
#include <string>

#include "diagnostics/machine_facts.h"
#include "diagnostics/report.h"

namespace diagnostics {

// What a successful run shows, the report and the tip line under it, and the values behind them.
struct DiagnosticOutcome {
    std::string report;
    std::string tip;
    MachineFacts facts;
    std::string cpu_score;
    SyncForecast forecast;
};

// Surveys the audio devices, queries the processor and composes the report and tip for a machine
// whose operating system is `os_info`. Passes the probes' failures on (each a std::exception);
// callers hold the one handler that turns them into the error line. Where `cancel` is given,
// setting it ends the processor query within moments (get_cpu_name).
DiagnosticOutcome run_diagnostic(std::string os_info, const std::atomic<bool>* cancel = nullptr);

} // namespace diagnostics
