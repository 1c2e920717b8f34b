#pragma once

#include <span>
#include <string_view>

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
    bool devices = false; // --devices: every audio endpoint in detail as well
    bool json = false;    // --json: one JSON object instead of the text
};

// --help and --version stand alone; --devices and --json may come together, each once.
ReportRequest parse_report_arguments(std::span<const std::string_view> arguments);

inline constexpr std::string_view report_usage =
    "Usage: talvor-report [--devices] [--json]\n"
    "       talvor-report --help | --version\n"
    "\n"
    "Runs the Talvor Pro Diagnostic and prints its report and tip, as the window shows them.\n"
    "Without a report it prints \"Error during analysis: \" and why, on standard error.\n"
    "\n"
    "  --devices       also list every active output and capture device in detail: form factor,\n"
    "                  connection, mix format, device period and whether loopback opens\n"
    "  --json          print one JSON object (ASCII, with \\u escapes) instead of the text, on\n"
    "                  standard output\n"
    "  -h, --help, /?  show this help\n"
    "  --version       show the program's version\n"
    "\n"
    "Exit status: 0 with a report, 1 when the analysis failed or the output could not be\n"
    "written, 2 for a wrong argument.\n";
