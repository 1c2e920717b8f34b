#include "report_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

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
    EXPECT_FALSE(object.contains("error"));
    EXPECT_FALSE(object.contains("devices"));
}

TEST(ReportJson, FailedRunCarriesTheDescriptionAlone) {
    const json object = json::parse(failed_json("No default output device was found: x"));
    EXPECT_EQ(object,
              (json{{"status", "failed"}, {"error", "No default output device was found: x"}}));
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
    diagnostics::AudioDeviceDetail unreadable;
    unreadable.id = "{0.0.1.00000000}.{mic}";
    unreadable.flow = diagnostics::AudioDeviceDetail::Flow::capture;

    const DeviceListing listing{{desk, unreadable}, ""};
    const json object = json::parse(failed_json("x", &listing));
    EXPECT_EQ(object["status"], "failed") << "the devices leave the run's outcome alone";
    ASSERT_EQ(object["devices"].size(), 2u);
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
                                          {"loopback_opens", true}}));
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

    const DeviceListing unlisted{{}, "no devices"};
    const json failed = json::parse(complete_json(outcome(), &unlisted));
    EXPECT_EQ(failed["status"], "complete");
    EXPECT_TRUE(failed["devices"].is_null());
    EXPECT_EQ(failed["devices_error"], "no devices");
}

} // namespace
