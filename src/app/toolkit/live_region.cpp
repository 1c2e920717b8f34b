#include "live_region.h"

namespace {

// Named here because not every SDK's headers have them.
constexpr CLSID acc_prop_services_class{
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID acc_prop_services_interface{
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID live_setting_property{
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG polite = 1; // read out once the reader has finished what it is saying

} // namespace

void LiveRegion::mark() {
    marked_ = true; // tried once: a system without the annotation service does not get better
    if (!annotate()) {
        // No COM or no annotation service: the event alone still reaches readers that watch
        // for it.
        services_.Reset();
        apartment_.reset();
    }
}

bool LiveRegion::annotate() {
    try {
        apartment_.emplace("Cannot start COM for screen readers");
        if (FAILED(win32::com().create_instance(
                acc_prop_services_class, nullptr, CLSCTX_INPROC_SERVER, acc_prop_services_interface,
                reinterpret_cast<void**>(services_.ReleaseAndGetAddressOf())))) {
            return false;
        }
        VARIANT setting{};
        setting.vt = VT_I4;
        setting.lVal = polite;
        return SUCCEEDED(services_->SetHwndProp(control_, static_cast<DWORD>(OBJID_CLIENT),
                                                CHILDID_SELF, live_setting_property, setting));
    } catch (const std::exception&) {
        return false;
    }
}

void LiveRegion::announce() {
    if (!marked_) {
        mark();
    }
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, control_, OBJID_CLIENT, CHILDID_SELF);
}

void LiveRegion::forget() {
    if (services_) {
        MSAAPROPID property = live_setting_property;
        services_->ClearHwndProps(control_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                  &property, 1);
        services_.Reset();
    }
    apartment_.reset();
}
