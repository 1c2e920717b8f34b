#include "diagnostics/probes.h"

#include <windows.h>
#include <mmdeviceapi.h>
#include <propidl.h>
// After mmdeviceapi.h, which declares PROPERTYKEY; initguid.h makes the key defined here.
#include <initguid.h>
#include <functiondiscoverykeys_devpkey.h>
#include <wrl/client.h>

#include <utility>
#include <vector>

#include "diagnostics/audio_devices.h"
#include "diagnostics/audio_endpoints_windows.h"
#include "diagnostics/audio_enumerator_windows.h"
#include "win32/com.h"
#include "win32/wide_text.h"

using Microsoft::WRL::ComPtr;

namespace diagnostics {

using win32::check;
using win32::PropVariant;
using win32::to_utf8;

namespace {

// The friendly name, or the sentence that says why it cannot be read.
void read_name(Endpoint& endpoint) {
    ComPtr<IPropertyStore> properties;
    HRESULT result = endpoint.device->OpenPropertyStore(STGM_READ, &properties);
    if (FAILED(result)) {
        endpoint.name_failure =
            win32::describe_failure("Could not open an audio device's properties", result);
        return;
    }
    PropVariant name;
    result = properties->GetValue(PKEY_Device_FriendlyName, name.get());
    if (FAILED(result)) {
        endpoint.name_failure =
            win32::describe_failure("Could not read an audio device's name", result);
        return;
    }
    if (name.value().vt != VT_LPWSTR || name.value().pwszVal == nullptr) {
        endpoint.name_failure = "An audio device has no readable name.";
        return;
    }
    endpoint.name = to_utf8(name.value().pwszVal);
}

Endpoint describe_endpoint(ComPtr<IMMDevice> device) {
    Endpoint endpoint;
    endpoint.device = std::move(device);
    endpoint.id = endpoint_id(endpoint.device.Get());
    read_name(endpoint);
    return endpoint;
}

// The endpoint's name; throws the reason where it cannot be read.
std::string readable_name(Endpoint&& endpoint) {
    if (!endpoint.name) {
        throw win32::Failure(endpoint.name_failure);
    }
    return std::move(*endpoint.name);
}

// The names of the flow's active endpoints; throws where one cannot be read.
std::vector<std::string> active_endpoint_names(IMMDeviceEnumerator* enumerator, EDataFlow flow,
                                               std::string_view what) {
    std::vector<std::string> names;
    for (Endpoint& endpoint : active_endpoints(enumerator, flow, what)) {
        names.push_back(readable_name(std::move(endpoint)));
    }
    return names;
}

} // namespace

std::string endpoint_id(IMMDevice* device) {
    LPWSTR id = nullptr;
    if (FAILED(device->GetId(&id))) {
        return {};
    }
    const win32::CoTaskMemory<wchar_t> owned(id);
    return owned ? to_utf8(owned.get()) : std::string();
}

std::vector<Endpoint> active_endpoints(IMMDeviceEnumerator* enumerator, EDataFlow flow,
                                       std::string_view what) {
    const std::string failure = "Could not list the " + std::string(what);
    ComPtr<IMMDeviceCollection> collection;
    check(enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, &collection), failure);
    UINT count = 0;
    check(collection->GetCount(&count), failure);
    std::vector<Endpoint> endpoints;
    endpoints.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        ComPtr<IMMDevice> device;
        check(collection->Item(i, &device), failure);
        endpoints.push_back(describe_endpoint(std::move(device)));
    }
    return endpoints;
}

std::optional<Endpoint> default_endpoint(IMMDeviceEnumerator* enumerator, EDataFlow flow) {
    ComPtr<IMMDevice> device;
    if (FAILED(enumerator->GetDefaultAudioEndpoint(flow, eConsole, &device))) {
        return std::nullopt;
    }
    return describe_endpoint(std::move(device));
}

AudioSurvey survey_audio() {
    // Declared first, so every COM object is released before it.
    const win32::ComApartment apartment(audio_com_failure);

    const ComPtr<IMMDeviceEnumerator> enumerator = audio_device_enumerator();

    AudioSurvey survey;
    ComPtr<IMMDevice> default_output;
    check(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &default_output),
          "No default output device was found");
    survey.default_spk_name = readable_name(describe_endpoint(std::move(default_output)));

    const std::vector<std::string> capture_names =
        active_endpoint_names(enumerator.Get(), eCapture, "capture devices");
    const std::vector<std::string> output_names =
        active_endpoint_names(enumerator.Get(), eRender, "output devices");
    survey.loopback = has_loopback_device(capture_devices(capture_names, output_names));
    survey.speaker_count = count_speakers(output_names);
    return survey;
}

std::optional<std::string> text_property(IPropertyStore* properties, const PROPERTYKEY& key) {
    PropVariant value;
    if (FAILED(properties->GetValue(key, value.get())) || value.value().vt != VT_LPWSTR ||
        value.value().pwszVal == nullptr) {
        return std::nullopt;
    }
    return to_utf8(value.value().pwszVal);
}

std::optional<std::string> enumerator_name(IPropertyStore* properties) {
    // PKEY_Device_EnumeratorName, which not every SDK defines.
    static constexpr PROPERTYKEY key = {
        {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 24};
    return text_property(properties, key);
}

} // namespace diagnostics
