/*
 * Turns the command line into a ReportRequest in two passes: the first looks only for a request
 * for help, the second reads the options from left to right and stops at the first mistake. Rules
 * that join several options are checked after the second pass, so the order of the options does
 * not matter to them. A mistake comes back as a request whose command is usage_error, not as an
 * exception. The usage text at the end is written by hand and has to be kept in step with the
 * parser.
 */
#include "report_arguments.h"

#include "diagnostics/name_matching.h"
#include "measurement/sync_measurement.h"
#include "measurement/sync_table.h"
#include "measurement/sync_words.h"

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// "A, B" as {"A", "B"}: spaces around each name dropped; "\"Left, Right\",B" as {"Left, Right",
// "B"}. Sets `problem` and gives nothing where a name is empty or a quote is not closed.
std::vector<std::string> split_names(std::string_view list, std::string& problem) {
    std::vector<std::string> names;
    for (;;) {
        std::string_view rest = trimmed(list);
        std::string name;
        std::size_t end = 0; // where the item ends in `rest`: at its comma or the end
        // Only a quote at the start of an item opens a quoted name; one further in, as in 19" TV,
        // is an ordinary character.
        if (!rest.empty() && rest.front() == '"') {
            const std::size_t close = rest.find('"', 1);
            if (close == std::string_view::npos) {
                problem = "--speakers has a quote that is not closed.";
                return {};
            }
            // Spaces inside the quotes are kept, unlike those around a plain name.
            name = std::string(rest.substr(1, close - 1));
            end = rest.find(',', close);
            // Only spaces may stand between the closing quote and the comma. For "Left, Right",B
            // the quote closes at 12 and the comma is at 13, so nothing lies between. Without a
            // comma, end is npos and substr cuts the huge count to the rest of the text.
            if (!trimmed(rest.substr(close + 1, end - (close + 1))).empty()) {
                problem = "--speakers has text after a quoted name; separate names with commas.";
                return {};
            }
        } else {
            end = rest.find(',');
            name = std::string(trimmed(rest.substr(0, end)));
        }
        // Catches "A,,B", an empty pair of quotes and also "A,": after the last comma the loop
        // runs once more on an empty rest.
        if (name.empty()) {
            problem = "--speakers has an empty name; separate names with single commas.";
            return {};
        }
        names.push_back(std::move(name));
        if (end == std::string_view::npos) {
            return names;
        }
        list = rest.substr(end + 1);
    }
}

// Starts from a fresh request, so options read before the mistake are not carried along.
ReportRequest usage_error(std::string problem) {
    ReportRequest request;
    request.command = ReportCommand::usage_error;
    request.problem = std::move(problem);
    return request;
}

bool asks_for_help(std::string_view argument) {
    return argument == "--help" || argument == "-h" || argument == "/?";
}

} // namespace

// A name listed twice appears twice in the result.
std::vector<std::string> ReportRequest::speaker_names() const {
    std::vector<std::string> names;
    for (const SpeakerList& list : speakers) {
        names.insert(names.end(), list.names.begin(), list.names.end());
    }
    return names;
}

