#pragma once

#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <optional>

#include "win32/com.h"

// A control whose text changes on its own, such as a status line: screen readers read its new
// text out when told, without the user moving to it.
class LiveRegion {
  public:
    explicit LiveRegion(HWND control) : control_(control) {}
    ~LiveRegion() { forget(); }
    LiveRegion(const LiveRegion&) = delete;
    LiveRegion& operator=(const LiveRegion&) = delete;

    // Tells screen readers that the control's text has changed. The first call marks it as a
    // polite live region, which takes COM; a system that cannot still gets the event.
    void announce();

    // Drops the mark; called while the control still exists.
    void forget();

  private:
    void mark();
    // Marks the control as a polite live region; false where the system cannot.
    bool annotate();

    HWND control_;
    bool marked_ = false;
    std::optional<win32::ComApartment> apartment_; // outlives services_
    Microsoft::WRL::ComPtr<IAccPropServices> services_;
};
