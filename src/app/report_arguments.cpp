/*
 * Turns the command line into one ReportRequest, or into a usage error that carries no other
 * options. A lone help or version option is settled first; otherwise one pass over the arguments
 * fills the request, and the rule that ties options together is checked after it, so their order
 * does not matter. The list of speakers goes through a small splitter that knows quotes, and its
 * message travels back in the request's problem.
 */
#include "report_arguments.h"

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
        if (!rest.empty() && rest.front() == '"') {
            const std::size_t close = rest.find('"', 1);
            if (close == std::string_view::npos) {
                problem = "--speakers has a quote that is not closed.";
                return {};
            }
            name = std::string(rest.substr(1, close - 1));
            // The search for the comma starts at the closing quote, so commas inside the name are
            // passed over. For "Left, Right",B the quote closes at 12 and the comma is at 13,
            // which leaves nothing between them to reject.
            end = rest.find(',', close);
            if (!trimmed(rest.substr(close + 1, end - (close + 1))).empty()) {
                problem = "--speakers has text after a quoted name; separate names with commas.";
                return {};
            }
        } else {
            end = rest.find(',');
            name = std::string(trimmed(rest.substr(0, end)));
        }
        // Also catches an empty list, a doubled comma and a comma at the end, since the loop then
        // comes round with nothing left. A returned list therefore holds at least one name.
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

// Starts from a fresh request, so no flag or name read before the mistake reaches the caller.
ReportRequest usage_error() {
    ReportRequest request;
    request.command = ReportCommand::usage_error;
    return request;
}

} // namespace

ReportRequest parse_report_arguments(std::span<const std::string_view> arguments) {
    ReportRequest request;
    // Next to any other argument these options fall through to the loop, which rejects them as
    // unknown.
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
            // Taken as the value whatever it looks like: after --microphone, even --json is a
            // name.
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
            std::string problem;
            request.speakers = split_names(value, problem);
            // Empty means only that the split failed, and problem then says why.
            if (request.speakers.empty()) {
                ReportRequest wrong = usage_error();
                wrong.problem = problem;
                return wrong;
            }
            request.speakers_argument = std::string(value);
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
    // Checked after the loop because --measure-sync may come after the names.
    if ((speakers_given || request.microphone) && !request.measure_sync) {
        return usage_error();
    }
    return request;
}
