#pragma once

#include <windows.h>
#include <mmdeviceapi.h>
#include <propsys.h>
#include <wrl/client.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/com.h"

// The audio plumbing that every audio probe shares (the survey, each device's detail and the sync
// measurement): the session, the one walk over the system's audio endpoints, Core Audio's time
// unit and its failures' texts.

namespace diagnostics {

// What the audio probes say when COM cannot start on the thread.
inline constexpr std::string_view audio_com_failure =
    "Could not initialise COM for the audio survey";

// One audio job on this thread: COM, joined as ComApartment does, and the system's audio endpoint
// enumerator. Declare it before every COM object of the job, so that they are all released
// before COM is left. Throws win32::Failure where COM cannot start or there is no enumerator.
class AudioSession {
  public:
    AudioSession();
    IMMDeviceEnumerator* enumerator() const noexcept { return enumerator_.Get(); }

  private:
    win32::ComApartment apartment_;
    Microsoft::WRL::ComPtr<IMMDeviceEnumerator> enumerator_;
};

// Core Audio's unit of time (REFERENCE_TIME, and the performance counter's stamps it hands out):
// 100 ns.
inline constexpr std::int64_t hundred_ns_per_second = 10'000'000;
inline double seconds_from_hundred_ns(std::int64_t time) {
    return static_cast<double>(time) / static_cast<double>(hundred_ns_per_second);
}

// win32::describe_failure, with Core Audio's own codes (AUDCLNT_E_*) explained where the system's
// message table has no text for them.
std::string describe_audio_failure(std::string_view what, HRESULT result);

// Throws win32::Failure with describe_audio_failure's text when a Core Audio call failed.
void check_audio(HRESULT result, std::string_view what);

struct Endpoint {
    Microsoft::WRL::ComPtr<IMMDevice> device;
    std::string id;                  // the endpoint's ID; empty where it cannot be read
    std::optional<std::string> name; // its friendly name, where it can be read
    std::string name_failure;        // otherwise why not, as a sentence with the system's reason
};

// An endpoint's ID and name, read from its device.
Endpoint describe_endpoint(Microsoft::WRL::ComPtr<IMMDevice> device);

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
