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

    const std::string cpu_score = grade_cpu(facts.cpu_name);
    const SyncForecast forecast = forecast_sync(facts.speaker_count);
    return {build_report(facts, cpu_score, forecast.max_safe, forecast.potential_lag),
            build_tip(forecast.max_safe)};
}

} // namespace diagnostics
