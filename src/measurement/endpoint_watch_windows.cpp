#include "measurement/endpoint_watch.h"

#include <windows.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <atomic>
#include <utility>

#include "diagnostics/audio_endpoints_windows.h"

namespace diagnostics {

namespace {

// The system's callbacks, each of which only calls `changed`. Reference-counted as COM asks:
// the system may still hold it for a moment after unregistering.
class Listener final : public IMMNotificationClient {
  public:
    explicit Listener(std::function<void()> changed) : changed_(std::move(changed)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
            *object = static_cast<IMMNotificationClient*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return tell(); }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return tell(); }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return tell(); }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole role, LPCWSTR) override {
        return role == eConsole ? tell() : S_OK; // one call per role: one is enough
    }
    // Names change here too, but a device's properties change all the time (its volume's
    // format, its jack's state): the list keeps the names it had until it is listed again.
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override {
        return S_OK;
    }

  private:
    ~Listener() = default;

    HRESULT tell() noexcept {
        try {
            changed_();
        } catch (...) {
            // Nothing may leave a COM callback; the next change tells again.
        }
        return S_OK;
    }

    std::atomic<ULONG> references_{1};
    std::function<void()> changed_;
};

} // namespace

struct EndpointWatch::Registration {
    AudioSession session; // before the listener, which is released first
    Listener* listener = nullptr;

    ~Registration() {
        if (listener != nullptr) {
            session.enumerator()->UnregisterEndpointNotificationCallback(listener);
            listener->Release();
        }
    }
};

EndpointWatch::EndpointWatch(std::function<void()> changed)
    : registration_(std::make_unique<Registration>()) {
    auto* listener = new Listener(std::move(changed));
    const HRESULT result =
        registration_->session.enumerator()->RegisterEndpointNotificationCallback(listener);
    if (FAILED(result)) {
        listener->Release();
        check_audio(result, "Could not watch the audio devices");
    }
    registration_->listener = listener;
}

EndpointWatch::~EndpointWatch() = default;

} // namespace diagnostics
