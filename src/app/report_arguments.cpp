#include "report_arguments.h"

ReportRequest parse_report_arguments(std::span<const std::string_view> arguments) {
    ReportRequest request;
    if (arguments.size() == 1) {
        const std::string_view only = arguments.front();
        if (only == "--help" || only == "-h" || only == "/?") {
            request.command = ReportCommand::help;
            return request;
        }
        if (only == "--version") {
            request.command = ReportCommand::version;
            return request;
        }
    }
    for (const std::string_view argument : arguments) {
        bool& flag = argument == "--devices" ? request.devices : request.json;
        if ((argument != "--devices" && argument != "--json") || flag) {
            return {ReportCommand::usage_error};
        }
        flag = true;
    }
    return request;
}
