#include "diagnostics/audio_device_details.h"

#include <gtest/gtest.h>

#include <sstream>

namespace diagnostics {
namespace {

using Flow = AudioDeviceDetail::Flow;

TEST(Connection, FollowsTheEnumeratorAndTheFormFactor) {
    constexpr std::uint32_t speakers = 1;
    constexpr std::uint32_t headphones = 3;
    constexpr std::uint32_t digital_display = 9;
    struct Case {
        std::optional<std::string> enumerator;
        std::optional<std::uint32_t> form_factor;
        std::string connection;
    };
    const Case cases[] = {
        {"BTHENUM", headphones, "Bluetooth"},
        {"BTHHFENUM", std::nullopt, "Bluetooth"},
        {"BTHLEDevice", speakers, "Bluetooth"},
        {"USB", speakers, "USB"},
        {"usb", speakers, "USB"},
        {"HDAUDIO", digital_display, "HDMI/DisplayPort"},
        {"INTELAUDIO", digital_display, "HDMI/DisplayPort"},
        {std::nullopt, digital_display, "HDMI/DisplayPort"},
        {"HDAUDIO", speakers, "built-in"},
        {"INTELAUDIO", headphones, "built-in"},
        {"ROOT", speakers, "virtual"},
        {"SWD", speakers, "virtual"},
        {std::nullopt, speakers, "unknown"}, // what Wine shows
        {std::nullopt, std::nullopt, "unknown"},
        {"SOMETHINGELSE", speakers, "unknown"},
        {"", speakers, "unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connection(c.enumerator, c.form_factor), c.connection)
            << c.enumerator.value_or("(none)") << " / "
            << (c.form_factor ? std::to_string(*c.form_factor) : "(none)");
    }
}

TEST(FormFactorWord, NamesEveryEndpointFormFactor) {
    EXPECT_EQ(form_factor_word(1), "Speakers");
    EXPECT_EQ(form_factor_word(2), "Line level");
    EXPECT_EQ(form_factor_word(3), "Headphones");
    EXPECT_EQ(form_factor_word(4), "Microphone");
    EXPECT_EQ(form_factor_word(5), "Headset");
    EXPECT_EQ(form_factor_word(9), "Digital display");
    EXPECT_EQ(form_factor_word(10), "Unknown");
    EXPECT_EQ(form_factor_word(77), "Unknown");
}

AudioDeviceDetail device(std::string name, Flow flow, bool is_default = false) {
    AudioDeviceDetail d;
    d.id = "{id}." + name;
    d.name = std::move(name);
    d.flow = flow;
    d.is_default = is_default;
    return d;
}

TEST(OrderDevices, DefaultOutputThenOutputsThenCapturesByName) {
    std::vector<AudioDeviceDetail> devices = {
        device("Monitor of Desk", Flow::capture, true),
        device("Kitchen", Flow::output),
        device("PulseAudio", Flow::output, true),
        device("Desk Speakers", Flow::output),
        device("Microphone", Flow::capture),
    };
    order_devices(devices);
    std::vector<std::string> names;
    for (const AudioDeviceDetail& d : devices) {
        names.push_back(*d.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"PulseAudio", "Desk Speakers", "Kitchen",
                                               "Microphone", "Monitor of Desk"}));
}

TEST(DeviceTable, ColumnsLineUpAndNamesShowWhole) {
    AudioDeviceDetail desk = device("Desk Speakers", Flow::output, true);
    desk.form_factor = 1;
    desk.mix_format = AudioDeviceDetail::MixFormat{48000, 2, 32};
    desk.default_period_ms = 10;
    desk.minimum_period_ms = 3;
    desk.loopback_opens = true;
    AudioDeviceDetail kitchen =
        device("K\u00FCchen Lautsprecher \u266A (a long name)", Flow::output);
    kitchen.enumerator = "BTHENUM";
    AudioDeviceDetail monitor = device("Monitor of Desk Speakers", Flow::capture);
    monitor.form_factor = 2;

    const std::string table = device_table({desk, kitchen, monitor});
    std::istringstream lines(table);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 4u) << table;
    EXPECT_EQ(rows[1],
              "Desk Speakers                        output   yes      Speakers     unknown     "
              "48000 Hz, 2 ch, 32-bit  10.00 / 3.00  opens");
    EXPECT_NE(rows[2].find("K\u00FCchen Lautsprecher \u266A (a long name)"), std::string::npos);
    EXPECT_NE(rows[2].find("Bluetooth"), std::string::npos);
    EXPECT_NE(rows[2].find("?  "), std::string::npos) << "missing values read ?";
    EXPECT_NE(rows[3].find("Line level"), std::string::npos);
    // Each column starts at the same code point in every row.
    const auto column = [](const std::string& row, std::string_view cell) {
        const std::size_t bytes = row.find(cell);
        std::size_t points = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            points += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80 ? 1 : 0;
        }
        return points;
    };
    EXPECT_EQ(column(rows[0], "Flow"), column(rows[1], "output"));
    EXPECT_EQ(column(rows[0], "Flow"), column(rows[2], "output"));
    EXPECT_EQ(column(rows[0], "Flow"), column(rows[3], "capture"));
    EXPECT_EQ(column(rows[0], "Loopback"), column(rows[1], "opens"));
    EXPECT_EQ(column(rows[3], "-"), column(rows[0], "Loopback")) << "captures have no loopback";
}

} // namespace
} // namespace diagnostics
