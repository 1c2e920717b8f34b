/*
 * Checks how an audio device's raw properties become words, an order and a text table. The tests
 * of wording and order call their functions directly. The table tests build devices with device(),
 * hand them to device_table, split the text at its blank line with tables_of and compare positions
 * with column(), which counts terminal columns and not bytes. Both parts open with a header row
 * and keep the order of the devices passed in, so device i is row i + 1 in each.
 */
#include "diagnostics/audio_device_details.h"
#include "diagnostics/terminal_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace diagnostics {
namespace {

using Flow = AudioDeviceDetail::Flow;

// A Bluetooth enumerator decides whatever the form factor is, and a digital display decides before
// the sound card's enumerator: HDAUDIO with form factor 9 is HDMI/DisplayPort, with form factor 1
// it is built-in. The enumerator matches in either case, and a missing, empty or unlisted one
// gives "unknown" unless the form factor is a display.
TEST(Connection, FollowsTheEnumeratorAndTheFormFactor) {
    // These are the numbers of Windows' EndpointFormFactor enumeration.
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
    // 10 is the enumeration's own unknown value and 77 lies outside it; both read the same, so a
    // number added by a later Windows still gets a word.
    EXPECT_EQ(form_factor_word(10), "Unknown");
    EXPECT_EQ(form_factor_word(77), "Unknown");
}

// Makes a device with only its identity, flow and default flag set; the properties a test leaves
// alone stay unread, which the table shows as ? or -.
AudioDeviceDetail device(std::string name, Flow flow, bool is_default = false) {
    AudioDeviceDetail d;
    // The id has to be built before the name is moved from, because the string's content is
    // unspecified afterwards.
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
    // PulseAudio comes first as the default output, although Desk Speakers and Kitchen sort before
    // it by name. Being the default gives a capture no such lead: Monitor of Desk stays behind
    // Microphone.
    order_devices(devices);
    std::vector<std::string> names;
    for (const AudioDeviceDetail& d : devices) {
        names.push_back(*d.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"PulseAudio", "Desk Speakers", "Kitchen",
                                               "Microphone", "Monitor of Desk"}));
}

// The table's two parts, what each device is and its stream, each as its lines.
struct Tables {
    std::vector<std::string> devices;
    std::vector<std::string> streams;
};
// Lines go to the first part until an empty line switches to the second. The empty line itself is
// dropped, and text without one leaves streams empty, which the size checks in the tests then
// catch.
Tables tables_of(const std::string& text) {
    std::istringstream lines(text);
    Tables tables;
    std::vector<std::string>* part = &tables.devices;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            part = &tables.streams;
        } else {
            part->push_back(line);
        }
    }
    return tables;
}

// The terminal column at which a cell starts in a row.
std::size_t column(const std::string& row, std::string_view cell) {
    // Measures the text before the first match, so the cell's text must not also occur in the
    // device's name. A cell that isn't found gives the width of the whole row instead of an error,
    // because substr accepts npos as a length.
    return terminal_width(std::string_view(row).substr(0, row.find(cell)));
}

TEST(DeviceTable, ColumnsLineUpAndNamesShowWhole) {
    AudioDeviceDetail desk = device("Desk Speakers", Flow::output, true);
    desk.form_factor = 1;
    desk.mix_format = AudioDeviceDetail::MixFormat{48000, 2, 32};
    desk.default_period_ms = 10;
    desk.minimum_period_ms = 3;
    desk.loopback_opens = true;
    desk.stream_latency_ms = 20;
    desk.buffer_ms = 22.5;
    // This name takes 35 terminal columns but 38 bytes in UTF-8, so padding counted in bytes would
    // shift its row against the others.
    AudioDeviceDetail kitchen =
        device("K\u00FCchen Lautsprecher \u266A (a long name)", Flow::output);
    kitchen.enumerator = "BTHENUM";
    AudioDeviceDetail monitor = device("Monitor of Desk Speakers", Flow::capture);
    monitor.form_factor = 2;

    const std::string table = device_table({desk, kitchen, monitor});
    const auto [rows, streams] = tables_of(table);
    // A header and three devices make four rows. The check must stop the test on failure, since
    // the lines below index the rows.
    ASSERT_EQ(rows.size(), 4u) << table;
    ASSERT_EQ(streams.size(), 4u) << table;
    // The name column is as wide as the longest name, 35 columns, with two spaces after it, so
    // "output" starts at column 37 in every output's row.
    EXPECT_EQ(rows[1], "Desk Speakers                        output   yes      Speakers     "
                       "unknown     opens");
    // The periods read default / minimum, and every time has two decimals: 22.5 becomes 22.50.
    EXPECT_EQ(streams[1], "Desk Speakers                        48000 Hz, 2 ch, 32-bit  "
                          "10.00 / 3.00  20.00       22.50");
    EXPECT_NE(rows[2].find("K\u00FCchen Lautsprecher \u266A (a long name)"), std::string::npos);
    EXPECT_NE(rows[2].find("Bluetooth"), std::string::npos);
    EXPECT_NE(rows[2].find("?  "), std::string::npos) << "missing values read ?";
    EXPECT_NE(rows[3].find("Line level"), std::string::npos);
    EXPECT_EQ(column(rows[0], "Flow"), column(rows[1], "output"));
    EXPECT_EQ(column(rows[0], "Flow"), column(rows[2], "output"));
    EXPECT_EQ(column(rows[0], "Flow"), column(rows[3], "capture"));
    EXPECT_EQ(column(rows[0], "Loopback"), column(rows[1], "opens"));
    EXPECT_EQ(rows[3].substr(rows[3].size() - 1), "-") << "captures have no loopback";
    EXPECT_EQ(column(streams[0], "Latency ms"), column(streams[1], "20.00"));
    // The first hyphen in this row has to be the latency cell, which holds only because neither
    // the device's name nor an earlier cell contains one.
    EXPECT_EQ(column(streams[3], "-"), column(streams[0], "Latency ms"))
        << "captures have no render stream";
}