ReportRequest parse_report_arguments(std::span<const std::string_view> arguments) {
    ReportRequest request;
    // Help wins wherever it is asked for, though not where it is the value of an option.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Steps over the option's value, so "--speakers --help" does not ask for help. Where the
        // value is missing, the index passes the end and the second pass reports it. As this pass
        // runs first, help also wins over mistakes: "--bogus --help" gives the help.
        if (arguments[i] == "--speakers" || arguments[i] == "--microphone") {
            ++i;
        } else if (asks_for_help(arguments[i])) {
            request.command = ReportCommand::help;
            return request;
        }
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--version") {
            // Counts the whole command line, so an option before --version is refused as well as
            // one after it.
            if (arguments.size() != 1) {
                return usage_error("--version stands alone.");
            }
            request.command = ReportCommand::version;
            return request;
        }
        if (argument == "--speakers" || argument == "--microphone") {
            // Only a missing or empty value is refused here. One that starts with a dash is taken
            // as a name, so "--microphone --json" names a device "--json" and does not switch JSON
            // on.
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                return usage_error(std::string(argument) +
                                   (argument == "--microphone"
                                        ? " needs the name of a capture device after it."
                                        : " needs speaker names after it, separated by commas."));
            }
            // Moves the index onto the value, so that the loop does not read it as an option next.
            const std::string_view value = arguments[++i];
            if (argument == "--microphone") {
                if (request.microphone) {
                    return usage_error("--microphone is given twice; listen with one.");
                }
                request.microphone = std::string(value);
                continue;
            }
            std::string problem;
            std::vector<std::string> names = split_names(value, problem);
            // An empty result stands for failure: split_names returns without a problem only after
            // storing at least one name.
            if (names.empty()) {
                return usage_error(problem);
            }
            request.speakers.push_back({std::string(value), std::move(names)});
            continue;
        }
        // The pointer serves three ends: null means an unknown argument, a flag already true means
        // a repeated one, and otherwise it is where the option is recorded.
        bool* const flag = argument == "--devices"        ? &request.devices
                           : argument == "--json"         ? &request.json
                           : argument == "--measure-sync" ? &request.measure_sync
                                                          : nullptr;
        // A new option has to be added to the list below as well, or a slip in its name gets no
        // suggestion.
        if (flag == nullptr) {
            // A slip in an option's name gets the option it was most likely meant to be.
            static const std::vector<std::string> options = {
                "--devices",    "--json",    "--measure-sync", "--speakers",
                "--microphone", "--version", "--help"};
            std::string suggestion;
            // A word without a dash, such as "devices", is reported without a suggestion.
            if (argument.starts_with("-")) {
                if (const std::vector<std::string> near =
                        diagnostics::nearest_names(argument, options, 1);
                    !near.empty()) {
                    suggestion = " Did you mean " + near.front() + "?";
                }
            }
            return usage_error("unknown argument " + diagnostics::quoted_name(argument) + "." +
                               suggestion);
        }
        if (*flag) {
            return usage_error(std::string(argument) + " is given twice.");
        }
        *flag = true;
    }
    // Checked after the loop so that "--speakers A --measure-sync" is accepted in either order.
    // Where both options are given without --measure-sync, the message names --speakers.
    if (!request.measure_sync && (!request.speakers.empty() || request.microphone)) {
        return usage_error(std::string(request.speakers.empty() ? "--microphone" : "--speakers") +
                           " goes with --measure-sync.");
    }
    return request;
}

std::string report_usage() {
    // The duration comes from the measurement's own constant, so the help follows when that
    // changes.
    const std::string seconds = std::to_string(diagnostics::stated_measurement_seconds);
    return "Usage: talvor-report [--devices] [--json]\n"
           "                     [--measure-sync [--speakers \"A,B\"] [--microphone NAME]]\n"
           "       talvor-report --help | --version\n"
           "\n"
           "Runs the Talvor Pro Diagnostic and prints its report and tip, as the window shows "
           "them.\n"
           "Without a report it prints \"Error during analysis: \" and why, on standard error.\n"
           "\n"
           "  --devices       also list every active output and capture device in detail: form\n"
           "                  factor, connection, mix format, device period and whether loopback\n"
           "                  opens\n"
           "  --json          print one JSON object (ASCII, with \\u escapes) instead of the text\n"
           "  --measure-sync  measure when each speaker is heard: plays short test sounds at a\n"
           "                  modest level on every active output at once (about " +
           seconds +
           " s, longer\n"
           "                  where sounds are played again) and listens with the default\n"
           "                  microphone; prints each speaker's offset from the earliest, the\n"
           "                  delay to add so that all are heard together, and its clock drift\n"
           "  --speakers LIST only these outputs: names separated by commas, in any case; a\n"
           "                  name that holds a comma goes in a --speakers of its own\n"
           "  --microphone NAME  listen with this capture device instead\n"
           "  -h, --help, /?  show this help\n"
           "  --version       show the program's version\n"
           "\n"
           "Examples, the same in cmd.exe and PowerShell (there, .\\talvor-report in its folder):\n"
           "  talvor-report --devices\n"
           "  talvor-report --measure-sync\n"
           "  talvor-report --measure-sync --speakers \"Desk Speakers,Kitchen\"\n"
           "  talvor-report --measure-sync --speakers \"Left, Right\" --speakers Kitchen\n"
           "  talvor-report --measure-sync --microphone \"USB Microphone\" --json\n"
           "\n"
           "Exit status:\n"
           "  0  the report, and with --measure-sync a figure for every speaker\n"
           "  1  the analysis failed; with --measure-sync, a speaker not heard, unsure (its\n"
           "     sound stood out too little), disturbed (its sound was held up or lost) or not\n"
           "     played (an error), or no measurement at all (no microphone, stopped, another\n"
           "     one running); or the output could not be written\n"
           "  2  a wrong argument, or a name that no active device has\n";
}
