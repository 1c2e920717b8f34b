#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/audio_device_details.h"
#include "diagnostics/diagnostic.h"

// The console companion's --json output: one JSON object per run (docs/json.md).

// What --devices found: the devices, or why they could not be listed (error not empty).
struct DeviceListing {
    std::vector<diagnostics::AudioDeviceDetail> devices;
    std::string error;
};

// {"status": "complete", the run's values...}, with "devices" where a listing is given: its rows,
// or null with "devices_error".
std::string complete_json(const diagnostics::DiagnosticOutcome& outcome,
                          const DeviceListing* devices = nullptr);
// {"status": "failed", "error": description}, with "devices" as above.
std::string failed_json(std::string_view description, const DeviceListing* devices = nullptr);
