#pragma once

#include <windows.h>

#include "accessible_annotation.h"

// A control whose text changes on its own, such as a status line: screen readers read its new
// text out when told, without the user moving to it.
class LiveRegion {
  public:
    explicit LiveRegion(HWND control) : control_(control), annotation_(control) {}
    LiveRegion(const LiveRegion&) = delete;
    LiveRegion& operator=(const LiveRegion&) = delete;

    // Tells screen readers that the control's text has changed. The first call marks it as a
    // polite live region, which takes COM; a system that cannot still gets the event.
    void announce();

    // Drops the mark; called while the control still exists.
    void forget() { annotation_.clear(); }

  private:
    HWND control_;
    bool marked_ = false;
    AccessibleAnnotation annotation_;
};
