#include "report_arguments.h"

namespace {

// "A, B" as {"A", "B"}: spaces around each name dropped. Empty when a name is empty.
std::vector<std::string> split_names(std::string_view list) {
    std::vector<std::string> names;
    for (;;) {
        const std::size_t comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        while (!name.empty() && name.front() == ' ') {
            name.remove_prefix(1);
        }
        while (!name.empty() && name.back() == ' ') {
            name.remove_suffix(1);
        }
        if (name.empty()) {
            return {};
        }
        names.emplace_back(name);
        if (comma == std::string_view::npos) {
            return names;
        }
        list.remove_prefix(comma + 1);
    }
}

ReportRequest usage_error() {
    ReportRequest request;
    request.command = ReportCommand::usage_error;
    return request;
}

} // namespace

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
    bool speakers_given = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--speakers" || argument == "--microphone") {
            if (i + 1 == arguments.size()) {
                return usage_error();
            }
            const std::string_view value = arguments[++i];
            if (argument == "--microphone") {
                if (request.microphone || value.empty()) {
                    return usage_error();
                }
                request.microphone = std::string(value);
                continue;
            }
            if (speakers_given) {
                return usage_error();
            }
            speakers_given = true;
            request.speakers = split_names(value);
            if (request.speakers.empty()) {
                return usage_error();
            }
            continue;
        }
        bool* const flag = argument == "--devices"        ? &request.devices
                           : argument == "--json"         ? &request.json
                           : argument == "--measure-sync" ? &request.measure_sync
                                                          : nullptr;
        if (flag == nullptr || *flag) { // unknown, or given twice
            return usage_error();
        }
        *flag = true;
    }
    if ((speakers_given || request.microphone) && !request.measure_sync) {
        return usage_error();
    }
    return request;
}
