/*
 * Turns AudioDeviceDetail records into words, an order and terminal text, working only on the
 * values it is given. device_table passes each record through rows_of, which makes one row for
 * each of the two tables, and aligned_columns lays them out. The classified cells come from
 * form_factor_word and connection. Sorting is a separate step: device_table keeps the order of its
 * input, so order_devices has to run first where grouped rows are wanted.
 */
#include "diagnostics/audio_device_details.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>

#include "diagnostics/terminal_text.h"

namespace diagnostics {

namespace {

// EndpointFormFactor, in its order.
constexpr std::array<std::string_view, 11> form_factor_words = {"Remote network device",
                                                                "Speakers",
                                                                "Line level",
                                                                "Headphones",
                                                                "Microphone",
                                                                "Headset",
                                                                "Handset",
                                                                "Digital passthrough",
                                                                "S/PDIF",
                                                                "Digital display",
                                                                "Unknown"};
// The index of "Digital display" in the array above; the two have to stay in step.
constexpr std::uint32_t digital_audio_display_device = 9;

// Longer names are cut, so that one long name cannot widen every row of the table.
constexpr std::size_t name_columns = 40;

// Changes ASCII letters only and ignores the locale, so the bytes of other UTF-8 characters pass
// through unchanged.
std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

std::string format_number(const char* format, double value) {
    char buffer[32];
    // The size limit cuts a longer result to 31 characters and a terminating null. "%.2f" turns 10
    // into "10.00".
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The device's cells of the two tables: what it is, and how its shared-mode stream behaves.
struct DeviceRows {
    std::vector<std::string> device;
    std::vector<std::string> stream;
};

DeviceRows rows_of(const AudioDeviceDetail& d) {
    const bool output = d.flow == AudioDeviceDetail::Flow::output;
    // In the cells "?" means that the value is missing and "-" that it does not apply, as for
    // loopback on a capture device.
    std::string format = "?";
    if (d.mix_format) {
        // Reads, for example, "48000 Hz, 2 ch, 32-bit".
        format = std::to_string(d.mix_format->sample_rate) + " Hz, " +
                 std::to_string(d.mix_format->channels) + " ch, " +
                 std::to_string(d.mix_format->bits_per_sample) + "-bit";
    }
    const auto period = [](const std::optional<double>& ms) {
        return ms ? format_number("%.2f", *ms) : std::string("?");
    };
    std::string loopback = "-";
    std::string latency = "-";
    std::string buffer = "-";
    if (output) {
        // Three cases: no answer gives "?", and otherwise the answer itself picks "opens" or
        // "fails". The presence test comes first, since an empty optional must not be read.
        loopback = !d.loopback_opens ? "?" : *d.loopback_opens ? "opens" : "fails";
        latency = period(d.stream_latency_ms);
        buffer = period(d.buffer_ms);
    }
    // A name is the device's own text: one row and at most name_columns, whatever it holds.
    const std::string name = d.name ? table_cell(*d.name, name_columns) : "?";
    // The cells follow the headings in device_table, six and then five; a column added there needs
    // its cell at the same place here.
    return {{name, output ? "output" : "capture", d.is_default ? "yes" : "no",
             d.form_factor ? form_factor_word(*d.form_factor) : "?",
             connection(d.enumerator, d.form_factor), loopback},
            {name, format, period(d.default_period_ms) + " / " + period(d.minimum_period_ms),
             latency, buffer}};
}

} // namespace

std::string form_factor_word(std::uint32_t form_factor) {
    // The range check guards the array: 3 gives "Headphones", while 11 is past the end and gives
    // "Unknown".
    return std::string(form_factor < form_factor_words.size() ? form_factor_words[form_factor]
                                                              : "Unknown");
}

std::string connection(const std::optional<std::string>& enumerator,
                       const std::optional<std::uint32_t>& form_factor) {
    // Tested before the enumerator, because display audio often sits on an HDAUDIO device and
    // would read "built-in". An empty form factor compares unequal and falls through.
    if (form_factor == digital_audio_display_device) {
        return "HDMI/DisplayPort";
    }
    if (!enumerator) {
        return "unknown";
    }
    const std::string name = upper(*enumerator);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the names below must match whole.
    if (name.rfind("BTH", 0) == 0) { // BTHENUM, BTHHFENUM, BTHLEDEVICE
        return "Bluetooth";
    }
    if (name == "USB") {
        return "USB";
    }
    if (name == "HDAUDIO" || name == "INTELAUDIO" || name == "ACPI" || name == "PCI") {
        return "built-in";
    }
    if (name == "ROOT" || name == "SWD" || name == "SW") {
        return "virtual";
    }
    return "unknown";
}

void order_devices(std::vector<AudioDeviceDetail>& devices) {
    const auto key = [](const AudioDeviceDetail& d) {
        const bool output = d.flow == AudioDeviceDetail::Flow::output;
        // The default output gets 0, other outputs 1 and captures 2, the default capture included.
        const int group = output && d.is_default ? 0 : output ? 1 : 2;
        // Tuples compare from left to right: group, then name byte by byte, then ID to settle
        // equal names. A missing name counts as empty and leads its group.
        return std::make_tuple(group, d.name.value_or(""), d.id);
    };
    std::stable_sort(
        devices.begin(), devices.end(),
        [&](const AudioDeviceDetail& a, const AudioDeviceDetail& b) { return key(a) < key(b); });
}

std::string device_table(const std::vector<AudioDeviceDetail>& devices) {
    // Two tables, so that each fits a console of 120 columns with names of 40.
    std::vector<std::vector<std::string>> what = {
        {"Name", "Flow", "Default", "Form factor", "Connection", "Loopback"}};
    // The headings are the first row of each table, so with no devices both still show them.
    std::vector<std::vector<std::string>> streams = {
        {"Name", "Mix format", "Period ms", "Latency ms", "Buffer ms"}};
    for (const AudioDeviceDetail& device : devices) {
        DeviceRows rows = rows_of(device);
        what.push_back(std::move(rows.device));
        streams.push_back(std::move(rows.stream));
    }
    return aligned_columns(what) + "\n" + aligned_columns(streams);
}

} // namespace diagnostics
