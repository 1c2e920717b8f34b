/*
 * Merges capture and output device names into one list of capture sources, and answers two
 * questions about such lists in a single pass each.
 */
#include "diagnostics/audio_devices.h"

#include <algorithm>

namespace diagnostics {

std::vector<CaptureDevice> capture_devices(std::span<const std::string> capture_names,
                                           std::span<const std::string> output_names) {
    std::vector<CaptureDevice> devices;
    devices.reserve(capture_names.size() + output_names.size());
    for (const std::string& name : capture_names) {
        devices.push_back({name, false});
    }
    // Outputs follow the captures and carry the loopback flag. Names are not merged: one found in
    // both lists gives two entries, told apart by the flag.
    for (const std::string& name : output_names) {
        devices.push_back({name, true});
    }
    return devices;
}

bool has_loopback_device(std::span<const CaptureDevice> capture_devices) {
    // An empty list gives false.
    return std::any_of(capture_devices.begin(), capture_devices.end(),
                       [](const CaptureDevice& device) { return device.is_loopback; });
}

std::size_t count_speakers(std::span<const std::string> output_device_names) {
    // Each name without the word counts, an empty or repeated one too; no names give 0.
    return static_cast<std::size_t>(
        std::count_if(output_device_names.begin(), output_device_names.end(),
                      [](const std::string& name) { return name.find("Loopback") == name.npos; }));
}

} // namespace diagnostics
