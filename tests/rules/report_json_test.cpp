/*
 * Builds diagnostic outcomes and device listings by hand, turns them into JSON text and parses
 * that text again to check what a reader would receive. A complete run and a failed one have
 * different keys, and either can carry a device listing without its status changing. Most checks
 * work on the parsed object, so key order and spacing are free to change; the ASCII test also
 * looks at the raw bytes, because parsing hides how a character was escaped.
 */
#include "report_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// One filled-in outcome shared by the tests. The speaker count and the safe maximum differ (4 and
// 3), so swapping them would show, and the report ends in a non-ASCII mark that the escaping test
// relies on.
diagnostics::DiagnosticOutcome outcome() {
    diagnostics::DiagnosticOutcome o;
    o.facts.os_info = "Windows 11 (Build 22631)";
    o.facts.cpu_name = "13th Gen Intel(R) Core(TM) i7-13700K";
    o.facts.default_spk_name = "Desk Speakers (a name longer than the report shows)";
    o.facts.loopback = true;
    o.facts.speaker_count = 4;
    o.cpu_score = "Excellent (13th Gen)";
    o.forecast.max_safe = 3;
    o.forecast.potential_lag = "High (Hardware Bandwidth Choke)";
    o.tip = "Pro Tip: Use 3 speakers for best sync. Beyond that, use AUX/Wired.";
    o.report = "--- SYSTEM IDENTITY ---\nOS: ...\nLoopback Driver: FOUND \u2705";
    return o;
}

TEST(ReportJson, CompleteRunCarriesEveryValueUnderItsName) {
    const json object = json::parse(complete_json(outcome()));
    EXPECT_EQ(object["status"], "complete");
    EXPECT_EQ(object["os_info"], "Windows 11 (Build 22631)");
    EXPECT_EQ(object["cpu_name"], "13th Gen Intel(R) Core(TM) i7-13700K");
    EXPECT_EQ(object["cpu_score"], "Excellent (13th Gen)");
    EXPECT_EQ(object["default_spk_name"], "Desk Speakers (a name longer than the report shows)");
    EXPECT_EQ(object["loopback"], true);
    EXPECT_EQ(object["speaker_count"], 4);
    EXPECT_EQ(object["max_safe"], 3);
    EXPECT_EQ(object["potential_lag"], "High (Hardware Bandwidth Choke)");
    EXPECT_EQ(object["tip"], outcome().tip);
    EXPECT_EQ(object["report"], outcome().report);
    // Without a listing the devices key is left out altogether, which is different from the null
    // that stands for a listing that failed.
    EXPECT_FALSE(object.contains("error"));
    EXPECT_FALSE(object.contains("devices"));
}

TEST(ReportJson, FailedRunCarriesTheDescriptionAlone) {
    const json object = json::parse(failed_json("No default output device was found: x"));
    // The version is copied from the parsed object, so this comparison fixes the set of keys and
    // the other values but not the version itself; the next check asks only that it is a string.
    EXPECT_EQ(object, (json{{"status", "failed"},
                            {"version", object["version"]},
                            {"error", "No default output device was found: x"}}));
    EXPECT_TRUE(object["version"].is_string());
}

