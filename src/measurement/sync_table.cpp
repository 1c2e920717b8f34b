#include "measurement/sync_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "diagnostics/terminal_text.h"
#include "measurement/sync_duration.h"
#include "measurement/sync_reasons.h"
#include "measurement/sync_verdict.h"
#include "measurement/sync_words.h"

namespace diagnostics {

namespace {

std::string ppm(double value) {
    if (std::abs(value) < 0.5) {
        return "0";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+.0f", value);
    return buffer;
}

// From one time to a later one: "21 to 22 s", "50 s to 1 min", "3 min to over an hour".
std::string time_range(double from_seconds, double to_seconds) {
    const std::string from = duration(from_seconds);
    const std::string to = duration(to_seconds);
    if (from == to) {
        return from;
    }
    // Where the later one is told in the same unit, the unit is said once.
    if (to_seconds < (from_seconds < 60 ? 60 : 3600)) {
        return from.substr(0, from.find(' ')) + " to " + to;
    }
    return from + " to " + to;
}

std::string shown(const std::optional<double>& value) {
    return value ? milliseconds(*value) : std::string("-");
}

// The table's columns after the speaker's name and status, for a speaker measured; a speaker
// without a figure has its reason there instead.
struct FigureColumn {
    const char* header;
    std::string (*cell)(const SpeakerMeasurement&);
};
constexpr FigureColumn figure_columns[] = {
    {"Offset ms",
     [](const SpeakerMeasurement& speaker) {
         return shown(speaker.offset_ms);
     }},
    {"Spread ms",
     [](const SpeakerMeasurement& speaker) {
         return milliseconds(speaker.timing.spread_ms);
     }},
    {"Confidence",
     [](const SpeakerMeasurement& speaker) {
         return confidence_figure(speaker.timing.confidence);
     }},
    {"Add ms",
     [](const SpeakerMeasurement& speaker) {
         return shown(speaker.add_ms);
     }},
    {"Drift ppm",
     [](const SpeakerMeasurement& speaker) {
         return speaker.drift_ppm ? ppm(*speaker.drift_ppm) : std::string("-");
     }},
};

} // namespace

std::string measured_alone_line(const SyncMeasurement& measurement) {
    std::string named;
    for (const SpeakerMeasurement& speaker : measurement.speakers) {
        if (speaker.measured_alone) {
            named += (named.empty() ? "" : ", ") + quoted_name(speaker.speaker.name) +
                     (speaker.heard() ? " (measured so)"
                      : speaker_status(speaker) == SpeakerStatus::not_heard
                          ? " (not heard then either)"
                          : " (" + std::string(status_word(speaker_status(speaker))) + ")");
        }
    }
    if (named.empty()) {
        return {};
    }
    return "Played again on its own, not heard while all played at once (the others' sounds "
           "may drown out a far or quiet speaker): " +
           named + ".\n";
}

std::string sync_table(const SyncMeasurement& measurement) {
    std::vector<std::vector<std::string>> rows = {{"Speaker", "Heard"}};
    for (const FigureColumn& column : figure_columns) {
        rows.front().push_back(column.header);
    }
    std::string left_out; // the speakers without a figure, and in a word why
    // Speakers heard within 10 ms of each other need no delay: the column offers none to set.
    const bool in_sync = heard_as_one(measurement);
    for (const SpeakerMeasurement& speaker : measurement.speakers) {
        const SpeakerStatus status = speaker_status(speaker);
        std::string name = table_cell(speaker.speaker.name, sync_name_columns);
        if (status == SpeakerStatus::measured) {
            rows.push_back({std::move(name), std::string(status_word(status))});
            for (const FigureColumn& column : figure_columns) {
                const bool no_delay = in_sync && std::string_view(column.header) == "Add ms";
                rows.back().push_back(no_delay ? std::string("-") : column.cell(speaker));
            }
            continue;
        }
        left_out += (left_out.empty() ? "" : ", ") + quoted_name(speaker.speaker.name) + " (" +
                    std::string(status == SpeakerStatus::not_heard ? "not heard"
                                : status == SpeakerStatus::failed  ? "could not play"
                                                                   : status_word(status)) +
                    ")";
        rows.push_back({std::move(name), std::string(status_word(status)),
                        table_cell(*speaker_reason(measurement, speaker), 200)});
    }
    // What it comes to first, under the rows; the details after it.
    std::string text = aligned_columns(rows) + "\n" + sync_verdict(measurement);
    const std::optional<double>& apart = measurement.spread_ms;
    // Without a figure: a speaker disturbed or unsure was heard, only not measured.
    const bool in_doubt = std::ranges::any_of(measurement.speakers, [](const auto& speaker) {
        const SpeakerStatus status = speaker_status(speaker);
        return status == SpeakerStatus::disturbed || status == SpeakerStatus::unsure;
    });
    text += "\nEarliest to latest speaker: " +
            (apart      ? milliseconds(*apart) + " ms"
             : in_doubt ? std::string("none, no speaker was measured")
                        : std::string("none, no speaker was heard")) +
            "\n";
    if (apart && !left_out.empty()) {
        text += "Without a figure: " + left_out +
                ". The offsets and the delays to add leave them out.\n";
    }
    text += measured_alone_line(measurement);
    text += drift_summary(measurement);
    return text;
}

std::string drift_summary(const SyncMeasurement& measurement) {
    std::vector<const SpeakerMeasurement*> clocks;  // measured, with a drift figure
    std::vector<const SpeakerMeasurement*> unknown; // measured, without one
    for (const SpeakerMeasurement& speaker : measurement.speakers) {
        if (speaker.heard()) {
            (speaker.drift_ppm ? clocks : unknown).push_back(&speaker);
        }
    }
    if (clocks.size() + unknown.size() < 2) {
        return {};
    }
    // Whose drift is not known, and why: no time is promised for them.
    std::string names_unknown;
    std::vector<std::string> reasons;
    for (const SpeakerMeasurement* speaker : unknown) {
        names_unknown += (names_unknown.empty() ? "" : ", ") + quoted_name(speaker->speaker.name);
        const std::string reason = drift_reason(*speaker).value_or("");
        if (std::ranges::find(reasons, reason) == reasons.end()) {
            reasons.push_back(reason);
        }
    }
    std::string why;
    for (const std::string& reason : reasons) {
        why += (why.empty() ? "" : "; ") + reason;
    }
    const std::string not_measured =
        unknown.empty() ? std::string()
                        : " The drift of " + names_unknown + " was not measured (" + why +
                              "), so how long " + (unknown.size() == 1 ? "it keeps" : "they keep") +
                              " with the others is not known.";
    const std::string speakers =
        unknown.empty() ? "the speakers" : "the speakers whose drift was measured";
    if (clocks.size() < 2) {
        return "Clock drift: not measured (the sounds it is told from were disturbed); measure "
               "again to know how long a delay set once holds.\n";
    }
    std::vector<double> drifts;
    for (const SpeakerMeasurement* speaker : clocks) {
        drifts.push_back(*speaker->drift_ppm);
    }
    std::ranges::sort(drifts);
    // Each figure may be off by up to drift_uncertainty_ppm: the speakers may part as soon as
    // the fastest and the slowest clock apart by that much more allow (plan_sync's
    // ten_ms_apart_at_least_s), and as late as that much less allows.
    const double apart_ppm = drifts.back() - drifts.front();
    const double soonest_seconds = measurement.ten_ms_apart_at_least_s.value_or(0);
    const std::string soonest = duration(soonest_seconds);
    if (apart_ppm <= drift_uncertainty_ppm) {
        return "Clock drift: none beyond what the measurement can tell (" +
               std::to_string(static_cast<int>(drift_uncertainty_ppm)) + " ppm), so once aligned " +
               speakers + " stay within 10 ms for " + soonest +
               " at least; measure again then to know whether a delay set once holds longer." +
               not_measured + "\n";
    }
    const double latest_seconds = ten_ms_apart_seconds(apart_ppm - drift_uncertainty_ppm);
    // The speaker that drifts most is the one farthest from the middle of all; of two, the one
    // that is not the speaker the drifts are told against. It is told against the speaker
    // nearest that middle: the clock the others keep to.
    const double middle = (drifts[(drifts.size() - 1) / 2] + drifts[drifts.size() / 2]) / 2;
    const auto from_middle = [&](const SpeakerMeasurement* speaker) {
        return std::abs(*speaker->drift_ppm - middle);
    };
    const SpeakerMeasurement* most = *std::ranges::max_element(
        clocks, [&](const SpeakerMeasurement* a, const SpeakerMeasurement* b) {
            return from_middle(a) != from_middle(b)
                       ? from_middle(a) < from_middle(b)
                       : std::abs(*a->drift_ppm) < std::abs(*b->drift_ppm);
        });
    std::erase(clocks, most);
    const SpeakerMeasurement* steady = *std::ranges::min_element(
        clocks, [&](const SpeakerMeasurement* a, const SpeakerMeasurement* b) {
            return from_middle(a) != from_middle(b) ? from_middle(a) < from_middle(b)
                                                    : *a->offset_ms < *b->offset_ms;
        });
    const double drift = *most->drift_ppm - *steady->drift_ppm;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f", std::abs(drift));
    return "Clock drift: " + quoted_name(most->speaker.name) + " drifts most, its clock " + rate +
           " ppm " + (drift > 0 ? "fast" : "slow") + " against " +
           quoted_name(steady->speaker.name) + ". Once aligned, " + speakers +
           " are 10 ms apart (heard as an echo) after " +
           time_range(soonest_seconds, latest_seconds) +
           ", so a delay set once holds only that long. To keep them together, play through a "
           "player that corrects clock drift (it resamples each speaker to one clock)." +
           not_measured + "\n";
}

std::string sync_announcement(std::size_t speakers, const std::string& microphone) {
    return "Playing short test sounds on " + std::to_string(speakers) +
           (speakers == 1 ? " speaker" : " speakers at once") + " for about " +
           std::to_string(expected_measurement_seconds(speakers)) + " s, and listening with \"" +
           escape_terminal_controls(microphone, LineFeeds::escape) + "\". Press Ctrl+C to stop.\n";
}

} // namespace diagnostics
