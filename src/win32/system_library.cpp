/*
 * Loads DLLs from the system directory; the throwing loader wraps the other, which reports failure
 * as an empty Module.
 */
#include "win32/system_library.h"

#include <string>

#include "win32/failure.h"
#include "win32/wide_text.h"

namespace win32 {

void load_libraries_from_system_directory_only() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

Module try_load_system_library(const wchar_t* name) {
    return Module(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

Module load_system_library(const wchar_t* name) {
    Module module = try_load_system_library(name);
    if (!module) {
        // The message needs the load's last error, so nothing may overwrite it first.
        throw Failure(
            describe_last_error("Cannot load " + to_utf8(name) + " from the system directory"));
    }
    return module;
}

} // namespace win32
