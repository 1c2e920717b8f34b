#include "diagnostics/probes.h"

#include <windows.h>
#include <mmdeviceapi.h>
#include <propidl.h>
// After mmdeviceapi.h, which declares PROPERTYKEY; initguid.h makes the key defined here.
#include <initguid.h>
#include <functiondiscoverykeys_devpkey.h>
#include <wrl/client.h>

#include <vector>

#include "diagnostics/audio_devices.h"
#include "diagnostics/audio_enumerator_windows.h"
#include "win32/com.h"
#include "win32/wide_text.h"

using Microsoft::WRL::ComPtr;

namespace diagnostics {

using win32::check;
using win32::PropVariant;
using win32::to_utf8;

namespace {

std::string friendly_name(IMMDevice* device) {
    ComPtr<IPropertyStore> properties;
    check(device->OpenPropertyStore(STGM_READ, &properties),
          "Could not open an audio device's properties");
    PropVariant name;
    check(properties->GetValue(PKEY_Device_FriendlyName, name.get()),
          "Could not read an audio device's name");
    if (name.value().vt != VT_LPWSTR || name.value().pwszVal == nullptr) {
        throw win32::Failure("An audio device has no readable name.");
    }
    return to_utf8(name.value().pwszVal);
}

std::vector<std::string> active_endpoint_names(IMMDeviceEnumerator* enumerator, EDataFlow flow,
                                               std::string_view what) {
    const std::string failure = "Could not list the " + std::string(what);
    ComPtr<IMMDeviceCollection> endpoints;
    check(enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, &endpoints), failure);
    UINT count = 0;
    check(endpoints->GetCount(&count), failure);

    std::vector<std::string> names;
    names.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        ComPtr<IMMDevice> endpoint;
        check(endpoints->Item(i, &endpoint), failure);
        names.push_back(friendly_name(endpoint.Get()));
    }
    return names;
}

} // namespace

AudioSurvey survey_audio() {
    // Declared first, so every COM object is released before it.
    const win32::ComApartment apartment(audio_com_failure);

    const ComPtr<IMMDeviceEnumerator> enumerator = audio_device_enumerator();

    AudioSurvey survey;
    ComPtr<IMMDevice> default_output;
    check(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &default_output),
          "No default output device was found");
    survey.default_spk_name = friendly_name(default_output.Get());

    const std::vector<std::string> capture_names =
        active_endpoint_names(enumerator.Get(), eCapture, "capture devices");
    const std::vector<std::string> output_names =
        active_endpoint_names(enumerator.Get(), eRender, "output devices");
    survey.loopback = has_loopback_device(capture_devices(capture_names, output_names));
    survey.speaker_count = count_speakers(output_names);
    return survey;
}

} // namespace diagnostics
