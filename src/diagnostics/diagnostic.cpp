#include "diagnostics/diagnostic.h"

#include <utility>

#include "diagnostics/probes.h"
#include "diagnostics/report.h"

namespace diagnostics {

DiagnosticOutcome run_diagnostic(std::string os_info) {
    // Audio first: a failing survey is the one reported even if the processor query fails too.
    AudioSurvey audio = survey_audio();

    MachineFacts facts;
    facts.os_info = std::move(os_info);
    facts.default_spk_name = std::move(audio.default_spk_name);
    facts.loopback = audio.loopback;
    facts.speaker_count = audio.speaker_count;
    facts.cpu_name = get_cpu_name();

    DiagnosticOutcome outcome;
    outcome.cpu_score = grade_cpu(facts.cpu_name);
    SyncForecast forecast = forecast_sync(facts.speaker_count);
    outcome.report =
        build_report(facts, outcome.cpu_score, forecast.max_safe, forecast.potential_lag);
    outcome.tip = build_tip(forecast.max_safe);
    outcome.max_safe = forecast.max_safe;
    outcome.potential_lag = std::move(forecast.potential_lag);
    outcome.facts = std::move(facts);
    return outcome;
}

} // namespace diagnostics
