/*
 * Turns figures, moments and names into the text fragments that the measurement's output shares.
 * Each function works from its arguments alone: numbers are formatted into a fixed stack buffer
 * that snprintf cannot overrun, and names are shortened by the table's own table_cell.
 */
#include "measurement/sync_words.h"

#include <cmath>
#include <cstdio>

#include "diagnostics/terminal_text.h"
#include "measurement/sync_table.h"

namespace diagnostics {

std::string milliseconds(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string duration(double seconds) {
    if (seconds >= 3600) {
        return "over an hour";
    }
    // The casts drop the fraction rather than round: 59.9 gives "59 s", 119 gives "1 min" and 3599
    // gives "59 min".
    return seconds < 60 ? std::to_string(static_cast<long>(seconds)) + " s"
                        : std::to_string(static_cast<long>(seconds / 60)) + " min";
}

std::string listed_names(const std::vector<std::string>& names) {
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With three names the separators are none, ", " and " and ". The first test wins for a
        // single name, and an empty list gives an empty text.
        listed += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return listed;
}

std::string confidence_figure(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string quoted_name(std::string_view name) {
    std::string text(1, '"'); // built in place: GCC 12 sees overlap in "\"" + std::string
    text += table_cell(name, sync_name_columns);
    text += '"';
    return text;
}

std::string utc_timestamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // floor goes to the earlier day even before 1970, so the remainder is never negative.
    const sys_days day = floor<days>(at);
    const year_month_day date(day);
    const hh_mm_ss time(floor<seconds>(at - day));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

} // namespace diagnostics
