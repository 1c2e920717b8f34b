#pragma once

#include <windows.h>
#include <mmdeviceapi.h>
#include <objbase.h>
#include <propidl.h>
#include <wrl/client.h>

#include <string_view>

#include "diagnostics/probe_error.h"
#include "win32/unique_owner.h"
#include "win32/wide_text.h"

// COM for the audio probes.

namespace diagnostics {

// Joins whatever apartment the thread already has (a GUI thread is usually single-threaded)
// and leaves COM initialised exactly as it found it.
class ComApartment {
  public:
    ComApartment() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (result == RPC_E_CHANGED_MODE) {
            return; // a multithreaded apartment serves just as well
        }
        if (FAILED(result)) {
            throw ProbeError(
                win32::describe_failure("Could not initialise COM for the audio survey", result));
        }
        initialised_ = true; // S_OK and S_FALSE both take a reference
    }
    ~ComApartment() {
        if (initialised_) {
            CoUninitialize();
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
    ~PropVariant() { PropVariantClear(&value_); }
    PropVariant(const PropVariant&) = delete;
    PropVariant& operator=(const PropVariant&) = delete;

    PROPVARIANT* get() { return &value_; }
    const PROPVARIANT& value() const { return value_; }

  private:
    PROPVARIANT value_;
};

inline void check(HRESULT result, std::string_view what) {
    if (FAILED(result)) {
        throw ProbeError(win32::describe_failure(what, result));
    }
}

// Memory that a COM call allocated for the caller, freed with CoTaskMemFree.
template <typename T> struct CoTaskMemoryTraits {
    using Resource = T*;
    static T* none() { return nullptr; }
    static bool owns(T* memory) { return memory != nullptr; }
    static void release(T* memory) { CoTaskMemFree(memory); }
};
template <typename T> using CoTaskMemory = win32::UniqueOwner<CoTaskMemoryTraits<T>>;

// The system's audio endpoints. Throws ProbeError where there is no enumerator.
inline Microsoft::WRL::ComPtr<IMMDeviceEnumerator> audio_device_enumerator() {
    Microsoft::WRL::ComPtr<IMMDeviceEnumerator> enumerator;
    check(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                           IID_PPV_ARGS(&enumerator)),
          "The audio device enumerator is not available");
    return enumerator;
}

} // namespace diagnostics
