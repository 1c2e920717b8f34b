// The audio survey against the real endpoints that Wine shows for the test's PulseAudio daemon.

#include "diagnostics/probes.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <regex>
#include <thread>

#include "diagnostics/audio_endpoints_windows.h"
#include "win32/failure.h"
#include "win32/wide_text.h"

namespace diagnostics {
namespace {

using win32::to_utf8;
using win32::to_wide;

// The daemon that the test run starts has four null sinks: "Desk Speakers",
// "Küchen Lautsprecher ♪", "Virtual Loopback Cable" and "Studio loopback bus". Wine adds one
// more output endpoint, "PulseAudio", which follows the server's default and is the default
// output device itself.
TEST(AudioSurvey, ReadsTheEndpointsOfTheSoundServer) {
    const AudioSurvey survey = survey_audio();
    EXPECT_EQ(survey.default_spk_name, "PulseAudio");
    EXPECT_TRUE(survey.loopback);
    // Five output endpoints less the one with "Loopback" in its name; "loopback" counts.
    EXPECT_EQ(survey.speaker_count, 4u);
}

// What a second CoInitializeEx says about the apartment that the survey left behind.
HRESULT survey_and_probe(DWORD apartment_before) {
    HRESULT probe = E_UNEXPECTED;
    std::thread([&] {
        const bool initialise_first = apartment_before != ~0u;
        if (initialise_first) {
            CoInitializeEx(nullptr, apartment_before);
        }
        survey_audio();
        probe = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(probe)) {
            CoUninitialize();
        }
        if (initialise_first) {
            CoUninitialize();
        }
    }).join();
    return probe;
}

TEST(AudioSurvey, WorksInAnyApartmentAndLeavesItAsItWas) {
    EXPECT_EQ(survey_and_probe(~0u), S_OK) << "COM left initialised on a fresh thread";
    EXPECT_EQ(survey_and_probe(COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE)
        << "the GUI thread's apartment changed";
    EXPECT_EQ(survey_and_probe(COINIT_MULTITHREADED), S_FALSE);
}

TEST(WideText, RoundTripsNonAsciiNames) {
    const std::string name = "K\xC3\xBC"
                             "chen Lautsprecher \xE2\x99\xAA \xF0\x9F\x94\x8A";
    EXPECT_EQ(to_wide(name), L"K\u00FCchen Lautsprecher \u266A \U0001F50A");
    EXPECT_EQ(to_utf8(to_wide(name)), name);
    EXPECT_EQ(to_utf8(L""), "");
}

// Run with no sound server: with Wine's ALSA fallback there is no default device; without any
// driver there is no enumerator. Either way the survey fails with the system's message.
TEST(AudioSurveyWithoutSoundServer, FailsWithTheSystemsDescription) {
    try {
        survey_audio();
        FAIL() << "the survey found a sound system";
    } catch (const win32::Failure& error) {
        // The system's reason, then what to do about it.
        EXPECT_TRUE(std::regex_match(
            error.what(),
            std::regex("(No default output device was found: .+ \\(0x8[0-9A-F]{7}\\)\\. Plug in "
                       "or turn on speakers or headphones .+|The audio device enumerator is not "
                       "available: .+ \\(0x8[0-9A-F]{7}\\)\\. Check that the Windows Audio "
                       "service is running .+)")))
            << error.what();
    }
}

// Core Audio's own codes have no text in the system's message table; the ones a person can act
// on are explained, and every other code keeps the system's text or its number.
TEST(AudioFailure, CoreAudioCodesAreExplainedAndOthersKeepTheSystemsText) {
    const struct {
        HRESULT code;
        const char* expected;
    } cases[] = {
        {static_cast<HRESULT>(0x88890008), "^Opening: The device does not accept its own sample "
                                           "format for shared use; .* \\(0x88890008\\)$"},
        {static_cast<HRESULT>(0x88890004), "^Opening: The device was unplugged, disabled or "
                                           "reconfigured; plug it in or turn it on, then try "
                                           "again\\. \\(0x88890004\\)$"},
        {static_cast<HRESULT>(0x88890001), "^Opening: error 0x88890001$"},
        {E_ACCESSDENIED, "^Opening: .*[Aa]ccess.* \\(0x80070005\\)$"},
    };
    for (const auto& c : cases) {
        const std::string text = describe_audio_failure("Opening", c.code);
        EXPECT_TRUE(std::regex_search(text, std::regex(c.expected))) << text;
        EXPECT_THROW(check_audio(c.code, "Opening"), win32::Failure);
    }
    EXPECT_NO_THROW(check_audio(S_FALSE, "Opening"));
}

} // namespace
} // namespace diagnostics
