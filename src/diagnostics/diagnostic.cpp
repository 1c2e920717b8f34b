#include "diagnostics/diagnostic.h"

#include <utility>

#include "diagnostics/probes.h"
#include "diagnostics/report.h"

namespace diagnostics {

DiagnosticOutcome run_diagnostic(std::string os_info, const std::atomic<bool>* cancel) {
    DiagnosticOutcome outcome;
    // Braced initialisers run in order: the audio survey first, so a failing survey is the one
    // reported even if the processor query fails too.
    outcome.facts = MachineFacts{survey_audio(), std::move(os_info),
                                 get_cpu_name(processor_query_time_limit, cancel)};
    outcome.cpu_score = grade_cpu(outcome.facts.cpu_name);
    outcome.forecast = forecast_sync(outcome.facts.speaker_count);
    outcome.report = build_report(outcome.facts, outcome.cpu_score, outcome.forecast.max_safe,
                                  outcome.forecast.potential_lag);
    outcome.tip = build_tip(outcome.forecast.max_safe);
    return outcome;
}

} // namespace diagnostics
