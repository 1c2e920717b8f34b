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
        {{"--measure-sync", "--speakers", "Desk,"}, error},
        {{"--measure-sync", "--speakers", "\"Left, Right\",Kitchen"},
         run,
         {"Left, Right", "Kitchen"}},
        {{"--measure-sync", "--speakers", " \" Quoted \" , \"\",B"}, error}, // an empty name
        {{"--measure-sync", "--speakers", "\"Left, Right"}, error},
        {{"--measure-sync", "--speakers", "\"Left\" Right"}, error},
        {{"--measure-sync", "--speakers", "Left \"Right\""}, run, {"Left \"Right\""}},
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

// A wrong --speakers list says in one line what is wrong with it before the usage; the list is
// kept whole too, since a device's own name may hold commas.
TEST(ReportArguments, SpeakerListProblemsAreNamed) {
    const struct {
        std::string_view list;
        std::string_view problem;
    } cases[] = {
        {"A,,B", "--speakers has an empty name; separate names with single commas."},
        {" , ", "--speakers has an empty name; separate names with single commas."},
        {"\"A, B", "--speakers has a quote that is not closed."},
        {"\"A\" B", "--speakers has text after a quoted name; separate names with commas."},
    };
    for (const auto& c : cases) {
        const std::vector<std::string_view> arguments = {"--measure-sync", "--speakers", c.list};
        const ReportRequest request = parse_report_arguments(arguments);
        EXPECT_EQ(request.command, ReportCommand::usage_error) << c.list;
        EXPECT_EQ(request.problem, c.problem) << c.list;
    }
    const std::vector<std::string_view> whole = {"--measure-sync", "--speakers", "Left, Right"};
    EXPECT_EQ(parse_report_arguments(whole).speakers_argument, "Left, Right");
}

} // namespace
