/*
 * Starts GDI+ for the life of a GdiplusSession and shuts it down only where the start succeeded.
 */
#include "module_owners.h"

#include <objidl.h> // gdiplus.h needs IStream
#include <gdiplus.h>

GdiplusSession::GdiplusSession() {
    const Gdiplus::GdiplusStartupInput input;
    started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
}

GdiplusSession::~GdiplusSession() {
    if (started_) {
        Gdiplus::GdiplusShutdown(token_);
    }
}
