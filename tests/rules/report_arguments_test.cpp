/*
 * Feeds argument lists to the parser and checks the request that comes back: the command, the
 * flags, the device names and, for a usage error, the sentence explaining it. The first two tests
 * are tables of accepted and rejected combinations, the next two look at error wording and at
 * speaker lists kept unsplit, and the last reads the help text line by line. Arguments are passed
 * as views, so the text behind them has to outlive the call.
 */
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
        // The quotes make an empty argument visible: "--json" followed by "" shows as '--json' ''.
        // The view is turned into a string first because it cannot be joined to a literal with +.
        shown += " '" + std::string(argument) + "'";
    }
    return shown;
}

// A help option wins wherever it stands as an option, even beside an unknown argument or
// --version. --version is accepted only by itself, a repeated flag is an error, and spelling is
// case-sensitive, so --HELP is refused.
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
        {{"--devices", "--help"}, ReportCommand::help},
        {{"--measure-sync", "--json", "/?"}, ReportCommand::help},
        {{"--help", "--version"}, ReportCommand::help},
        {{"--bogus", "-h"}, ReportCommand::help},
        {{"--version", "extra"}, error},
        {{"--json", "--version"}, error},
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
        // The flags are compared only when the command is run. The other rows leave them at their
        // defaults, although flags such as the --json in "--json --json" were given, so nothing is
        // promised about them there.
        if (c.command == run) {
            EXPECT_EQ(request.devices, c.devices) << "arguments:" << shown;
            EXPECT_EQ(request.json, c.json) << "arguments:" << shown;
        }
    }
}

TEST(ReportArguments, MeasureSyncTakesTheSpeakersAndTheMicrophoneByName) {
    constexpr auto run = ReportCommand::run;
    constexpr auto error = ReportCommand::usage_error;
    // Rows may stop after the command: no speakers then means an empty list and no microphone
    // means nullopt, which is what a plain --measure-sync has to yield.
    struct Case {
        std::vector<std::string_view> arguments;
        ReportCommand command;
        std::vector<std::string> speakers = {};
        std::optional<std::string> microphone = std::nullopt;
    };
    // A list is split at commas and each name is trimmed, so " Desk , Kitchen " gives Desk and
    // Kitchen. Quotes protect a comma only where they open a name: "Left, Right" in quotes is one
    // name, but in Left "Right" they are ordinary characters and stay. The argument after
    // --speakers is taken as its value even if it looks like an option, which is why --help there
    // starts a run. The order of options does not matter: --speakers may come before
    // --measure-sync.
    const Case cases[] = {
        {{"--measure-sync"}, run},
        {{"--measure-sync", "--json", "--devices"}, run},
        {{"--measure-sync", "--speakers", "Desk Speakers,Kitchen"},
         run,
         {"Desk Speakers", "Kitchen"}},
        {{"--speakers", " Desk , Kitchen ", "--measure-sync"}, run, {"Desk", "Kitchen"}},
        {{"--measure-sync", "--microphone", "USB Mic"}, run, {}, "USB Mic"},
        {{"--measure-sync", "--speakers", "--json"}, run, {"--json"}}, // a name, whatever it reads
        {{"--measure-sync", "--speakers", "--help"}, run, {"--help"}},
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
        // Another --speakers adds to the list: a name with a comma needs no inner quotes then.
        {{"--measure-sync", "--speakers", "Left, Right", "--speakers", "Kitchen"},
         run,
         {"Left", "Right", "Kitchen"}},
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
            // speaker_names() joins the lists of all --speakers options in the order given, so
            // "Left, Right" and then Kitchen come out as three names.
            EXPECT_EQ(request.speaker_names(), c.speakers) << "arguments:" << shown;
            EXPECT_EQ(request.microphone, c.microphone) << "arguments:" << shown;
        }
    }
}

