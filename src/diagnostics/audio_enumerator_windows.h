#pragma once

#include <windows.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <string_view>

#include "win32/com.h"

namespace diagnostics {

// What the audio probes say when COM cannot start on the thread.
inline constexpr std::string_view audio_com_failure =
    "Could not initialise COM for the audio survey";

// The system's audio endpoints. Throws win32::Failure where there is no enumerator.
inline Microsoft::WRL::ComPtr<IMMDeviceEnumerator> audio_device_enumerator() {
    Microsoft::WRL::ComPtr<IMMDeviceEnumerator> enumerator;
    win32::check(win32::create_instance(__uuidof(MMDeviceEnumerator), enumerator),
                 "The audio device enumerator is not available");
    return enumerator;
}

} // namespace diagnostics
