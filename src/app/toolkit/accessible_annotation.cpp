/*
 * Attaches extra accessibility properties to one control through a COM service, and takes them off
 * again. Both setters go through ready(), which starts COM and the service on the first call and
 * remembers the outcome. Each property that was set is recorded, because clear() has to name to
 * the service what it should remove. clear() also returns the object to its unstarted state, so a
 * setter called afterwards starts COM anew.
 */
#include "accessible_annotation.h"

#include <algorithm>

#include "win32/run_time_functions.h"

namespace {

// Named here because not every SDK's headers have them.
constexpr CLSID acc_prop_services_class{
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID acc_prop_services_interface{
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};

} // namespace

bool AccessibleAnnotation::ready() {
    if (!tried_) {
        tried_ = true; // a system without the service does not get better
        try {
            apartment_.emplace("Cannot start COM for screen readers");
            if (FAILED(win32::com().create_instance(
                    acc_prop_services_class, nullptr, CLSCTX_INPROC_SERVER,
                    acc_prop_services_interface,
                    reinterpret_cast<void**>(services_.ReleaseAndGetAddressOf())))) {
                services_.Reset();
            }
        } catch (const std::exception&) {
            services_.Reset();
        }
        if (!services_) {
            // Without the service there is no use for the COM apartment, so it is closed at once
            // rather than held until clear().
            apartment_.reset();
        }
    }
    return services_ != nullptr;
}

void AccessibleAnnotation::made(const GUID& property) {
    // A property set again, with a new value for instance, stays listed once, so clear() names it
    // once.
    if (std::ranges::find(annotated_, property) == annotated_.end()) {
        annotated_.push_back(property);
    }
}

bool AccessibleAnnotation::set_number(const GUID& property, LONG value) {
    if (!ready()) {
        return false;
    }
    VARIANT number{};
    number.vt = VT_I4;
    number.lVal = value;
    if (FAILED(services_->SetHwndProp(control_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                      property, number))) {
        return false;
    }
    made(property);
    return true;
}

bool AccessibleAnnotation::set_text(const GUID& property, const std::wstring& value) {
    if (!ready() || FAILED(services_->SetHwndPropStr(control_, static_cast<DWORD>(OBJID_CLIENT),
                                                     CHILDID_SELF, property, value.c_str()))) {
        return false;
    }
    made(property);
    return true;
}

void AccessibleAnnotation::clear() {
    if (services_ && !annotated_.empty()) {
        services_->ClearHwndProps(control_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                  annotated_.data(), static_cast<int>(annotated_.size()));
    }
    annotated_.clear();
    // The interface pointer has to be released before the apartment it was created in is closed.
    services_.Reset();
    apartment_.reset();
    tried_ = false;
}
