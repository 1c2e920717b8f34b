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
        bool* const flag = argument == "--devices" ? &request.devices
                           : argument == "--json"  ? &request.json
                                                   : nullptr;
        if (flag == nullptr || *flag) { // unknown, or given twice
            return {ReportCommand::usage_error};
        }
        *flag = true;
    }
    return request;
}
