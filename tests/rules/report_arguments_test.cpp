#include "report_arguments.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

TEST(ReportArguments, KnowsOnlyTheUsualOptions) {
    struct Case {
        std::vector<std::string_view> arguments;
        ReportCommand command;
    };
    const Case cases[] = {
        {{}, ReportCommand::run},
        {{"--help"}, ReportCommand::help},
        {{"-h"}, ReportCommand::help},
        {{"/?"}, ReportCommand::help},
        {{"--version"}, ReportCommand::version},
        {{"--verbose"}, ReportCommand::usage_error},
        {{"-v"}, ReportCommand::usage_error},
        {{"/h"}, ReportCommand::usage_error},
        {{"--HELP"}, ReportCommand::usage_error},
        {{""}, ReportCommand::usage_error},
        {{"report.txt"}, ReportCommand::usage_error},
        {{"--help", "--version"}, ReportCommand::usage_error},
        {{"--version", "extra"}, ReportCommand::usage_error},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string_view argument : c.arguments) {
            shown += " '" + std::string(argument) + "'";
        }
        EXPECT_EQ(parse_report_arguments(c.arguments), c.command) << "arguments:" << shown;
    }
}

} // namespace
