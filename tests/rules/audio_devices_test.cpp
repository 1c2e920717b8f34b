#include "diagnostics/audio_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diagnostics {
namespace {

TEST(HasLoopbackDevice, TrueOnlyWhenOneDeviceIsALoopback) {
    EXPECT_FALSE(has_loopback_device({}));
    const std::vector<CaptureDevice> microphones = {{"Microphone", false}, {"Line In", false}};
    EXPECT_FALSE(has_loopback_device(microphones));
    const std::vector<CaptureDevice> with_loopback = {{"Microphone", false}, {"Speakers", true}};
    EXPECT_TRUE(has_loopback_device(with_loopback));
}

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