TEST(ReportJson, DevicesKeepTheirRowsWithNullForWhatCouldNotBeRead) {
    diagnostics::AudioDeviceDetail desk;
    desk.id = "{0.0.0.00000000}.{desk}";
    desk.name = "Desk Speakers";
    desk.is_default = true;
    desk.form_factor = 1;
    desk.mix_format = diagnostics::AudioDeviceDetail::MixFormat{48000, 2, 32};
    desk.default_period_ms = 10;
    desk.minimum_period_ms = 3;
    desk.loopback_opens = true;
    desk.stream_latency_ms = 20;
    desk.buffer_ms = 22.5;
    // Only the id and the flow are set, so every optional reading stays empty and has to appear as
    // null rather than be dropped or become zero.
    diagnostics::AudioDeviceDetail unreadable;
    unreadable.id = "{0.0.1.00000000}.{mic}";
    unreadable.flow = diagnostics::AudioDeviceDetail::Flow::capture;

    const DeviceListing listing{{desk, unreadable}, ""};
    const json object = json::parse(failed_json("x", &listing));
    EXPECT_EQ(object["status"], "failed") << "the devices leave the run's outcome alone";
    ASSERT_EQ(object["devices"].size(), 2u);
    // Whole objects are compared, so an added or missing key fails as surely as a wrong value. The
    // form factor 1 comes out as the word Speakers, and the connection, not set here, as unknown.
    EXPECT_EQ(object["devices"][0], (json{{"id", "{0.0.0.00000000}.{desk}"},
                                          {"name", "Desk Speakers"},
                                          {"flow", "output"},
                                          {"default", true},
                                          {"form_factor", "Speakers"},
                                          {"connection", "unknown"},
                                          {"sample_rate", 48000},
                                          {"channels", 2},
                                          {"bits_per_sample", 32},
                                          {"default_period_ms", 10.0},
                                          {"minimum_period_ms", 3.0},
                                          {"loopback_opens", true},
                                          {"stream_latency_ms", 20.0},
                                          {"buffer_ms", 22.5}}));
    EXPECT_EQ(object["devices"][1], (json{{"id", "{0.0.1.00000000}.{mic}"},
                                          {"name", nullptr},
                                          {"flow", "capture"},
                                          {"default", false},
                                          {"form_factor", nullptr},
                                          {"connection", "unknown"},
                                          {"sample_rate", nullptr},
                                          {"channels", nullptr},
                                          {"bits_per_sample", nullptr},
                                          {"default_period_ms", nullptr},
                                          {"minimum_period_ms", nullptr}}))
        << "a capture has no loopback_opens";

    // When the devices could not be listed, devices is null and the reason goes in devices_error,
    // while the run itself still counts as complete.
    const DeviceListing unlisted{{}, "no devices"};
    const json failed = json::parse(complete_json(outcome(), &unlisted));
    EXPECT_EQ(failed["status"], "complete");
    EXPECT_TRUE(failed["devices"].is_null());
    EXPECT_EQ(failed["devices_error"], "no devices");
}

// Windows PowerShell and cmd read a program's output in the console's code page, so the JSON is
// pure ASCII: the report's marks and a device named with umlauts and an emoji come through as
// escapes that every JSON reader decodes to the same text.
TEST(ReportJson, IsPureAsciiThatDecodesToTheSameText) {
    diagnostics::AudioDeviceDetail kitchen;
    kitchen.id = "{0.0.0.00000000}.{k\xC3\xBC}";
    // The literal is split after \xBC and \x9F because a hex escape takes in every hex digit that
    // follows: the c of "chen" and the final e would otherwise become part of the byte.
    kitchen.name = "K\xC3\xBC"
                   "chenlautsprecher Gr\xC3\xB6\xC3\x9F"
                   "e \xF0\x9F\x94\x8A";
    const DeviceListing listing{{kitchen}, ""};
    for (const std::string& text :
         {complete_json(outcome(), &listing), failed_json("Fehler: \xE2\x9D\x8C", &listing)}) {
        // Plain char may be signed, in which case bytes from 0x80 up are negative and would never
        // exceed 0x7F without the cast.
        const auto beyond_ascii = std::find_if(
            text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
        EXPECT_EQ(beyond_ascii, text.end())
            << "byte " << (beyond_ascii - text.begin()) << " is not ASCII in:\n"
            << text;
        const json object = json::parse(text);
        EXPECT_EQ(object["devices"][0]["name"], *kitchen.name);
        EXPECT_EQ(object["devices"][0]["id"], kitchen.id);
    }
    const std::string complete = complete_json(outcome(), &listing);
    // The loudspeaker emoji U+1F50A lies beyond the four digits of one escape, so it is written as
    // a surrogate pair: 0x1F50A less 0x10000 is 0xF50A, whose upper and lower ten bits give d83d
    // and dd0a. The hex digits are expected in lower case.
    EXPECT_NE(complete.find("\"K\\u00fcchenlautsprecher Gr\\u00f6\\u00dfe \\ud83d\\udd0a\""),
              std::string::npos)
        << complete;
    EXPECT_EQ(json::parse(complete)["report"], outcome().report) << "the report's mark";
}

} // namespace
