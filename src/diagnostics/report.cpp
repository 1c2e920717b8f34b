/*
 * Turns machine facts into the report's wording by fixed rules, without querying the system.
 * build_report does not work out the grade, limit or lag text itself: its caller passes them in,
 * as grade_cpu and forecast_sync give them. build_tip puts the same limit into a sentence.
 */
#include "diagnostics/report.h"

#include <array>

#include "diagnostics/utf8.h"

namespace diagnostics {

std::string grade_cpu(std::string_view cpu_name) {
    // A plain substring test on purpose: any "13" in the name counts.
    return cpu_name.find("13") != std::string_view::npos ? "Excellent (13th Gen)" : "Standard";
}

// Zero speakers fall into the first case too. From three on the limit stays at 3, and only the lag
// text changes.
SyncForecast forecast_sync(std::size_t speaker_count) {
    if (speaker_count <= 2) {
        return {2, "Near Zero (Studio Quality)"};
    }
    if (speaker_count == 3) {
        return {3, "Minor (Bluetooth Jitter possible)"};
    }
    return {3, "High (Hardware Bandwidth Choke)"};
}

std::string build_report(const MachineFacts& facts, std::string_view cpu_score, int max_safe,
                         std::string_view potential_lag) {
    const std::string device_name =
        utf8_prefix(facts.default_spk_name, device_name_shown_length) + "...";
    // The array's size is fixed, so a new line needs a larger count. A heading that starts with a
    // newline gets a blank line above it.
    const std::array<std::string, 11> elements = {
        "--- SYSTEM IDENTITY ---",
        "OS: " + facts.os_info,
        "CPU: " + facts.cpu_name,
        "Performance Grade: " + std::string(cpu_score),
        "\n--- AUDIO CAPABILITY ---",
        "Primary Device: " + device_name,
        std::string("Loopback Driver: ") + (facts.loopback ? "FOUND \u2705" : "MISSING \u274C"),
        "Connected Speakers: " + std::to_string(facts.speaker_count),
        "\n--- SYNC STRESS FORECAST ---",
        "Safe Device Limit: Up to " + std::to_string(max_safe) + " devices",
        "Estimated Sync Lag: " + std::string(potential_lag),
    };

    std::string report;
    for (const std::string& element : elements) {
        // The separator goes before every element but the first, so the report has no trailing
        // newline.
        if (!report.empty()) {
            report += '\n';
        }
        report += element;
    }
    return report;
}

std::string build_tip(int max_safe) {
    return "Pro Tip: Use " + std::to_string(max_safe) +
           " speakers for best sync. Beyond that, use AUX/Wired.";
}

} // namespace diagnostics
