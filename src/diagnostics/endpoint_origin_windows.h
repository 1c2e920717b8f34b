#pragma once

#include <windows.h>
#include <mmdeviceapi.h>

#include "diagnostics/bluetooth_endpoints.h"

// Where an audio endpoint comes from, as Windows tells it: for the rule in bluetooth_endpoints.h.

namespace diagnostics {

// The endpoint's enumerator, form factor and container, each none where it cannot be read.
EndpointOrigin endpoint_origin(IMMDevice* device);

// The containers of the Bluetooth devices present; none where Windows cannot list them.
BluetoothContainers bluetooth_containers();

} // namespace diagnostics
