/*
 * Lists the active outputs and captures and picks out the default microphone. One snapshot of the
 * Bluetooth containers serves both lists, so their entries are judged alike. The default is looked
 * up last and matched by id against the finished captures.
 */
#include "measurement/sync_measurement.h"

#include <windows.h>
#include <mmdeviceapi.h>

#include "diagnostics/audio_endpoints_windows.h"
#include "diagnostics/endpoint_origin_windows.h"
#include "measurement/endpoint_names.h"
#include "measurement/sync_endpoints.h"

// The endpoints that a measurement can use, as the system lists them.

namespace diagnostics {

namespace {

// Endpoints without a name are dropped, so the result may be shorter than the input.
std::vector<AudioEndpointName> named(std::vector<Endpoint> endpoints, EDataFlow flow,
                                     const BluetoothContainers& bluetooth) {
    std::vector<AudioEndpointName> result;
    for (Endpoint& endpoint : endpoints) {
        if (endpoint.name) {
            const EndpointOrigin origin = endpoint_origin(endpoint.device.Get());
            AudioEndpointName listed{endpoint.id, std::move(*endpoint.name),
                                     flow == eRender && hands_free_output(origin, bluetooth)};
            if (flow == eCapture) {
                // Reads the name from the new entry, since the endpoint's own was moved from
                // above.
                listed.refusal =
                    microphone_refusal(listed.name, bluetooth_endpoint(origin, bluetooth))
                        .value_or("");
            }
            result.push_back(std::move(listed));
        }
    }
    return result;
}

} // namespace

SyncEndpoints list_sync_endpoints() {
    const AudioSession session;
    const BluetoothContainers bluetooth = bluetooth_containers();
    SyncEndpoints endpoints;
    endpoints.outputs = named(active_endpoints(session.enumerator(), eRender, "output devices"),
                              eRender, bluetooth);
    endpoints.captures = named(active_endpoints(session.enumerator(), eCapture, "capture devices"),
                               eCapture, bluetooth);
    tell_apart(endpoints.outputs);
    tell_apart(endpoints.captures);
    // Without a default microphone, or with a nameless one, default_capture stays as constructed.
    if (std::optional<Endpoint> microphone = default_endpoint(session.enumerator(), eCapture);
        microphone && microphone->name) {
        endpoints.default_capture = AudioEndpointName{microphone->id, *microphone->name};
        // Prefers the listed entry, which carries the refusal and whatever tell_apart did; the
        // bare id and name remain only where no capture matches.
        for (const AudioEndpointName& capture : endpoints.captures) {
            if (capture.id == microphone->id) {
                endpoints.default_capture = capture;
            }
        }
    }
    return endpoints;
}

} // namespace diagnostics
