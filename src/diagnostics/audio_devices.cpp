#include "diagnostics/audio_devices.h"

#include <algorithm>

namespace diagnostics {

bool has_loopback_device(std::span<const CaptureDevice> capture_devices) {
    return std::any_of(capture_devices.begin(), capture_devices.end(),
                       [](const CaptureDevice& device) { return device.is_loopback; });
}

std::size_t count_speakers(std::span<const std::string> output_device_names) {
    return static_cast<std::size_t>(
        std::count_if(output_device_names.begin(), output_device_names.end(),
                      [](const std::string& name) { return name.find("Loopback") == name.npos; }));
}

} // namespace diagnostics
