#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "diagnostics/machine_facts.h"

namespace diagnostics {

// Texts that end a run.
inline constexpr std::string_view success_status = "\u2705 DIAGNOSTIC COMPLETE";
inline constexpr std::string_view failure_status = "\u274C SCAN FAILED";
inline constexpr std::string_view error_prefix = "Error during analysis: ";

// How many code points of the default device's name the report shows.
inline constexpr std::size_t device_name_shown_length = 35;

struct SyncForecast {
    int max_safe = 0;
    std::string potential_lag;
};

std::string grade_cpu(std::string_view cpu_name);
SyncForecast forecast_sync(std::size_t speaker_count);
std::string build_report(const MachineFacts& facts, std::string_view cpu_score, int max_safe,
                         std::string_view potential_lag);
std::string build_tip(int max_safe);

} // namespace diagnostics