// The widest values each column can hold, with names of 40 columns and more, still fit a
// console of 120 columns.
TEST(DeviceTable, FitsAConsoleOf120Columns) {
    AudioDeviceDetail network = device(std::string(60, 'n'), Flow::output);
    network.form_factor = 0; // "Remote network device"
    network.enumerator = "BTHENUM";
    network.mix_format = AudioDeviceDetail::MixFormat{192000, 8, 32};
    network.default_period_ms = 10.6667;
    network.minimum_period_ms = 2.6667;
    network.loopback_opens = false;
    network.stream_latency_ms = 123.45;
    network.buffer_ms = 1000.0;
    // Forty letters and two wide characters take 44 columns, so this name is over the 40-column
    // limit too.
    AudioDeviceDetail display = device(std::string(40, 'd') + "\u30B9\u30D4", Flow::capture);
    display.form_factor = 7; // "Digital passthrough"
    display.enumerator = "HDAUDIO";
    AudioDeviceDetail hdmi = device("HDMI", Flow::output);
    hdmi.form_factor = 9; // "Digital display", "HDMI/DisplayPort"
    const std::string table = device_table({network, display, hdmi});
    // The braced list holds its own two vectors, so they outlive the temporary Tables they come
    // from.
    for (const auto& part : {tables_of(table).devices, tables_of(table).streams}) {
        for (const std::string& row : part) {
            EXPECT_LE(terminal_width(row), 120u) << row;
        }
    }
}

// Names are the devices' own text: whatever they hold, each device keeps one row, every column
// starts at the same terminal column, and nothing in a name reaches the terminal as a control.
TEST(DeviceTable, KeepsItsShapeWhateverTheNamesHold) {
    struct Case {
        const char* what;
        std::string name;
        std::string shown; // what the row starts with
    };
    // Each emoji is four bytes and two columns wide: 240,000 bytes that would fill 120,000 columns
    // if the name weren't cut.
    std::string many_emoji;
    for (int i = 0; i < 60000; ++i) {
        many_emoji += "\U0001F50A";
    }
    const Case cases[] = {
        {"wide CJK", "\u30B9\u30D4\u30FC\u30AB\u30FC \u5BA2\u5EF3", "\u30B9\u30D4\u30FC"},
        {"emoji", "\U0001F50A\U0001F50A Party \U0001F3B6", "\U0001F50A\U0001F50A Party"},
        {"combining marks", "Cafe\u0301 Spe\u0301akers", "Cafe\u0301 Spe\u0301akers"},
        {"right to left", "\u0633\u0645\u0651\u0627\u0639\u0629", "\u0633\u0645\u0651"},
        {"escape sequences", "\x1B]0;PWNED-TITLE\x07\x1B[31mred", "\\x1B]0;PWNED-TITLE\\x07"},
        {"line breaks", "two\nrows\r\u2028\u0085", "two\\x0Arows\\x0D\\u2028\\u0085"},
        {"a bidirectional override", "\u202Etxt.exe", "\\u202Etxt.exe"},
        {"60,000 characters", std::string(60000, 'x'), std::string(39, 'x') + "\u2026 "},
        {"60,000 emoji", many_emoji, "\U0001F50A\U0001F50A"},
    };
    std::vector<AudioDeviceDetail> devices;
    for (const Case& c : cases) {
        devices.push_back(device(c.name, Flow::output));
    }
    // A capture after all the odd names shows that the rows below them still line up.
    devices.push_back(device("Monitor of Desk Speakers", Flow::capture));
    const std::string table = device_table(devices);
    const auto [rows, streams] = tables_of(table);
    // A line break let through from a name would add a row here. The sizes are asserted first
    // because the loop reads rows[i + 1] and streams[i + 1].
    ASSERT_EQ(rows.size(), devices.size() + 1) << "one row per device:\n" << table;
    ASSERT_EQ(streams.size(), devices.size() + 1) << "one row per device:\n" << table;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The name opens the row in both parts, so both must show it in the same cleaned form.
        for (const std::string& row : {rows[i + 1], streams[i + 1]}) {
            EXPECT_TRUE(row.starts_with(cases[i].shown)) << cases[i].what << ": " << row;
            EXPECT_EQ(row.find('\x1B'), std::string::npos) << cases[i].what;
            EXPECT_EQ(row.find('\r'), std::string::npos) << cases[i].what;
        }
        const std::string& row = rows[i + 1];
        EXPECT_EQ(column(row, "output"), column(rows[0], "Flow")) << cases[i].what << ": " << row;
        // 42 is the 40 columns a name may take plus the two spaces that separate it from the next
        // cell.
        EXPECT_LE(column(row, "output"), 42u) << cases[i].what << ": names are cut at 40 columns";
    }
    EXPECT_EQ(column(rows.back(), "capture"), column(rows[0], "Flow"));
}

} // namespace
} // namespace diagnostics
