// Every audio endpoint in detail against a PulseAudio daemon whose null sinks have formats of
// their own: "Desk Speakers" at 48000 Hz with 2 channels and "Six Channel" at 44100 Hz with 6;
// and talvor-report.exe --devices --json read back as JSON.

#include "diagnostics/probes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "test_support.h"
#include "win32/wide_text.h"

namespace diagnostics {
namespace {

using nlohmann::json;
using Flow = AudioDeviceDetail::Flow;

// Both name and flow must match; an endpoint without a name never does. The result points into the
// caller's vector, so it is valid only while that vector lives unchanged, and it is null when
// nothing matches.
const AudioDeviceDetail* find(const std::vector<AudioDeviceDetail>& devices, std::string_view name,
                              Flow flow) {
    const auto found = std::find_if(devices.begin(), devices.end(), [&](const auto& d) {
        return d.name == std::string(name) && d.flow == flow;
    });
    return found == devices.end() ? nullptr : &*found;
}

// The names for a failure message, each in quotes and followed by a space, with '?' for an
// endpoint that has no name.
std::string names(const std::vector<AudioDeviceDetail>& devices) {
    std::string text;
    for (const AudioDeviceDetail& d : devices) {
        text += '\'';
        text += d.name.value_or("?");
        text += "' ";
    }
    return text;
}

TEST(AudioDeviceDetails, ShowEachSinksFormatAndItsMonitor) {
    const std::vector<AudioDeviceDetail> devices = survey_audio_devices();
    struct Case {
        const char* name;
        Flow flow;
        std::uint32_t rate;
        std::uint32_t channels;
        const char* form_factor;
    };
    // Each monitor is expected to repeat its sink's rate and channel count, so the 44100 Hz,
    // 6-channel pair would expose a format that was assumed instead of read from the endpoint.
    const Case cases[] = {
        {"Desk Speakers", Flow::output, 48000, 2, "Speakers"},
        {"Six Channel", Flow::output, 44100, 6, "Speakers"},
        {"Monitor of Desk Speakers", Flow::capture, 48000, 2, "Line level"},
        {"Monitor of Six Channel", Flow::capture, 44100, 6, "Line level"},
    };
    for (const Case& c : cases) {
        const AudioDeviceDetail* d = find(devices, c.name, c.flow);
        // The ASSERT lines end the test before a null pointer or an empty optional is dereferenced
        // further down; the EXPECT lines let the other values be checked too.
        ASSERT_NE(d, nullptr) << c.name << " not among " << names(devices);
        ASSERT_TRUE(d->mix_format.has_value()) << c.name;
        EXPECT_EQ(d->mix_format->sample_rate, c.rate) << c.name;
        EXPECT_EQ(d->mix_format->channels, c.channels) << c.name;
        EXPECT_EQ(d->mix_format->bits_per_sample, 32u) << c.name; // Wine mixes in float
        ASSERT_TRUE(d->form_factor.has_value()) << c.name;
        EXPECT_EQ(form_factor_word(*d->form_factor), c.form_factor) << c.name;
        EXPECT_EQ(connection(d->enumerator, d->form_factor), "unknown") << "Wine names none";
        EXPECT_EQ(d->default_period_ms, 10.0) << c.name;
        EXPECT_EQ(d->minimum_period_ms, 3.0) << c.name;
        EXPECT_FALSE(d->id.empty()) << c.name;
        // Loopback and stream figures belong to outputs. For a capture endpoint they must be
        // absent, which is not the same as false or zero.
        if (c.flow == Flow::output) {
            EXPECT_EQ(d->loopback_opens, true) << c.name;
            // Wine's shared-mode streams: 20 ms of latency, a buffer of a few periods.
            EXPECT_EQ(d->stream_latency_ms, 20.0) << c.name;
            // Only a lower bound, one default period of 10 ms, is checked for the buffer.
            ASSERT_TRUE(d->buffer_ms.has_value()) << c.name;
            EXPECT_GE(*d->buffer_ms, 10.0) << c.name;
        } else {
            EXPECT_FALSE(d->loopback_opens.has_value()) << c.name;
            EXPECT_FALSE(d->stream_latency_ms.has_value()) << c.name;
        }
    }
}

TEST(AudioDeviceDetails, DefaultOutputComesFirstThenOutputsThenCaptures) {
    const std::vector<AudioDeviceDetail> devices = survey_audio_devices();
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices.front().flow, Flow::output);
    EXPECT_TRUE(devices.front().is_default) << names(devices);
    // Counted among outputs only, so a capture endpoint that is a default as well does not disturb
    // the count.
    EXPECT_EQ(std::count_if(devices.begin(), devices.end(),
                            [](const auto& d) { return d.flow == Flow::output && d.is_default; }),
              1);
    // From the first capture endpoint to the end there may be no output. With no capture endpoint
    // at all the range is empty and the check holds.
    const auto first_capture = std::find_if(devices.begin(), devices.end(),
                                            [](const auto& d) { return d.flow == Flow::capture; });
    EXPECT_TRUE(std::all_of(first_capture, devices.end(), [](const auto& d) {
        return d.flow == Flow::capture;
    })) << names(devices);
}

// Keeps the raw output beside the parsed object, so that a failed expectation can print what the
// program wrote.
struct JsonRun {
    DWORD exit_code;
    std::string output;
    json object;
};

// talvor-report.exe with these arguments and a powershell.cmd of this body, its output parsed.
JsonRun report_json(const std::string& powershell_body, const char* arguments) {
    // A named local, so the fixture lasts until the program has ended.
    const test_support::PowerShellFixture fixture(powershell_body);
    // The path is quoted because its folder may contain spaces; the arguments are not, so that
    // "--devices --json" arrives as two.
    const test_support::ProgramResult result = test_support::run_program(
        L"\"" + (test_support::program_folder() / "talvor-report.exe").wstring() + L"\" " +
        win32::to_wide(arguments));
    // Parsing throws unless the whole output is one JSON document, so any stray text around it
    // fails the calling test.
    return {result.exit_code, result.output, json::parse(result.output)};
}

TEST(ReportJson, CompleteRunWithDevicesParses) {
    const JsonRun result =
        report_json("echo 13th Gen Intel(R) Core(TM) i7-13700K\r\n", "--devices --json");
    EXPECT_EQ(result.exit_code, 0u);
    const json& object = result.object;
    EXPECT_EQ(object["status"], "complete");
    EXPECT_EQ(object["cpu_name"], "13th Gen Intel(R) Core(TM) i7-13700K");
    EXPECT_EQ(object["cpu_score"], "Excellent (13th Gen)");
    EXPECT_EQ(object["default_spk_name"], "PulseAudio");
    // The sinks' monitors are capture endpoints and do not count as speakers.
    EXPECT_EQ(object["speaker_count"], 3); // Desk Speakers, Six Channel and PulseAudio
    EXPECT_EQ(object["max_safe"], 3);
    ASSERT_TRUE(object["report"].is_string());
    EXPECT_NE(object["report"].get<std::string>().find("Connected Speakers: 3"), std::string::npos);

    const json& devices = object["devices"];
    // The value is null when the devices could not be read, so the type is settled before
    // indexing.
    ASSERT_TRUE(devices.is_array()) << result.output;
    EXPECT_EQ(devices[0]["default"], true);
    const auto six = std::find_if(devices.begin(), devices.end(), [](const json& d) {
        return d["name"] == "Six Channel" && d["flow"] == "output";
    });
    ASSERT_NE(six, devices.end()) << result.output;
    EXPECT_EQ((*six)["sample_rate"], 44100);
    EXPECT_EQ((*six)["channels"], 6);
    EXPECT_EQ((*six)["loopback_opens"], true);
    EXPECT_EQ((*six)["connection"], "unknown");
    for (const json& device : devices) {
        // The key is present for outputs and left out for captures: "Monitor of Six Channel" has
        // the flow "capture", so both sides are false.
        EXPECT_EQ(device.contains("loopback_opens"), device["flow"] == "output") << device.dump();
        EXPECT_TRUE(device["id"].is_string()) << device.dump();
    }
}

TEST(ReportJson, FailedRunParsesWithTheError) {
    const JsonRun result = report_json("exit /b 3\r\n", "--json");
    // The program's own status is 1; the query's status, 3, appears only in the error text.
    EXPECT_EQ(result.exit_code, 1u);
    const json& object = result.object;
    EXPECT_EQ(object["status"], "failed");
    EXPECT_EQ(object["error"], "The processor query (\"powershell (Get-CimInstance "
                               "Win32_Processor).Name\") failed with exit status 3.");
    // Asked with contains, because operator[] on a const object requires the key to exist.
    EXPECT_FALSE(object.contains("report"));
}

// Run with no sound server reachable.
TEST(ReportJsonWithoutSoundServer, TheRunFailsAndTheDevicesAreNull) {
    // The processor query succeeds here, so the failure comes from the sound side. The options
    // stand in the opposite order to the complete run's.
    const JsonRun result = report_json("echo CPU\r\n", "--json --devices");
    EXPECT_EQ(result.exit_code, 1u);
    const json& object = result.object;
    EXPECT_EQ(object["status"], "failed") << result.output;
    EXPECT_TRUE(object["error"].is_string()) << result.output;
    // The key stays, with null as its value, and the reason has a key of its own beside the run's
    // error.
    EXPECT_TRUE(object["devices"].is_null()) << result.output;
    EXPECT_TRUE(object["devices_error"].is_string()) << result.output;
}

} // namespace
} // namespace diagnostics
