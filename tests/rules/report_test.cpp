/*
 * Pins the exact wording of the diagnostic report and the rules that fill it in: the processor
 * grade, the speaker limit with its lag estimate, the tip and the outcome texts. Most report tests
 * start from one set of machine facts, change the field under test, build the report and split it
 * at newlines to compare it line by line. Grade, limit and lag reach the report as arguments, so a
 * test can pass literals or chain in the real forecast.
 */
#include "diagnostics/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diagnostics {
namespace {

// Splits at '\n' only and keeps empty lines, so blank separators and stray carriage returns stay
// visible to the tests: "a\n\nb" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    // Added even when nothing is left: empty text gives one empty line, and text ending in a
    // newline gives an empty last one.
    lines.push_back(text.substr(start));
    return lines;
}

MachineFacts sample_facts() {
    MachineFacts facts;
    facts.os_info = "Windows 11 (Build 22631)";
    facts.cpu_name = "13th Gen Intel(R) Core(TM) i7-13700K";
    facts.default_spk_name = "Speakers (Realtek(R) Audio)";
    facts.loopback = true;
    facts.speaker_count = 3;
    return facts;
}

// The grade depends on "13" standing as adjacent characters anywhere in the name, not on a parsed
// generation: "8135U" and "2.13GHz" both match, while "1 3" does not.
TEST(GradeCpu, LooksForTheDigitPairAnywhere) {
    struct Case {
        const char* cpu_name;
        const char* grade;
    };
    const Case cases[] = {
        {"13th Gen Intel(R) Core(TM) i7-13700K", "Excellent (13th Gen)"},
        {"AMD Ryzen 7 5800X3D 8-Core Processor", "Standard"},
        {"Intel(R) Core(TM) i5-8135U CPU @ 1.60GHz", "Excellent (13th Gen)"}, // only in the model
        {"Intel(R) Xeon(R) CPU @ 2.13GHz", "Excellent (13th Gen)"},           // only in a frequency
        {"Intel(R) Core(TM) i3-1 3", "Standard"},
        {"", "Standard"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grade_cpu(c.cpu_name), c.grade) << c.cpu_name;
    }
}

TEST(ForecastSync, LimitIsTwoOrThreeAndLagFollowsTheCount) {
    struct Case {
        std::size_t speaker_count;
        int max_safe;
        const char* potential_lag;
    };
    // Covers both sides of each step: the limit stays at 2 below three speakers and at 3 from
    // there on, while the lag text changes at 3 and again at 4.
    const Case cases[] = {
        {0, 2, "Near Zero (Studio Quality)"},      {1, 2, "Near Zero (Studio Quality)"},
        {2, 2, "Near Zero (Studio Quality)"},      {3, 3, "Minor (Bluetooth Jitter possible)"},
        {4, 3, "High (Hardware Bandwidth Choke)"}, {100, 3, "High (Hardware Bandwidth Choke)"},
    };
    for (const Case& c : cases) {
        const SyncForecast forecast = forecast_sync(c.speaker_count);
        EXPECT_EQ(forecast.max_safe, c.max_safe) << c.speaker_count;
        EXPECT_EQ(forecast.potential_lag, c.potential_lag) << c.speaker_count;
    }
}

TEST(BuildReport, ElevenElementsWithEmptyLinesBeforeLaterHeadings) {
    const std::string report = build_report(sample_facts(), "Excellent (13th Gen)", 3,
                                            "Minor (Bluetooth Jitter possible)");
    const std::vector<std::string> expected = {
        "--- SYSTEM IDENTITY ---",
        "OS: Windows 11 (Build 22631)",
        "CPU: 13th Gen Intel(R) Core(TM) i7-13700K",
        "Performance Grade: Excellent (13th Gen)",
        "",
        "--- AUDIO CAPABILITY ---",
        "Primary Device: Speakers (Realtek(R) Audio)...",
        "Loopback Driver: FOUND \u2705",
        "Connected Speakers: 3",
        "",
        "--- SYNC STRESS FORECAST ---",
        "Safe Device Limit: Up to 3 devices",
        "Estimated Sync Lag: Minor (Bluetooth Jitter possible)",
    };
    EXPECT_EQ(lines_of(report), expected);
    // The splitter leaves a carriage return inside its line, so this states outright that line
    // ends are bare newlines.
    EXPECT_EQ(report.find('\r'), std::string::npos);
    EXPECT_NE(report.back(), '\n');
}

