#pragma once

#include <windows.h>

namespace win32 {

// The exported function `name` of a loaded module as a typed pointer; null when the module or
// the function is missing.
template <typename Function> Function module_function(HMODULE module, const char* name) {
    if (module == nullptr) {
        return nullptr;
    }
    // Through the generic function pointer type, which may be cast to any other.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace win32
