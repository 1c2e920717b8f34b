#pragma once

#include <windows.h>

#include "win32/unique_owner.h"

// The Win32 resources this program holds, each in a UniqueOwner.

namespace win32 {

// A kernel handle. Both null and INVALID_HANDLE_VALUE mean "none".
struct KernelHandleTraits {
    using Resource = HANDLE;
    static HANDLE none() { return nullptr; }
    static bool owns(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void release(HANDLE handle) { CloseHandle(handle); }
};
using UniqueHandle = UniqueOwner<KernelHandleTraits>;

// A loaded DLL.
struct ModuleTraits {
    using Resource = HMODULE;
    static HMODULE none() { return nullptr; }
    static bool owns(HMODULE module) { return module != nullptr; }
    static void release(HMODULE module) { FreeLibrary(module); }
};
using Module = UniqueOwner<ModuleTraits>;

// Memory that a system function allocated with LocalAlloc for its caller to free.
struct LocalMemoryTraits {
    using Resource = void*;
    static void* none() { return nullptr; }
    static bool owns(void* memory) { return memory != nullptr; }
    static void release(void* memory) { LocalFree(memory); }
};
using LocalMemory = UniqueOwner<LocalMemoryTraits>;

// A GDI object: font, brush or pen.
template <typename Handle> struct GdiObjectTraits {
    using Resource = Handle;
    static Handle none() { return nullptr; }
    static bool owns(Handle object) { return object != nullptr; }
    static void release(Handle object) { DeleteObject(object); }
};
using Font = UniqueOwner<GdiObjectTraits<HFONT>>;
using Brush = UniqueOwner<GdiObjectTraits<HBRUSH>>;
using Pen = UniqueOwner<GdiObjectTraits<HPEN>>;
using Bitmap = UniqueOwner<GdiObjectTraits<HBITMAP>>;

// A memory device context from CreateCompatibleDC.
struct MemoryDcTraits {
    using Resource = HDC;
    static HDC none() { return nullptr; }
    static bool owns(HDC dc) { return dc != nullptr; }
    static void release(HDC dc) { DeleteDC(dc); }
};
using MemoryDc = UniqueOwner<MemoryDcTraits>;

// An icon from LoadImage (not a shared one).
struct IconTraits {
    using Resource = HICON;
    static HICON none() { return nullptr; }
    static bool owns(HICON icon) { return icon != nullptr; }
    static void release(HICON icon) { DestroyIcon(icon); }
};
using Icon = UniqueOwner<IconTraits>;

// A window's (or the screen's) device context from GetDC.
struct WindowDcTraits {
    struct Resource {
        HWND window;
        HDC dc;
    };
    static Resource none() { return {nullptr, nullptr}; }
    static bool owns(const Resource& held) { return held.dc != nullptr; }
    static void release(const Resource& held) { ReleaseDC(held.window, held.dc); }
};
using WindowDc = UniqueOwner<WindowDcTraits>;

inline WindowDc get_dc(HWND window) {
    return WindowDc({window, GetDC(window)});
}

// A WM_PAINT's BeginPaint, ended with EndPaint.
struct PaintingTraits {
    struct Resource {
        HWND window;
        PAINTSTRUCT paint;
    };
    static Resource none() { return {nullptr, {}}; }
    static bool owns(const Resource& held) { return held.paint.hdc != nullptr; }
    static void release(const Resource& held) { EndPaint(held.window, &held.paint); }
};
using Painting = UniqueOwner<PaintingTraits>;

inline Painting begin_paint(HWND window) {
    PaintingTraits::Resource held{window, {}};
    BeginPaint(window, &held.paint);
    return Painting(held);
}

// An object selected into a device context, with the previous one put back at the end.
struct SelectionTraits {
    struct Resource {
        HDC dc;
        HGDIOBJ previous;
    };
    static Resource none() { return {nullptr, nullptr}; }
    static bool owns(const Resource& held) { return held.previous != nullptr; }
    static void release(const Resource& held) { SelectObject(held.dc, held.previous); }
};
using Selection = UniqueOwner<SelectionTraits>;

inline Selection select_object(HDC dc, HGDIOBJ object) {
    return Selection({dc, SelectObject(dc, object)});
}

} // namespace win32
