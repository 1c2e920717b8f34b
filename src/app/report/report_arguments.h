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
    help,        // --help, -h or /? anywhere: the usage on standard output
    version,     // --version: the program's name and version
    usage_error, // anything else: what is wrong on standard error, exit status 2
};

// One --speakers argument: the text as given, which may itself name a device whose name holds
// commas, and the names it lists.
struct SpeakerList {
    std::string whole;
    std::vector<std::string> names;
};

struct ReportRequest {
    ReportCommand command = ReportCommand::run;
    bool devices = false;                  // --devices: every audio endpoint in detail as well
    bool json = false;                     // --json: one JSON object instead of the text
    bool measure_sync = false;             // --measure-sync: when each speaker is heard, measured
    std::vector<SpeakerList> speakers;     // each --speakers "A,B": the outputs to measure
    std::optional<std::string> microphone; // --microphone NAME: the capture device to listen with
    std::string problem; // for a usage error: which argument is wrong and how, in one sentence

    // Every name that the --speakers arguments list, in order.
    std::vector<std::string> speaker_names() const;
};

// --help anywhere asks for the help; --version stands alone; --devices, --json and
// --measure-sync may come together, each once; --speakers and --microphone take the next
// argument and go with --measure-sync only. --speakers may be given more than once, and its
// names are separated by commas; a name in double quotes may hold commas, and so may a name
// given alone (a device's name is tried whole first).
ReportRequest parse_report_arguments(std::span<const std::string_view> arguments);

// The line said after a usage error's problem.
inline constexpr std::string_view try_help = "Try \"talvor-report --help\".\n";

// The help: the usage, the options, examples for cmd.exe and PowerShell, and the exit statuses.
std::string report_usage();
