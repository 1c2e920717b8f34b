/*
 * Decides from an endpoint's origin alone, without calling Windows, whether it is Bluetooth's and
 * whether it is a headset's call side. The enumerator is tried first, then the container, and for
 * the call side the form factor too.
 */
#include "diagnostics/bluetooth_endpoints.h"

#include <algorithm>

#include "diagnostics/name_matching.h"

namespace diagnostics {

namespace {

// The container of the PC itself: its built-in devices and the Bluetooth radio's own services.
constexpr std::string_view pc_container = "{00000000-0000-0000-ffff-ffffffffffff}";

// EndpointFormFactor's Headset and Handset.
constexpr std::uint32_t headset = 5;
constexpr std::uint32_t handset = 6;

} // namespace

bool bluetooth_enumerator(std::string_view enumerator) {
    return enumerator.size() >= 3 && same_name_ignoring_case(enumerator.substr(0, 3), "BTH");
}

bool bluetooth_endpoint(const EndpointOrigin& origin, const BluetoothContainers& bluetooth) {
    if (origin.enumerator && bluetooth_enumerator(*origin.enumerator)) {
        return true;
    }
    // The PC's container is refused before the search because the radio's own devices can put it
    // in the list; every built-in device would then match.
    if (!origin.container || origin.container->empty() ||
        same_name_ignoring_case(*origin.container, pc_container)) {
        return false;
    }
    return std::ranges::any_of(bluetooth, [&](const std::string& container) {
        return same_name_ignoring_case(container, *origin.container);
    });
}

bool hands_free_output(const EndpointOrigin& origin, const BluetoothContainers& bluetooth) {
    if (origin.enumerator && same_name_ignoring_case(*origin.enumerator, "BTHHFENUM")) {
        return true;
    }
    // An unread form factor equals neither value, so such an endpoint is not taken for a call
    // side.
    return bluetooth_endpoint(origin, bluetooth) &&
           (origin.form_factor == headset || origin.form_factor == handset);
}

} // namespace diagnostics
