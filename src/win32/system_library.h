#pragma once

#include <windows.h>

#include "win32/owners.h"

namespace win32 {

// Limits every later DLL load of the process, by the loader or by LoadLibrary, to the system
// directory, so that nothing planted beside the program or in the working directory is loaded.
// Called first thing in each program.
void load_libraries_from_system_directory_only();

// Loads one of Windows' own DLLs from the system directory, never from anywhere else. Throws
// Failure with the system's message when it is missing there.
Module load_system_library(const wchar_t* name);

// The same where the DLL is optional: an empty Module when it cannot be loaded.
Module try_load_system_library(const wchar_t* name);

} // namespace win32
