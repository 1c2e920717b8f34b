#pragma once

#include <string>
#include <vector>

#include "diagnostics/audio_device_details.h"

// What the console companion's --devices found: the devices, or why they could not be listed
// (error not empty).
struct DeviceListing {
    std::vector<diagnostics::AudioDeviceDetail> devices;
    std::string error;
};
