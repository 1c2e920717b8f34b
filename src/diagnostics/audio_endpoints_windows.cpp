/*
 * Turns Core Audio's device objects into plain Endpoint values, and its failure codes into
 * sentences a person can act on. An AudioSession supplies the enumerator; active_endpoints and
 * default_endpoint ask it for devices and hand each one to describe_endpoint, which takes the
 * device over and reads its ID and name. A session or list that cannot be had throws
 * win32::Failure, while an unreadable ID or name is only noted in its Endpoint. text_property and
 * enumerator_name read from a property store that the caller has already opened.
 */
#include "diagnostics/audio_endpoints_windows.h"

#include <windows.h>
#include <mmdeviceapi.h>
#include <propidl.h>
// After mmdeviceapi.h, which declares PROPERTYKEY; initguid.h makes the key defined here.
#include <initguid.h>
#include <functiondiscoverykeys_devpkey.h>
#include <wrl/client.h>

#include <utility>
#include <vector>

#include "win32/com.h"
#include "win32/wide_text.h"

using Microsoft::WRL::ComPtr;

namespace diagnostics {

using win32::PropVariant;
using win32::to_utf8;

namespace {

// Core Audio's own codes have no text in the system's message table, so a failed stream would
// say only "error 0x8889000F". These are the ones a person can act on.
std::string_view audio_client_message(HRESULT result) {
    // HRESULT is signed and failure codes are negative in it, so it is made unsigned to match the
    // labels, which are written as large positive numbers.
    switch (static_cast<unsigned long>(result)) {
    case 0x88890004: // AUDCLNT_E_DEVICE_INVALIDATED
        return "The device was unplugged, disabled or reconfigured; plug it in or turn it on, "
               "then try again.";
    case 0x88890008: // AUDCLNT_E_UNSUPPORTED_FORMAT
        return "The device does not accept its own sample format for shared use; in Sound "
               "settings, set its format to another one (such as 48000 Hz, 2 channels).";
    case 0x8889000A: // AUDCLNT_E_DEVICE_IN_USE
        return "Another program is using the device in exclusive mode; close that program, "
               "then try again.";
    case 0x8889000F: // AUDCLNT_E_ENDPOINT_CREATE_FAILED
        return "The device could not be opened; it may have been unplugged. Check that it is "
               "plugged in and on, then try again.";
    case 0x88890010: // AUDCLNT_E_SERVICE_NOT_RUNNING
        return "The Windows Audio service is not running; start it in Services, or restart "
               "the PC.";
    case 0x88890026: // AUDCLNT_E_RESOURCES_INVALIDATED
        return "The device's resources were taken away; it may have been unplugged. Plug it "
               "in again, then try again.";
    default:
        return {};
    }
}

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
    // GetValue also succeeds for a property that is not there, leaving the variant empty, so
    // success alone proves no name. The type is tested first because pwszVal is only meaningful in
    // the union when vt is VT_LPWSTR.
    if (name.value().vt != VT_LPWSTR || name.value().pwszVal == nullptr) {
        endpoint.name_failure = "An audio device has no readable name.";
        return;
    }
    endpoint.name = to_utf8(name.value().pwszVal);
}

} // namespace

// apartment_ is declared before enumerator_, so COM is joined before the enumerator is created and
// left after it is released. If the body throws, both members are already built and are undone in
// that same order.
AudioSession::AudioSession() : apartment_(audio_com_failure) {
    const HRESULT result = win32::create_instance(__uuidof(MMDeviceEnumerator), enumerator_);
    if (FAILED(result)) {
        // Windows' audio stack itself is missing or stopped: the service is what a person can
        // look at.
        throw win32::Failure(
            win32::describe_failure("The audio device enumerator is not available", result) +
            ". Check that the Windows Audio service is running (in Services), or restart the PC.");
    }
}

std::string describe_audio_failure(std::string_view what, HRESULT result) {
    return win32::describe_failure(what, result, audio_client_message(result));
}

void check_audio(HRESULT result, std::string_view what) {
    // The explanation is looked up before the result is tested; a success code such as S_OK simply
    // falls to the default case and yields an empty text.
    win32::check(result, what, audio_client_message(result));
}

Endpoint describe_endpoint(ComPtr<IMMDevice> device) {
    Endpoint endpoint;
    endpoint.device = std::move(device);
    // The parameter is empty after the move above, so the device must be reached through
    // endpoint.device from here on.
    endpoint.id = endpoint_id(endpoint.device.Get());
    read_name(endpoint);
    return endpoint;
}

std::string endpoint_id(IMMDevice* device) {
    LPWSTR id = nullptr;
    if (FAILED(device->GetId(&id))) {
        return {};
    }
    // GetId allocates the string for the caller. It gets its owner before the conversion, so it is
    // freed even if to_utf8 throws.
    const win32::CoTaskMemory<wchar_t> owned(id);
    return owned ? to_utf8(owned.get()) : std::string();
}

std::vector<Endpoint> active_endpoints(IMMDeviceEnumerator* enumerator, EDataFlow flow,
                                       std::string_view what) {
    // Built once for the three checks below: "capture devices" gives "Could not list the capture
    // devices".
    const std::string failure = "Could not list the " + std::string(what);
    ComPtr<IMMDeviceCollection> collection;
    check_audio(enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, &collection), failure);
    UINT count = 0;
    check_audio(collection->GetCount(&count), failure);
    std::vector<Endpoint> endpoints;
    endpoints.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        ComPtr<IMMDevice> device;
        // A device that cannot be fetched discards the whole list: with a count of 3, a failure at
        // i = 1 throws and the endpoint already described is lost with it.
        check_audio(collection->Item(i, &device), failure);
        endpoints.push_back(describe_endpoint(std::move(device)));
    }
    return endpoints;
}

std::optional<Endpoint> default_endpoint(IMMDeviceEnumerator* enumerator, EDataFlow flow) {
    ComPtr<IMMDevice> device;
    // Having no default device and failing to ask for it both end as none here; a caller that
    // needs the reason must call GetDefaultAudioEndpoint itself.
    if (FAILED(enumerator->GetDefaultAudioEndpoint(flow, eConsole, &device))) {
        return std::nullopt;
    }
    return describe_endpoint(std::move(device));
}

std::optional<std::string> text_property(IPropertyStore* properties, const PROPERTYKEY& key) {
    PropVariant value;
    // The order matters: the variant is looked into only after GetValue succeeded, and the pointer
    // only once the type says it is text.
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
