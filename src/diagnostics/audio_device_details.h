#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diagnostics {

// One active audio endpoint in detail: what decides whether several speakers stay in sync. A
// value that the system would not give is empty; the device keeps its row.
struct AudioDeviceDetail {
    enum class Flow { output, capture };
    struct MixFormat {
        std::uint32_t sample_rate = 0; // Hz
        std::uint32_t channels = 0;
        std::uint32_t bits_per_sample = 0;
    };

    std::string id; // the endpoint ID
    std::optional<std::string> name;
    Flow flow = Flow::output;
    bool is_default = false;                  // the default device of its flow for the console role
    std::optional<std::uint32_t> form_factor; // an EndpointFormFactor value
    std::optional<std::string> enumerator;    // the device's enumerator, such as "USB"
    std::optional<MixFormat> mix_format;      // the shared-mode mix format
    std::optional<double> default_period_ms;
    std::optional<double> minimum_period_ms;
    std::optional<bool> loopback_opens; // outputs only: a loopback capture stream opens on it
    // Outputs only: a shared-mode render stream's latency (IAudioClient::GetStreamLatency) and
    // buffer, the static part of the delay before a speaker is heard.
    std::optional<double> stream_latency_ms;
    std::optional<double> buffer_ms;
};

// The form factor as a word ("Speakers", "Headphones", "Digital display", ...).
std::string form_factor_word(std::uint32_t form_factor);

// How the device is connected, from its enumerator and form factor: "Bluetooth", "USB",
// "HDMI/DisplayPort", "built-in", "virtual", or "unknown" where the system does not say.
std::string connection(const std::optional<std::string>& enumerator,
                       const std::optional<std::uint32_t>& form_factor);

// Default output first, then the other outputs, then the captures, each group by name.
void order_devices(std::vector<AudioDeviceDetail>& devices);

// The devices as two tables whose columns line up in a terminal, what each device is and how
// its shared-mode stream behaves, one row per device in each and each within 120 columns: control
// characters in a name show as escapes and a name of more than 40 columns is cut with "…".
// Values that are missing read "?".
std::string device_table(const std::vector<AudioDeviceDetail>& devices);

} // namespace diagnostics
