#pragma once

#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <optional>
#include <string>
#include <vector>

#include "win32/com.h"

// What screen readers are told of a control beyond what its standard accessible object says
// (Dynamic Annotation, IAccPropServices): a role, a value, a live setting. Cleared when it goes,
// which must be while the control still exists. Where the system has no annotation service (no
// COM, an older oleacc), the control stays as its standard object describes it.
class AccessibleAnnotation {
  public:
    explicit AccessibleAnnotation(HWND control) : control_(control) {}
    ~AccessibleAnnotation() { clear(); }
    AccessibleAnnotation(const AccessibleAnnotation&) = delete;
    AccessibleAnnotation& operator=(const AccessibleAnnotation&) = delete;

    // False where the system cannot annotate.
    bool set_number(const GUID& property, LONG value);
    bool set_text(const GUID& property, const std::wstring& value);

    // Drops every annotation made.
    void clear();

  private:
    // Starts COM and the service on first use; false where they cannot be had.
    bool ready();
    void made(const GUID& property);

    HWND control_;
    bool tried_ = false;
    std::optional<win32::ComApartment> apartment_; // outlives services_
    Microsoft::WRL::ComPtr<IAccPropServices> services_;
    std::vector<MSAAPROPID> annotated_;
};

// The annotation service's properties, named here because not every SDK's headers have them.
inline constexpr GUID accessible_role_property{
    0xcb905ff2, 0x7bd1, 0x4c05, {0xb3, 0xc8, 0xe6, 0xc2, 0x41, 0x36, 0x4d, 0x70}};
inline constexpr GUID accessible_value_property{
    0x123fe443, 0x211a, 0x4615, {0x95, 0x27, 0xc4, 0x5a, 0x7e, 0x93, 0x71, 0x7a}};
inline constexpr GUID live_setting_property{
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
