#include "report_arguments.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

TEST(ReportArguments, KnowsOnlyTheUsualOptionsAndItsOwnTwo) {
    constexpr auto run = ReportCommand::run;
    constexpr auto error = ReportCommand::usage_error;
    struct Case {
        std::vector<std::string_view> arguments;
        ReportCommand command;
        bool devices = false;
        bool json = false;
    };
    const Case cases[] = {
        {{}, run},
        {{"--help"}, ReportCommand::help},
        {{"-h"}, ReportCommand::help},
        {{"/?"}, ReportCommand::help},
        {{"--version"}, ReportCommand::version},
        {{"--devices"}, run, true, false},
        {{"--json"}, run, false, true},
        {{"--devices", "--json"}, run, true, true},
        {{"--json", "--devices"}, run, true, true},
        {{"--json", "--json"}, error},
        {{"--devices", "--help"}, error},
        {{"--help", "--version"}, error},
        {{"--version", "extra"}, error},
        {{"--verbose"}, error},
        {{"-v"}, error},
        {{"/h"}, error},
        {{"--HELP"}, error},
        {{"--Devices"}, error},
        {{""}, error},
        {{"report.txt"}, error},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string_view argument : c.arguments) {
            shown += " '" + std::string(argument) + "'";
        }
        const ReportRequest request = parse_report_arguments(c.arguments);
        EXPECT_EQ(request.command, c.command) << "arguments:" << shown;
        if (c.command == run) {
            EXPECT_EQ(request.devices, c.devices) << "arguments:" << shown;
            EXPECT_EQ(request.json, c.json) << "arguments:" << shown;
        }
    }
}

} // namespace
