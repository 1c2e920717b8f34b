#include "measurement/sync_measurement.h"
#include "measurement/sync_duration.h"
#include "measurement/sync_verdict.h"
#include "measurement/sync_words.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "diagnostics/name_matching.h"
#include "measurement/sync_schedule.h"
#include "diagnostics/terminal_text.h"
#include "diagnostics/utf8.h"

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
    return seconds < 60 ? std::to_string(static_cast<long>(seconds)) + " s"
                        : std::to_string(static_cast<long>(seconds / 60)) + " min";
}

std::string listed_names(const std::vector<std::string>& names) {
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        listed += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return listed;
}

namespace {

std::string confidence(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string ppm(double value) {
    if (std::abs(value) < 0.5) {
        return "0";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+.0f", value);
    return buffer;
}

std::string whole_seconds(double seconds) {
    return std::to_string(static_cast<long>(std::lround(seconds)));
}

int volume_percent(double level) {
    return static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * 100.0));
}

// Below this on the volume slider, a speaker not heard may simply be too quiet.
constexpr int low_volume_percent = 50;

// Why a speaker was not heard, where Windows' own volume for it tells, and what to check.
// Where no speaker was heard at all, the microphone or the room is the likelier reason, said
// once for all (sync_hint): the row only says so.
std::string not_heard_reason(const SyncMeasurement& measurement,
                             const SpeakerMeasurement& speaker) {
    const std::string not_heard =
        "not heard within " + whole_seconds(hearing_range_seconds) + " s of its sound";
    if (speaker.volume) {
        if (speaker.volume->muted) {
            return not_heard + "; it is muted in Windows: unmute it (the volume mixer, or "
                               "Settings > System > Sound) and measure again";
        }
        const int percent = volume_percent(speaker.volume->level);
        if (percent < low_volume_percent) {
            return not_heard + "; its volume in Windows is " + std::to_string(percent) +
                   " %: turn it up and measure again";
        }
    }
    if (!sync_hint(measurement).empty()) {
        return not_heard + ", as no speaker was";
    }
    return not_heard + "; check that it is on, unmuted and turned up (or it is over " +
           whole_seconds(hearing_range_seconds) + " s late)";
}

// Why a speaker's sound was held up or lost: the microphone that stopped recording, or another
// speaker that failed while it played, before the PC's load.
std::string disturbed_reason(const SyncMeasurement& measurement) {
    const std::string held_up = "its sound was held up or lost";
    if (measurement.recording_stopped) {
        return held_up + ": the microphone's recording stopped part-way (unplugged, asleep, or "
                         "held up by the PC); check it and measure again";
    }
    const auto failed = std::ranges::find_if(
        measurement.speakers, [](const auto& speaker) { return !speaker.error.empty(); });
    if (failed != measurement.speakers.end()) {
        return held_up + " while " + quoted_name(failed->speaker.name) +
               " could not play; measure again";
    }
    return held_up + "; measure again with other programs closed";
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
         return confidence(speaker.timing.confidence);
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

bool silenced(const DeviceVolume& volume) {
    return volume.muted || volume_percent(volume.level) == 0;
}

SpeakerStatus speaker_status(const SpeakerMeasurement& speaker) {
    if (!speaker.error.empty()) {
        return SpeakerStatus::failed;
    }
    if (speaker.disturbed) {
        return SpeakerStatus::disturbed;
    }
    if (speaker.unsure()) {
        return SpeakerStatus::unsure;
    }
    return speaker.timing.heard ? SpeakerStatus::measured : SpeakerStatus::not_heard;
}

namespace {

// A status as the table shows it in a word, and as the JSON names it.
struct StatusNames {
    std::string_view word;
    std::string_view key;
};

StatusNames names_of(SpeakerStatus status) {
    switch (status) {
    case SpeakerStatus::measured:
        return {"yes", "measured"};
    case SpeakerStatus::not_heard:
        return {"no", "not_heard"};
    case SpeakerStatus::unsure:
        return {"unsure", "unsure"};
    case SpeakerStatus::disturbed:
        return {"disturbed", "disturbed"};
    case SpeakerStatus::failed:
        return {"error", "failed"};
    }
    return {"error", "failed"};
}

} // namespace

std::string_view status_word(SpeakerStatus status) {
    return names_of(status).word;
}

std::string_view status_key(SpeakerStatus status) {
    return names_of(status).key;
}

std::optional<std::string> speaker_reason(const SyncMeasurement& measurement,
                                          const SpeakerMeasurement& speaker) {
    switch (speaker_status(speaker)) {
    case SpeakerStatus::measured:
        return std::nullopt;
    case SpeakerStatus::not_heard:
        return not_heard_reason(measurement, speaker);
    case SpeakerStatus::unsure:
        return "confidence " + confidence(speaker.timing.confidence) +
               ", too low for a figure; measure again, nearer to it or in a quieter room";
    case SpeakerStatus::disturbed:
        return disturbed_reason(measurement);
    case SpeakerStatus::failed:
        return speaker.error;
    }
    return speaker.error;
}

std::optional<std::string> drift_reason(const SpeakerMeasurement& speaker) {
    if (!speaker.heard() || speaker.drift_ppm) {
        return std::nullopt;
    }
    if (speaker.clock_ppm) {
        return "no other speaker's clock was measured to tell it against";
    }
    switch (speaker.clock_unknown) {
    case SpeakerMeasurement::ClockUnknown::held_up:
        return "its drift sounds were held up between them";
    case SpeakerMeasurement::ClockUnknown::implausible:
        return "its drift sounds told a clock more than " +
               std::to_string(static_cast<int>(plausible_clock_ppm)) +
               " ppm off, which no sound card has";
    case SpeakerMeasurement::ClockUnknown::sounds_disturbed:
        break;
    }
    return "fewer than three of its drift sounds were heard whole";
}

std::optional<std::vector<AudioEndpointName>>
endpoints_named(const std::vector<AudioEndpointName>& endpoints,
                const std::vector<std::string>& names) {
    std::vector<AudioEndpointName> chosen;
    if (names.empty()) {
        std::ranges::copy_if(
            endpoints, std::back_inserter(chosen),
            [](const AudioEndpointName& endpoint) { return !endpoint.hands_free; });
        return chosen;
    }
    for (const std::string& name : names) {
        // The name as typed where a device has it exactly, else without regard to case.
        const bool exact = std::ranges::any_of(
            endpoints, [&](const AudioEndpointName& endpoint) { return endpoint.name == name; });
        bool found = false;
        for (const AudioEndpointName& endpoint : endpoints) {
            if (exact ? endpoint.name != name : !same_name_ignoring_case(endpoint.name, name)) {
                continue;
            }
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

std::string hands_free_left_out(const std::vector<AudioEndpointName>& outputs) {
    std::vector<std::string> names;
    for (const AudioEndpointName& output : outputs) {
        if (output.hands_free) {
            names.push_back(quoted_name(output.name));
        }
    }
    if (names.empty()) {
        return {};
    }
    const std::string listed = listed_names(names);
    if (names.size() == 1) {
        return "Left out " + listed +
               ": a Bluetooth headset's hands-free output, which would switch the headset to a "
               "call's sound while it plays. Name it with --speakers to measure it all the "
               "same.\n";
    }
    return "Left out " + listed +
           ": Bluetooth headsets' hands-free outputs, which would switch each headset to a call's "
           "sound while they play. Name one with --speakers to measure it all the same.\n";
}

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

std::string sync_hint(const SyncMeasurement& measurement) {
    const auto& speakers = measurement.speakers;
    if (measurement.recording_stopped &&
        std::ranges::none_of(speakers, &SpeakerMeasurement::heard)) {
        return "No speaker was measured: the microphone " +
               quoted_name(measurement.microphone.name) +
               " stopped recording part-way (unplugged, put to sleep, or held up by the PC). "
               "Check it and measure again.";
    }
    // Some speaker's sound was looked for undisturbed: heard or not, its status is certain.
    const bool measured = std::ranges::any_of(speakers, [](const SpeakerMeasurement& speaker) {
        const SpeakerStatus status = speaker_status(speaker);
        return status == SpeakerStatus::measured || status == SpeakerStatus::not_heard;
    });
    // A speaker heard, even one whose figure is unsure or disturbed, clears the microphone.
    const bool any_heard = std::ranges::any_of(speakers, [](const SpeakerMeasurement& speaker) {
        return speaker.error.empty() && speaker.timing.heard;
    });
    if (!measured || any_heard) {
        return {};
    }
    if (const std::optional<DeviceVolume>& volume = measurement.microphone_volume;
        volume && silenced(*volume)) {
        return "No speaker was heard: the microphone " + quoted_name(measurement.microphone.name) +
               (volume->muted ? " is muted in Windows. Unmute it"
                              : " has its volume at 0 in Windows. Turn it up") +
               " (Settings > System > Sound, Input) and measure again.";
    }
    if (measurement.recorded_silence) {
        return "No speaker was heard: the microphone " + quoted_name(measurement.microphone.name) +
               " recorded only silence, as one that is muted or blocked does. Check its mute "
               "switch or key, and that Windows lets desktop apps use it (Windows 11: Settings > "
               "Privacy & security > Microphone; Windows 10: Settings > Privacy > Microphone), "
               "then measure again.";
    }
    const bool noisy =
        measurement.room_level_dbfs && *measurement.room_level_dbfs >= too_noisy_dbfs;
    return noisy ? too_noisy_hint : nothing_heard_hint;
}

std::string quoted_name(std::string_view name) {
    std::string text(1, '"'); // built in place: GCC 12 sees overlap in "\"" + std::string
    text += table_cell(name, sync_name_columns);
    text += '"';
    return text;
}

namespace {

// A Latin letter without its accent, as names are spelt with or without them.
char32_t without_accent(char32_t letter) {
    static constexpr struct {
        std::u32string_view accented;
        char32_t plain;
    } letters[] = {
        {U"\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5", U'a'},
        {U"\u00E7", U'c'},
        {U"\u00E8\u00E9\u00EA\u00EB", U'e'},
        {U"\u00EC\u00ED\u00EE\u00EF\u0131", U'i'},
        {U"\u00F1", U'n'},
        {U"\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8\u0151", U'o'},
        {U"\u00F9\u00FA\u00FB\u00FC\u0171", U'u'},
        {U"\u015F", U's'},
    };
    for (const auto& [accented, plain] : letters) {
        if (accented.find(letter) != std::u32string_view::npos) {
            return plain;
        }
    }
    return letter;
}

// A name's words, in lower case and without accents: split at white space and ASCII
// punctuation, so that "Stereo-Mix" and "Stereo Mix" have the same words.
std::vector<std::u32string> name_words(std::string_view name) {
    std::vector<std::u32string> words(1);
    for (const char32_t code_point : folded_case(name)) {
        const bool separator = is_unicode_white_space(code_point) ||
                               (code_point < 0x80 && std::ispunct(static_cast<int>(code_point)));
        if (separator) {
            if (!words.back().empty()) {
                words.emplace_back();
            }
        } else {
            words.back() += without_accent(code_point);
        }
    }
    if (words.back().empty()) {
        words.pop_back();
    }
    return words;
}

// Whether some run of the name's words, written together, is `key`'s words written together:
// "Stereomix" and "Stereo Mix" are the same name, "Remix Stereo Mic" is no "Mix Stereo".
bool has_words(const std::vector<std::u32string>& words, std::string_view key) {
    std::u32string wanted;
    for (const std::u32string& word : name_words(key)) {
        wanted += word;
    }
    for (std::size_t first = 0; first < words.size(); ++first) {
        std::u32string joined;
        for (std::size_t last = first; last < words.size() && joined.size() < wanted.size();
             ++last) {
            joined += words[last];
            if (joined == wanted) {
                return true;
            }
        }
    }
    return false;
}

// The names that sound cards and virtual cables give a capture of what the PC plays, as their
// drivers spell them in the languages Windows ships in.
constexpr std::string_view loopback_names[] = {
    "Stereo Mix",        // English, German, Dutch, Swedish, Czech ("Stereomix", "Stereo-Mix")
    "Stereomiks",        // Norwegian, Danish
    "Mixage stéréo",     // French
    "Mezcla estéreo",    // Spanish
    "Mix stereo",        // Italian, Romanian
    "Mixagem estéreo",   // Portuguese (Brazil)
    "Mistura estéreo",   // Portuguese
    "Miks stereo",       // Polish
    "Stereo keverés",    // Hungarian
    "Stereo karışımı",   // Turkish
    "Стерео микшер",     // Russian, Bulgarian
    "Стереомікшер",      // Ukrainian
    "ステレオ ミキサー", // Japanese
    "立体声混音",        // Chinese (simplified)
    "立體聲混音",        // Chinese (traditional)
    "스테레오 믹스",     // Korean
    "What U Hear",       // Creative
    "Wave Out Mix",
    "Loopback", // virtual cables
};

} // namespace

std::optional<std::string> microphone_refusal(const std::string& name, bool bluetooth) {
    if (bluetooth) {
        return quoted_name(name) +
               " is a Bluetooth headset's microphone: opening it switches the headset to its "
               "hands-free mode, which changes what it plays and records.";
    }
    const std::vector<std::u32string> words = name_words(name);
    for (const std::string_view loopback : loopback_names) {
        if (has_words(words, loopback)) {
            return quoted_name(name) +
                   " records what the PC plays, not the room: it would hear only the default "
                   "output, and no speaker through the air.";
        }
    }
    return std::nullopt;
}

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

std::string utc_timestamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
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

std::string sync_announcement(std::size_t speakers, const std::string& microphone) {
    return "Playing short test sounds on " + std::to_string(speakers) +
           (speakers == 1 ? " speaker" : " speakers at once") + " for about " +
           std::to_string(expected_measurement_seconds(speakers)) + " s, and listening with \"" +
           escape_terminal_controls(microphone, LineFeeds::escape) + "\". Press Ctrl+C to stop.\n";
}

} // namespace diagnostics
