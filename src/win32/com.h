#pragma once

#include <windows.h>
#include <objbase.h>
#include <propidl.h>
#include <wrl/client.h>

#include <string>
#include <string_view>

#include "win32/failure.h"
#include "win32/run_time_functions.h"
#include "win32/unique_owner.h"

// COM: the apartment, and owners for what COM calls hand back. ole32.dll is loaded from the
// system directory when COM is first used (`com()`), so that a run that needs no COM (the console
// program's usage text) loads neither it nor the GUI libraries that it brings.

namespace win32 {

// Throws Failure, "<what>: <the system's message>", when a COM call failed; `unlisted_message`
// as describe_failure takes it.
inline void check(HRESULT result, std::string_view what, std::string_view unlisted_message = {}) {
    if (FAILED(result)) {
        throw Failure(describe_failure(what, result, unlisted_message));
    }
}

// Joins whatever apartment the thread already has (a GUI thread is usually single-threaded),
// or else enters one of `model`, and leaves COM initialised exactly as it found it. `what` opens
// the failure's description.
class ComApartment {
  public:
    explicit ComApartment(std::string_view what, DWORD model = COINIT_APARTMENTTHREADED) {
        const HRESULT result = com().initialize(nullptr, model);
        if (result == RPC_E_CHANGED_MODE) {
            return; // the apartment it has serves just as well
        }
        check(result, what);
        initialised_ = true; // S_OK and S_FALSE both take a reference
    }
    ~ComApartment() {
        if (initialised_) {
            com().uninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool initialised_ = false;
};

class PropVariant {
  public:
    PropVariant() { PropVariantInit(&value_); }
    ~PropVariant() { com().prop_variant_clear(&value_); }
    PropVariant(const PropVariant&) = delete;
    PropVariant& operator=(const PropVariant&) = delete;

    PROPVARIANT* get() { return &value_; }
    const PROPVARIANT& value() const { return value_; }

  private:
    PROPVARIANT value_;
};

// Memory that a COM call allocated for the caller, freed with CoTaskMemFree.
template <typename T> struct CoTaskMemoryTraits {
    using Resource = T*;
    static T* none() { return nullptr; }
    static bool owns(T* memory) { return memory != nullptr; }
    static void release(T* memory) { com().task_mem_free(memory); }
};
template <typename T> using CoTaskMemory = UniqueOwner<CoTaskMemoryTraits<T>>;

// CoCreateInstance of an in-process server.
template <typename Interface>
HRESULT create_instance(REFCLSID server, Microsoft::WRL::ComPtr<Interface>& instance) {
    return com().create_instance(server, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Interface),
                                 reinterpret_cast<void**>(instance.ReleaseAndGetAddressOf()));
}

} // namespace win32
