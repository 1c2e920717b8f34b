#pragma once

#include <span>
#include <string_view>

// What the console companion's command line asks for. It takes no arguments to run the
// diagnostic; the few it knows are the usual ones of a command-line tool.

enum class ReportCommand {
    run,         // no arguments: the diagnostic
    help,        // --help, -h or /?: the usage on standard output
    version,     // --version: the program's name and version
    usage_error, // anything else: the usage on standard error, exit status 2
};

ReportCommand parse_report_arguments(std::span<const std::string_view> arguments);

inline constexpr std::string_view report_usage =
    "Usage: talvor-report [--help | --version]\n"
    "\n"
    "Runs the Talvor Pro Diagnostic and prints its report and tip, as the window shows them.\n"
    "Without a report it prints \"Error during analysis: \" and why, on standard error.\n"
    "\n"
    "Exit status: 0 with a report, 1 when the analysis failed, 2 for a wrong argument.\n"
    "\n"
    "  -h, --help, /?  show this help\n"
    "  --version       show the program's version\n";
