#include "report_arguments.h"

ReportCommand parse_report_arguments(std::span<const std::string_view> arguments) {
    if (arguments.empty()) {
        return ReportCommand::run;
    }
    if (arguments.size() > 1) {
        return ReportCommand::usage_error;
    }
    const std::string_view argument = arguments.front();
    if (argument == "--help" || argument == "-h" || argument == "/?") {
        return ReportCommand::help;
    }
    if (argument == "--version") {
        return ReportCommand::version;
    }
    return ReportCommand::usage_error;
}