TEST(BuildReport, NoSpeakersAndNoLoopback) {
    MachineFacts facts = sample_facts();
    facts.loopback = false;
    facts.speaker_count = 0;
    const SyncForecast forecast = forecast_sync(facts.speaker_count);
    const std::vector<std::string> lines =
        lines_of(build_report(facts, "Standard", forecast.max_safe, forecast.potential_lag));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[7], "Loopback Driver: MISSING \u274C");
    EXPECT_EQ(lines[8], "Connected Speakers: 0");
    EXPECT_EQ(lines[11], "Safe Device Limit: Up to 2 devices");
    EXPECT_EQ(lines[12], "Estimated Sync Lag: Near Zero (Studio Quality)");
    EXPECT_EQ(build_tip(forecast.max_safe),
              "Pro Tip: Use 2 speakers for best sync. Beyond that, use AUX/Wired.");
}

// The cut counts code points, not bytes, so a multi-byte character is never split; the dots follow
// even an empty or short name.
TEST(BuildReport, DeviceNameIsCutAfter35CodePointsAndAlwaysGetsTheEllipsis) {
    const std::string name35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";
    // 36 code points of two, three and four bytes.
    const std::string umlauts36 = "\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF\u20AC\u00C4\u00D6"
                                  "\u00DC\u00E4\u00F6\u00FC\u00DF\u20AC\u00C4\u00D6\u00DC\u00E4"
                                  "\u00F6\u00FC\u00DF\u20AC\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC"
                                  "\u00DF\u20AC\u00C4\u00D6\u00DC\U0001F50A";
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"", "Primary Device: ..."},
        {"Desk", "Primary Device: Desk..."},
        {name35, "Primary Device: " + name35 + "..."},
        {name35 + "9", "Primary Device: " + name35 + "..."},
        {umlauts36, "Primary Device: " + umlauts36.substr(0, umlauts36.size() - 4) + "..."},
    };
    for (const Case& c : cases) {
        MachineFacts facts = sample_facts();
        facts.default_spk_name = c.name;
        // Index 6 is the device line as long as the fields before it hold no newline.
        EXPECT_EQ(lines_of(build_report(facts, "Standard", 2, "x"))[6], c.shown) << c.name;
    }
}

TEST(BuildReport, MultiLineProcessorNameAddsLines) {
    MachineFacts facts = sample_facts();
    // The name goes in unaltered: its newline makes 14 lines instead of 13, and the carriage
    // return stays at the end of the first part.
    facts.cpu_name = "CPU A\r\nCPU B";
    const std::vector<std::string> lines = lines_of(build_report(facts, "Standard", 2, "x"));
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[2], "CPU: CPU A\r");
    EXPECT_EQ(lines[3], "CPU B");
}

TEST(OutcomeTexts, StartWithTheirMarks) {
    // The marks are spelled as UTF-8 bytes; the space after each also ends the hex escape, which
    // would otherwise take in a following hex digit such as D.
    EXPECT_EQ(success_status, "\xE2\x9C\x85 DIAGNOSTIC COMPLETE");
    EXPECT_EQ(failure_status, "\xE2\x9D\x8C SCAN FAILED");
    EXPECT_EQ(error_prefix, "Error during analysis: ");
    EXPECT_EQ(build_tip(3), "Pro Tip: Use 3 speakers for best sync. Beyond that, use AUX/Wired.");
}

} // namespace
} // namespace diagnostics