// A usage error says which argument is wrong and how, in one sentence; the rest of the help
// would only hide it.
TEST(ReportArguments, EachUsageErrorNamesTheArgument) {
    // The whole sentence is compared, so rewording a message means changing its row here. A
    // suggestion appears for a near miss such as --jsn or a wrong case, but not for --bogus or for
    // measure-sync without its dashes. The escape byte has to come back as the four visible
    // characters \x1B, so that printing the error cannot recolour the terminal. A missing speaker
    // list and an empty one give the same sentence, whereas " , " counts as two empty names.
    const struct {
        std::vector<std::string_view> arguments;
        std::string_view problem;
    } cases[] = {
        {{"--bogus"}, "unknown argument \"--bogus\"."},
        {{"--measure-snyc"}, "unknown argument \"--measure-snyc\". Did you mean --measure-sync?"},
        {{"--jsn"}, "unknown argument \"--jsn\". Did you mean --json?"},
        {{"--Devices"}, "unknown argument \"--Devices\". Did you mean --devices?"},
        {{"measure-sync"}, "unknown argument \"measure-sync\"."},
        {{"--json", "report.txt"}, "unknown argument \"report.txt\"."},
        {{"\x1B[31m"}, "unknown argument \"\\x1B[31m\"."},
        {{"--json", "--json"}, "--json is given twice."},
        {{"--version", "--json"}, "--version stands alone."},
        {{"--measure-sync", "--speakers"},
         "--speakers needs speaker names after it, separated by commas."},
        {{"--measure-sync", "--speakers", ""},
         "--speakers needs speaker names after it, separated by commas."},
        {{"--measure-sync", "--microphone"},
         "--microphone needs the name of a capture device after it."},
        {{"--measure-sync", "--microphone", "A", "--microphone", "B"},
         "--microphone is given twice; listen with one."},
        {{"--speakers", "Desk"}, "--speakers goes with --measure-sync."},
        {{"--microphone", "USB Mic"}, "--microphone goes with --measure-sync."},
        {{"--measure-sync", "--speakers", "A,,B"},
         "--speakers has an empty name; separate names with single commas."},
        {{"--measure-sync", "--speakers", " , "},
         "--speakers has an empty name; separate names with single commas."},
        {{"--measure-sync", "--speakers", "\"A, B"}, "--speakers has a quote that is not closed."},
        {{"--measure-sync", "--speakers", "\"A\" B"},
         "--speakers has text after a quoted name; separate names with commas."},
    };
    for (const auto& c : cases) {
        const ReportRequest request = parse_report_arguments(c.arguments);
        EXPECT_EQ(request.command, ReportCommand::usage_error)
            << "arguments:" << quoted(c.arguments);
        EXPECT_EQ(request.problem, c.problem) << "arguments:" << quoted(c.arguments);
    }
    // A long argument is cut in the sentence, as device names are.
    const std::string long_argument(5000, 'x');
    const std::vector<std::string_view> arguments = {long_argument};
    // 5000 characters must shrink to a sentence of under 100, the fixed words included.
    EXPECT_LT(parse_report_arguments(arguments).problem.size(), 100u);
}

// Each --speakers is kept whole too, since a device's own name may hold commas.
TEST(ReportArguments, EachSpeakerListIsKeptWhole) {
    const std::vector<std::string_view> arguments = {"--measure-sync", "--speakers", "Left, Right",
                                                     "--speakers", "Kitchen"};
    const ReportRequest request = parse_report_arguments(arguments);
    // An assertion rather than an expectation: with fewer than two lists the indexing below would
    // run past the end.
    ASSERT_EQ(request.speakers.size(), 2u);
    EXPECT_EQ(request.speakers[0].whole, "Left, Right");
    EXPECT_EQ(request.speakers[1].whole, "Kitchen");
}

// The help states what the exit statuses mean and gives examples that work in cmd.exe and
// PowerShell alike: no single quotes, which cmd.exe passes on as they are.
TEST(ReportUsage, GivesExamplesAndEveryExitStatus) {
    const std::string usage = report_usage();
    // The digits are searched for with two spaces on either side, so that a 0, 1 or 2 elsewhere in
    // the help does not pass for an exit status entry.
    for (const char* part : {"Examples", "--speakers \"Left, Right\" --speakers Kitchen", "  0  ",
                             "  1  ", "  2  ", "unsure", "disturbed", "not heard"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part << " is missing from:\n" << usage;
    }
    std::size_t start = 0;
    while (start < usage.size()) {
        const std::size_t end = usage.find('\n', start);
        const std::string line = usage.substr(start, end - start);
        EXPECT_LE(line.size(), 90u) << line;
        // Only lines that start with the indented program name count as examples, so an apostrophe
        // in the surrounding prose is allowed.
        if (line.starts_with("  talvor-report ")) {
            EXPECT_EQ(line.find('\''), std::string::npos)
                << "an example cmd.exe cannot take: " << line;
        }
        start = end + 1;
    }
}

} // namespace
