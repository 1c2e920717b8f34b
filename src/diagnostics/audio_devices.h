#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace diagnostics {

struct CaptureDevice {
    std::string name;
    bool is_loopback = false;
};

// Every device that can capture: the capture endpoints proper, and each active output endpoint,
// which WASAPI can record in loopback mode.
std::vector<CaptureDevice> capture_devices(std::span<const std::string> capture_names,
                                           std::span<const std::string> output_names);

// True when at least one capture device records what an output device plays.
bool has_loopback_device(std::span<const CaptureDevice> capture_devices);

// The output devices that count as speakers: every one whose name lacks "Loopback"
// (case-sensitive, so virtual loopback cables are left out but "loopback" is kept).
std::size_t count_speakers(std::span<const std::string> output_device_names);

} // namespace diagnostics
