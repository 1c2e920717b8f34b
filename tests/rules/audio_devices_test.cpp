/*
 * Checks the rules that turn lists of endpoint names into capture devices and a speaker count.
 * capture_devices joins the capture endpoints and the outputs into one list, has_loopback_device
 * looks for a loopback among its entries, and count_speakers works on the output names alone.
 */
#include "diagnostics/audio_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diagnostics {
namespace {

// One loopback among the devices is enough, and an empty list has none.
TEST(HasLoopbackDevice, TrueOnlyWhenOneDeviceIsALoopback) {
    EXPECT_FALSE(has_loopback_device({}));
    const std::vector<CaptureDevice> microphones = {{"Microphone", false}, {"Line In", false}};
    EXPECT_FALSE(has_loopback_device(microphones));
    const std::vector<CaptureDevice> with_loopback = {{"Microphone", false}, {"Speakers", true}};
    EXPECT_TRUE(has_loopback_device(with_loopback));
}

// WASAPI records any active output in loopback mode, so an output alone is a loopback source,
// even one that does not count as a speaker.
TEST(CaptureDevices, EveryOutputIsALoopbackSourceBesideTheCaptureEndpoints) {
    struct Case {
        std::vector<std::string> capture;
        std::vector<std::string> outputs;
        bool loopback;
    };
    const Case cases[] = {
        {{}, {}, false},
        {{"Microphone", "Line In"}, {}, false},
        {{}, {"Speakers"}, true},
        {{}, {"Virtual Loopback Cable"}, true},
        {{"Microphone"}, {"Speakers", "Headphones"}, true},
    };
    for (const Case& c : cases) {
        const std::vector<CaptureDevice> devices = capture_devices(c.capture, c.outputs);
        const std::string name =
            testing::PrintToString(c.capture) + " + outputs " + testing::PrintToString(c.outputs);
        ASSERT_EQ(devices.size(), c.capture.size() + c.outputs.size()) << name;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            // Capture endpoints come first, then the outputs, each in the order given. With one
            // microphone and two outputs, index 0 is the microphone and index 2 is outputs[2 - 1],
            // Headphones.
            const bool is_output = i >= c.capture.size();
            EXPECT_EQ(devices[i].name, is_output ? c.outputs[i - c.capture.size()] : c.capture[i])
                << name;
            EXPECT_EQ(devices[i].is_loopback, is_output) << name << ": " << devices[i].name;
        }
        EXPECT_EQ(has_loopback_device(devices), c.loopback) << name;
    }
}

// A name is left out when it contains "Loopback" anywhere, with exactly that capital. Of LOOPBACK,
// Loopback and xLoopbackx only the first counts, giving 1. An empty name still counts as a
// speaker.
TEST(CountSpeakers, LeavesOutNamesWithCapitalLoopback) {
    struct Case {
        std::vector<std::string> names;
        std::size_t count;
    };
    const Case cases[] = {
        {{}, 0},
        {{"Speakers"}, 1},
        {{"Speakers", "Virtual Loopback Cable"}, 1},
        {{"Speakers", "studio loopback bus"}, 2}, // lower case is a speaker
        {{"LOOPBACK", "Loopback", "xLoopbackx"}, 1},
        {{"", "Desk", "Desk"}, 3}, // same names count twice
    };
    for (const Case& c : cases) {
        EXPECT_EQ(count_speakers(c.names), c.count) << testing::PrintToString(c.names);
    }
}

} // namespace
} // namespace diagnostics
