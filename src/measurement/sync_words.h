#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// How the measurement's texts (the table, the verdict, the window) write figures, times and
// lists of names, and the sentences that more than one of them say.

namespace diagnostics {

// Milliseconds to a tenth: "75.4".
std::string milliseconds(double value);

// A time to the whole second under a minute, to the whole minute under an hour: "40 s",
// "12 min", "over an hour".
std::string duration(double seconds);

// "A", "A and B", "A, B and C".
std::string listed_names(const std::vector<std::string>& names);

// A confidence to two places: "0.87".
std::string confidence_figure(double value);

// A device's name in double quotes for a sentence, cut and escaped as the table shows it.
std::string quoted_name(std::string_view name);

// A moment as UTC in ISO 8601, to the second: "2026-12-18T07:45:12Z".
std::string utc_timestamp(std::chrono::system_clock::time_point at);

// Where every speaker's rounds were held up or lost, and where none could be measured at all.
inline constexpr const char* sounds_held_up_hint =
    "The PC held the sounds up or lost part of the recording, so no speaker has a figure. Close "
    "other programs (games, video calls, downloads) and measure again.";
inline constexpr const char* nobody_measured_hint =
    "No speaker could be measured: each row says why.";

} // namespace diagnostics
