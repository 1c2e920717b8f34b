/*
 * Fills COM's function table from ole32.dll on first use and hands out the same table afterwards.
 * The loader returns a table without null pointers or throws, so callers can call through it
 * without testing.
 */
#include "win32/com.h"

#include "win32/module_function.h"
#include "win32/system_library.h"

namespace win32 {

namespace {

ComFunctions load_com_functions() {
    // Static, because the table's pointers are valid only while the DLL stays loaded.
    static const Module library = load_system_library(L"ole32.dll");
    const HMODULE module = library.get();
    const ComFunctions functions{
        module_function<decltype(ComFunctions::initialize)>(module, "CoInitializeEx"),
        module_function<decltype(ComFunctions::uninitialize)>(module, "CoUninitialize"),
        module_function<decltype(ComFunctions::create_instance)>(module, "CoCreateInstance"),
        module_function<decltype(ComFunctions::task_mem_free)>(module, "CoTaskMemFree"),
        module_function<decltype(ComFunctions::prop_variant_clear)>(module, "PropVariantClear")};
    if (functions.initialize == nullptr || functions.uninitialize == nullptr ||
        functions.create_instance == nullptr || functions.task_mem_free == nullptr ||
        functions.prop_variant_clear == nullptr) {
        throw Failure("ole32.dll in the system directory lacks COM's functions.");
    }
    return functions;
}

} // namespace

const ComFunctions& com() {
    // If the loader throws, the static stays uninitialised and the next call tries again.
    static const ComFunctions functions = load_com_functions();
    return functions;
}

} // namespace win32
