/*
 * Reads from Windows the two things that the Bluetooth rules compare: an endpoint's origin, from
 * its property store, and the containers of the devices that Bluetooth lists, from the
 * configuration manager. Both sides spell a container through guid_text, so they can be matched as
 * text. Nothing here reports an error: what cannot be read is left empty or skipped.
 */
#include "diagnostics/endpoint_origin_windows.h"

#include <cfgmgr32.h>
#include <devpropdef.h>
#include <propidl.h>
#include <wrl/client.h>

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "diagnostics/audio_endpoints_windows.h"
#include "win32/com.h"
#include "win32/run_time_functions.h"

using Microsoft::WRL::ComPtr;

namespace diagnostics {

namespace {

// PKEY_AudioEndpoint_FormFactor and PKEY_Device_ContainerId (DEVPKEY_Device_ContainerId for a
// device node), which not every SDK defines.
constexpr PROPERTYKEY form_factor_key = {
    {0x1da5d803, 0xd492, 0x4edd, {0x8c, 0x23, 0xe0, 0xc0, 0xff, 0xee, 0x7f, 0x0e}}, 0};
constexpr GUID container_category = {
    0x8c7ed206, 0x3f8a, 0x4827, {0xb3, 0xab, 0xae, 0x9e, 0x1f, 0xae, 0xfc, 0x6c}};
// The same category and number serve both key types, so an endpoint's property store and a device
// node are asked for the same container ID.
constexpr PROPERTYKEY container_key = {container_category, 2};
constexpr DEVPROPKEY device_container_key = {container_category, 2};

// The enumerators under which Bluetooth lists a paired device's profiles and LE services.
constexpr std::array<const wchar_t*, 4> bluetooth_enumerators = {L"BTHENUM", L"BTHHFENUM", L"BTHLE",
                                                                 L"BTHLEDEVICE"};

// A GUID as the registry spells it, in lower case: {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}.
std::string guid_text(const GUID& guid) {
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39.
    std::array<char, 39> text{};
    std::snprintf(text.data(), text.size(), "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text.data();
}

// The containers of the devices listed under one enumerator.
void add_containers(const wchar_t* enumerator, BluetoothContainers& containers) {
    const win32::Cfgmgr32Functions& cm = win32::cfgmgr32();
    // These functions are looked up at run time, so each may be null; without all four, this
    // enumerator adds no containers.
    if (!cm.id_list_size || !cm.id_list || !cm.locate || !cm.property) {
        return;
    }
    // Only devices present now are listed; a paired device that is not present adds nothing.
    constexpr ULONG filter = CM_GETIDLIST_FILTER_ENUMERATOR | CM_GETIDLIST_FILTER_PRESENT;
    std::vector<wchar_t> ids;
    // The list may grow between the two calls: then it is asked for again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ULONG length = 0;
        if (cm.id_list_size(&length, enumerator, filter) != CR_SUCCESS || length == 0) {
            return;
        }
        // The length counts characters, not bytes, and includes the terminators.
        ids.assign(length, L'\0');
        const CONFIGRET listed = cm.id_list(enumerator, ids.data(), length, filter);
        if (listed == CR_SUCCESS) {
            break;
        }
        if (listed != CR_BUFFER_SMALL) {
            return;
        }
        // Drops the buffer of a failed attempt, so that after a third one the walk below finds an
        // empty list rather than unfinished contents.
        ids.clear();
    }
    ids.push_back(L'\0'); // a list that ends, whatever the system wrote
    ids.push_back(L'\0');
    // The IDs lie one after another, each ended by a null, and an empty one ends the list. For
    // "AB", "CD" the walk goes from 0 to 3 to 6, where it meets the null and stops.
    for (const wchar_t* id = ids.data(); *id != L'\0'; id += std::wstring_view(id).size() + 1) {
        DEVINST node = 0;
        // A device may have gone since it was listed; it is skipped and the rest are still read.
        if (cm.locate(&node, const_cast<DEVINSTID_W>(id), CM_LOCATE_DEVNODE_NORMAL) != CR_SUCCESS) {
            continue;
        }
        DEVPROPTYPE type = 0;
        GUID container{};
        ULONG size = sizeof container;
        if (cm.property(node, &device_container_key, &type, reinterpret_cast<PBYTE>(&container),
                        &size, 0) == CR_SUCCESS &&
            type == DEVPROP_TYPE_GUID && size == sizeof container) {
            // Several nodes of one headset can add the same container again; the list is only
            // searched for a match, so duplicates change nothing.
            containers.push_back(guid_text(container));
        }
    }
}

} // namespace

EndpointOrigin endpoint_origin(IMMDevice* device) {
    EndpointOrigin origin;
    ComPtr<IPropertyStore> properties;
    if (FAILED(device->OpenPropertyStore(STGM_READ, &properties))) {
        return origin;
    }
    origin.enumerator = enumerator_name(properties.Get());
    win32::PropVariant form_factor;
    // ulVal is read only when the variant really holds a VT_UI4; with another type the form factor
    // stays none.
    if (SUCCEEDED(properties->GetValue(form_factor_key, form_factor.get())) &&
        form_factor.value().vt == VT_UI4) {
        origin.form_factor = form_factor.value().ulVal;
    }
    win32::PropVariant container;
    if (SUCCEEDED(properties->GetValue(container_key, container.get())) &&
        container.value().vt == VT_CLSID && container.value().puuid != nullptr) {
        // puuid points into memory that the variant holds, so the text is made while container is
        // still alive.
        origin.container = guid_text(*container.value().puuid);
    }
    return origin;
}

BluetoothContainers bluetooth_containers() {
    BluetoothContainers containers;
    for (const wchar_t* enumerator : bluetooth_enumerators) {
        add_containers(enumerator, containers);
    }
    return containers;
}

} // namespace diagnostics
