/*
 * Turns the outcome of a speaker timing measurement into the text a user reads: a table with one
 * row per speaker, a drift summary, a hint when nothing was heard, and the announcement made
 * beforehand. Around that sit the checks on what to measure with, which pick endpoints by name and
 * refuse unsuitable microphones, and a level calculation for recorded samples. The functions keep
 * no state between calls and hand back text or values instead of printing. Device names pass
 * through the terminal escaping helpers before they enter any text, since a control character in
 * one could upset the terminal.
 */
#include "diagnostics/sync_measurement.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "diagnostics/sync_schedule.h"
#include "diagnostics/terminal_text.h"

namespace diagnostics {

namespace {

std::string milliseconds(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string confidence(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Signed and rounded to a whole number, so 12.4 gives "+12". Values under half a unit are caught
// first, because the format would turn -0.3 into "-0".
std::string ppm(double value) {
    if (std::abs(value) < 0.5) {
        return "0";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+.0f", value);
    return buffer;
}

} // namespace

std::string unsure_reason(const SpeakerMeasurement& speaker) {
    return "confidence " + confidence(speaker.timing.confidence) +
           ", too low for a figure; measure again";
}

// An empty list of names selects every endpoint. Otherwise the result follows the order of the
// names, not of the endpoints, and a name shared by several endpoints brings in all of them. Names
// must match exactly, case included, and a single unknown one makes the whole result nullopt
// rather than a partial list.
std::optional<std::vector<AudioEndpointName>>
endpoints_named(const std::vector<AudioEndpointName>& endpoints,
                const std::vector<std::string>& names) {
    if (names.empty()) {
        return endpoints;
    }
    std::vector<AudioEndpointName> chosen;
    for (const std::string& name : names) {
        bool found = false;
        for (const AudioEndpointName& endpoint : endpoints) {
            if (endpoint.name != name) {
                continue;
            }
            // Set before the duplicate check, so that a repeated name counts as found even though
            // it adds nothing.
            found = true;
            // A device named twice is still measured once.
            if (std::ranges::none_of(chosen, [&](const AudioEndpointName& taken) {
                    return taken.id == endpoint.id;
                })) {
                chosen.push_back(endpoint);
            }
        }
        if (!found) {
            return std::nullopt;
        }
    }
    return chosen;
}

std::string sync_table(const SyncMeasurement& measurement) {
    std::vector<std::vector<std::string>> rows = {
        {"Speaker", "Heard", "Offset ms", "Spread ms", "Confidence", "Add ms", "Drift ppm"}};
    // A speaker that was heard may still lack an offset or a delay to add; a dash keeps its later
    // cells in their columns.
    const auto shown = [](const std::optional<double>& value) {
        return value ? milliseconds(*value) : std::string("-");
    };
    for (const SpeakerMeasurement& speaker : measurement.speakers) {
        const std::string name = table_cell(speaker.speaker.name, sync_name_columns);
        // The first state that applies decides the row, so the order of these checks matters: an
        // error hides everything else, and the figures appear only once all doubts are ruled out.
        // The rows that stop early put their reason in the last cell, which aligned_columns
        // neither pads nor counts towards the column width.
        if (!speaker.error.empty()) {
            // Escaping turns a line feed in the error into visible text, so the message stays on
            // its own row.
            rows.push_back({name, "error", table_cell(speaker.error, 200)});
            continue;
        }
        if (speaker.disturbed) {
            rows.push_back({name, "disturbed", "measure again"});
            continue;
        }
        if (speaker.unsure()) {
            rows.push_back({name, "unsure", unsure_reason(speaker)});
            continue;
        }
        if (!speaker.timing.heard) {
            rows.push_back({name, "no", not_heard_reason});
            continue;
        }
        rows.push_back({name, "yes", shown(speaker.offset_ms),
                        milliseconds(speaker.timing.spread_ms),
                        confidence(speaker.timing.confidence), shown(speaker.add_ms),
                        speaker.drift_ppm ? ppm(*speaker.drift_ppm) : "-"});
    }
    std::string text = aligned_columns(rows);
    const std::optional<double>& apart = measurement.spread_ms;
    // Without a figure: a speaker disturbed or unsure was heard, only not measured.
    const bool in_doubt = std::ranges::any_of(measurement.speakers, [](const auto& speaker) {
        return speaker.disturbed || speaker.unsure();
    });
    text += "\nEarliest to latest speaker: " +
            (apart      ? milliseconds(*apart) + " ms"
             : in_doubt ? std::string("none, no speaker was measured")
                        : std::string("none, no speaker was heard")) +
            "\n";
    return text + drift_summary(measurement);
}

std::string drift_summary(const SyncMeasurement& measurement) {
    const auto clocks = std::ranges::count_if(
        measurement.speakers, [](const auto& speaker) { return speaker.drift_ppm.has_value(); });
    // Drift matters only between clocks, so at least two speakers need a figure. With fewer the
    // summary is empty, and sync_table ends at the line before it.
    if (clocks < 2) {
        return {};
    }
    const std::optional<double>& after = measurement.ten_ms_apart_after_s;
    if (!after || *after >= 3600) {
        return "Clock drift: within 10 ms for over an hour once aligned, so a delay set once "
               "holds.\n";
    }
    // The cast drops the fraction, so the advised interval is never longer than the computed one:
    // 59.9 gives "59 s" and 150 gives "2 min". Minutes stop at 59, as an hour or more has returned
    // above.
    const std::string time = *after < 60 ? std::to_string(static_cast<long>(*after)) + " s"
                                         : std::to_string(static_cast<long>(*after / 60)) + " min";
    return "Clock drift: 10 ms apart after " + time +
           " once aligned. Use a player that corrects clock drift (resamples), or align them "
           "again within every " +
           time + ".\n";
}

std::string_view sync_hint(const SyncMeasurement& measurement) {
    const auto& speakers = measurement.speakers;
    // One speaker with a dependable result is enough. If all of them failed, were disturbed or are
    // unsure, silence proves nothing about the room or the volume, and no hint is given.
    const bool measured = std::ranges::any_of(speakers, [](const SpeakerMeasurement& speaker) {
        return speaker.error.empty() && !speaker.disturbed && !speaker.unsure();
    });
    if (!measured || std::ranges::any_of(speakers, &SpeakerMeasurement::heard)) {
        return {};
    }
    // A missing room level counts as not noisy, while a level exactly at the limit counts as
    // noisy.
    const bool noisy =
        measurement.room_level_dbfs && *measurement.room_level_dbfs >= too_noisy_dbfs;
    return noisy ? too_noisy_hint : nothing_heard_hint;
}

// The name is escaped and shortened before the quotes go on, so the closing quote survives even
// when the name is cut.
std::string quoted_name(std::string_view name) {
    std::string text(1, '"'); // built in place: GCC 12 sees overlap in "\"" + std::string
    text += table_cell(name, sync_name_columns);
    text += '"';
    return text;
}

// Returns the reason for refusing the microphone, or nullopt when neither its enumerator nor its
// name speaks against it.
std::optional<std::string> microphone_refusal(const std::string& name,
                                              const std::optional<std::string>& enumerator) {
    const auto upper = [](std::string text) {
        for (char& c : text) {
            // Passing a negative char to toupper is undefined, and bytes of a UTF-8 name can be
            // negative, hence the cast to unsigned char.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return text;
    };
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test: "bthenum" matches, "USB_BTH" does not.
    if (upper(enumerator.value_or("")).rfind("BTH", 0) == 0) {
        return quoted_name(name) +
               " is a Bluetooth headset's microphone: opening it switches the headset to its "
               "hands-free mode, which changes what it plays and records. Name another "
               "microphone with --microphone.";
    }
    // The names that sound cards and virtual cables give a capture of what the PC plays.
    const std::string upper_name = upper(name);
    for (const char* loopback : {"STEREO MIX", "WHAT U HEAR", "WAVE OUT MIX", "LOOPBACK"}) {
        // Found anywhere in the name, since devices often add their own words: "Stereo Mix (USB
        // Audio)" is refused too.
        if (upper_name.find(loopback) != std::string::npos) {
            return quoted_name(name) +
                   " records what the PC plays, not the room: it would hear only the default "
                   "output, and no speaker through the air. Name a microphone with --microphone.";
        }
    }
    return std::nullopt;
}

// Ten times the logarithm of the mean square, which equals twenty times that of the RMS value:
// samples all at 0.1 have a mean square of 0.01 and give -20. Pure digital silence gives minus
// infinity, not nullopt, which is kept for an empty span where the mean would divide by zero.
std::optional<double> level_dbfs(std::span<const float> samples) {
    if (samples.empty()) {
        return std::nullopt;
    }
    double sum = 0;
    for (const float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return 10.0 * std::log10(sum / static_cast<double>(samples.size()));
}

std::string sync_announcement(std::size_t speakers, const std::string& microphone) {
    char seconds[16];
    // Rounded up before formatting, so that the announced time does not fall short of the
    // schedule: 12.2 seconds is shown as 13.
    std::snprintf(seconds, sizeof seconds, "%.0f",
                  std::ceil(schedule_seconds(sync_schedule(0, sync_rounds))));
    return "Playing short test sounds on " + std::to_string(speakers) +
           (speakers == 1 ? " speaker" : " speakers at once") + ", " + std::to_string(sync_rounds) +
           " rounds (about " + seconds + " s), and listening with \"" +
           escape_terminal_controls(microphone, LineFeeds::escape) + "\". Press Ctrl+C to stop.\n";
}

} // namespace diagnostics
