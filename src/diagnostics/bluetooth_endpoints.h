#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which audio endpoints belong to a Bluetooth device, and which of them is a headset's call
// (hands-free) side, whose opening switches the headset to a call's sound, 8 or 16 kHz, and
// silences its music stream.
//
// The enumerator alone does not tell. Where a laptop's own audio driver carries the headset's
// call audio (sideband designs), and with LE Audio devices on Windows 11, the endpoints are
// listed by that driver, not by BTHENUM or BTHHFENUM. They still share the container (the
// "device" that Settings shows) with the Bluetooth devices of the headset.

namespace diagnostics {

// Where an endpoint comes from, as its properties say; each part none where it cannot be read.
struct EndpointOrigin {
    std::optional<std::string> enumerator;    // PKEY_Device_EnumeratorName: USB, BTHENUM...
    std::optional<std::uint32_t> form_factor; // PKEY_AudioEndpoint_FormFactor
    std::optional<std::string> container;     // PKEY_Device_ContainerId, as {xxxxxxxx-...}
};

// The containers of the devices that Bluetooth lists (BTHENUM, BTHLE, BTHLEDEVICE...).
using BluetoothContainers = std::vector<std::string>;

// Whether an enumerator is one of Bluetooth's (its name starts with BTH, in any case).
bool bluetooth_enumerator(std::string_view enumerator);

// Whether an endpoint belongs to a Bluetooth device: Bluetooth lists it, or it shares its
// container with a device that Bluetooth lists. The PC's own container, which holds the
// Bluetooth radio's own devices and every built-in one, never counts.
bool bluetooth_endpoint(const EndpointOrigin& origin, const BluetoothContainers& bluetooth);

// Whether an output is a Bluetooth headset's call side: listed by the hands-free profile
// (BTHHFENUM), or a Bluetooth endpoint whose form factor is a headset's or a handset's. A
// headset's music side is "Headphones" or "Speakers".
bool hands_free_output(const EndpointOrigin& origin, const BluetoothContainers& bluetooth);

} // namespace diagnostics
