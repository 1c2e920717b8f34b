#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/audio_device_details.h"
#include "diagnostics/diagnostic.h"

// The console companion's --json output: one JSON object per run (docs/json.md).

// {"status": "complete", the run's values...}
std::string complete_json(const diagnostics::DiagnosticOutcome& outcome);
// {"status": "failed", "error": description}
std::string failed_json(std::string_view description);

// The same object with "devices" added: the devices' rows, or null with "devices_error" where
// the devices could not be listed.
std::string with_devices(const std::string& object,
                         const std::vector<diagnostics::AudioDeviceDetail>& devices);
std::string with_devices_error(const std::string& object, std::string_view description);
