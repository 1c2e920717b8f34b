#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the console companion's command line asks for. Without arguments it runs the diagnostic
// and prints the report; the options it knows are the usual ones of a command-line tool and two
// that add to the report.

enum class ReportCommand {
    run,         // the diagnostic, with the options below
    help,        // --help, -h or /?: the usage on standard output
    version,     // --version: the program's name and version
    usage_error, // anything else: the usage on standard error, exit status 2
};

struct ReportRequest {
    ReportCommand command = ReportCommand::run;
    bool devices = false;                  // --devices: every audio endpoint in detail as well
    bool json = false;                     // --json: one JSON object instead of the text
    bool measure_sync = false;             // --measure-sync: when each speaker is heard, measured
    std::vector<std::string> speakers;     // --speakers "A,B": the outputs to measure
    std::string speakers_argument;         // that argument whole, which may itself name a device
    std::optional<std::string> microphone; // --microphone NAME: the capture device to listen with
    std::string problem; // for a usage error where one argument is at fault: what is wrong
};

// --help and --version stand alone; --devices, --json and --measure-sync may come together, each
// once; --speakers and --microphone take the next argument and go with --measure-sync only.
// The names of --speakers are separated by commas; a name in double quotes may hold commas.
ReportRequest parse_report_arguments(std::span<const std::string_view> arguments);

inline constexpr std::string_view report_usage =
    "Usage: talvor-report [--devices] [--json]\n"
    "                     [--measure-sync [--speakers \"A,B\"] [--microphone NAME]]\n"
    "       talvor-report --help | --version\n"
    "\n"
    "Runs the Talvor Pro Diagnostic and prints its report and tip, as the window shows them.\n"
    "Without a report it prints \"Error during analysis: \" and why, on standard error.\n"
    "\n"
    "  --devices       also list every active output and capture device in detail: form factor,\n"
    "                  connection, mix format, device period and whether loopback opens\n"
    "  --json          print one JSON object (ASCII, with \\u escapes) instead of the text, on\n"
    "                  standard output\n"
    "  --measure-sync  measure when each speaker is heard: plays short test sounds at a modest\n"
    "                  level on every active output at once (about 7 s), and listens with the\n"
    "                  default microphone; prints each speaker's offset from the earliest, the\n"
    "                  delay to add so that all are heard together, and its clock drift\n"
    "  --speakers LIST only these outputs, by name, separated by commas; put a name that\n"
    "                  holds a comma in double quotes: --speakers '\"Left, Right\",Kitchen'\n"
    "  --microphone NAME  listen with this capture device instead\n"
    "  -h, --help, /?  show this help\n"
    "  --version       show the program's version\n"
    "\n"
    "Exit status: 0 with a report (and every measured speaker heard), 1 when the analysis\n"
    "failed, a speaker was not heard or the output could not be written, 2 for a wrong\n"
    "argument or a name that no active device has.\n";
