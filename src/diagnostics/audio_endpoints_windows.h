#pragma once

#include <windows.h>
#include <mmdeviceapi.h>
#include <propsys.h>
#include <wrl/client.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one walk over the system's audio endpoints that every audio probe takes: the survey, each
// device's detail and the sync measurement.

namespace diagnostics {

struct Endpoint {
    Microsoft::WRL::ComPtr<IMMDevice> device;
    std::string id;                  // the endpoint's ID; empty where it cannot be read
    std::optional<std::string> name; // its friendly name, where it can be read
    std::string name_failure;        // otherwise why not, as a sentence with the system's reason
};

// Every active endpoint of the flow, in the system's order. Throws win32::Failure, opened by
// "Could not list the <what>", when they cannot be listed.
std::vector<Endpoint> active_endpoints(IMMDeviceEnumerator* enumerator, EDataFlow flow,
                                       std::string_view what);

// The endpoint's ID; empty where it cannot be read.
std::string endpoint_id(IMMDevice* device);

// A text property of an endpoint; none where it is missing or not text.
std::optional<std::string> text_property(IPropertyStore* properties, const PROPERTYKEY& key);

// An endpoint's PKEY_Device_EnumeratorName, from its properties: the bus its device hangs on
// (USB, BTHENUM, HDAUDIO...); none where it cannot be read.
std::optional<std::string> enumerator_name(IPropertyStore* properties);

// The default endpoint of the flow for the console role, or none.
std::optional<Endpoint> default_endpoint(IMMDeviceEnumerator* enumerator, EDataFlow flow);

} // namespace diagnostics
