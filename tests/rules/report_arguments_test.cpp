#include "report_arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The arguments as a failure message shows them: " 'a' 'b'".
std::string quoted(const std::vector<std::string_view>& arguments) {
    std::string shown;
    for (const std::string_view argument : arguments) {
        shown += " '" + std::string(argument) + "'";
    }
    return shown;
}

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
        const std::string shown = quoted(c.arguments);
        const ReportRequest request = parse_report_arguments(c.arguments);
        EXPECT_EQ(request.command, c.command) << "arguments:" << shown;
        if (c.command == run) {
            EXPECT_EQ(request.devices, c.devices) << "arguments:" << shown;
            EXPECT_EQ(request.json, c.json) << "arguments:" << shown;
        }
    }
}

TEST(ReportArguments, MeasureSyncTakesTheSpeakersAndTheMicrophoneByName) {
    constexpr auto run = ReportCommand::run;
    constexpr auto error = ReportCommand::usage_error;
    struct Case {
        std::vector<std::string_view> arguments;
        ReportCommand command;
        std::vector<std::string> speakers = {};
        std::optional<std::string> microphone = std::nullopt;
    };
    const Case cases[] = {
        {{"--measure-sync"}, run},
        {{"--measure-sync", "--json", "--devices"}, run},
        {{"--measure-sync", "--speakers", "Desk Speakers,Kitchen"},
         run,
         {"Desk Speakers", "Kitchen"}},
        {{"--speakers", " Desk , Kitchen ", "--measure-sync"}, run, {"Desk", "Kitchen"}},
        {{"--measure-sync", "--microphone", "USB Mic"}, run, {}, "USB Mic"},
        {{"--measure-sync", "--speakers", "--json"}, run, {"--json"}}, // a name, whatever it reads
        {{"--measure-sync", "--measure-sync"}, error},
        {{"--speakers", "Desk"}, error},      // without --measure-sync
        {{"--microphone", "USB Mic"}, error}, // without --measure-sync
        {{"--measure-sync", "--speakers"}, error},
        {{"--measure-sync", "--speakers", ""}, error},
        {{"--measure-sync", "--speakers", "Desk,,Kitchen"}, error},
        {{"--measure-sync", "--speakers", "Desk", "--speakers", "Kitchen"}, error},
        {{"--measure-sync", "--microphone"}, error},
        {{"--measure-sync", "--microphone", ""}, error},
        {{"--measure-sync", "--microphone", "A", "--microphone", "B"}, error},
    };
    for (const Case& c : cases) {
        const std::string shown = quoted(c.arguments);
        const ReportRequest request = parse_report_arguments(c.arguments);
        EXPECT_EQ(request.command, c.command) << "arguments:" << shown;
        if (c.command == run) {
            EXPECT_TRUE(request.measure_sync) << "arguments:" << shown;
            EXPECT_EQ(request.speakers, c.speakers) << "arguments:" << shown;
            EXPECT_EQ(request.microphone, c.microphone) << "arguments:" << shown;
        }
    }
}

} // namespace
