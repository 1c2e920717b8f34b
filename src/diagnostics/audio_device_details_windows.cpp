#include "diagnostics/probes.h"

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <propidl.h>
#include <wrl/client.h>

#include "diagnostics/audio_endpoints_windows.h"
#include "diagnostics/endpoint_origin_windows.h"
#include "win32/com.h"
#include "win32/wide_text.h"

using Microsoft::WRL::ComPtr;

namespace diagnostics {

using win32::CoTaskMemory;
using win32::PropVariant;

namespace {

// Windows would otherwise remember these streams' sessions in the volume mixer.
constexpr DWORD stream_flags = AUDCLNT_STREAMFLAGS_NOPERSIST;

std::string default_id(IMMDeviceEnumerator* enumerator, EDataFlow flow) {
    const std::optional<Endpoint> device = default_endpoint(enumerator, flow);
    return device ? device->id : std::string();
}

// The latency and buffer of a shared-mode render stream in the mix format, on a client of its
// own (one client initialises once); left empty where the stream does not open.
void read_render_stream(IMMDevice* device, const WAVEFORMATEX& mix, AudioDeviceDetail& detail) {
    ComPtr<IAudioClient> client;
    if (FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, &client)) ||
        FAILED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, stream_flags, 0, 0, &mix, nullptr))) {
        return;
    }
    REFERENCE_TIME latency = 0;
    if (SUCCEEDED(client->GetStreamLatency(&latency))) {
        detail.stream_latency_ms = 1000.0 * seconds_from_hundred_ns(latency);
    }
    UINT32 frames = 0;
    if (SUCCEEDED(client->GetBufferSize(&frames)) && mix.nSamplesPerSec != 0) {
        detail.buffer_ms = 1000.0 * frames / mix.nSamplesPerSec;
    }
}

AudioDeviceDetail describe(const Endpoint& endpoint, AudioDeviceDetail::Flow flow,
                           const std::string& default_endpoint_id,
                           const BluetoothContainers& bluetooth) {
    IMMDevice* const device = endpoint.device.Get();
    AudioDeviceDetail detail;
    detail.flow = flow;
    detail.id = endpoint.id;
    detail.is_default = !detail.id.empty() && detail.id == default_endpoint_id;
    detail.name = endpoint.name;

    const EndpointOrigin origin = endpoint_origin(device);
    detail.enumerator = origin.enumerator;
    detail.form_factor = origin.form_factor;
    // A stream on a Bluetooth headset's call side would switch the headset to a call's sound.
    const bool opens_streams =
        flow == AudioDeviceDetail::Flow::output && !hands_free_output(origin, bluetooth);

    ComPtr<IAudioClient> client;
    if (FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, &client))) {
        return detail;
    }
    WAVEFORMATEX* format = nullptr;
    const bool has_format = SUCCEEDED(client->GetMixFormat(&format));
    const CoTaskMemory<WAVEFORMATEX> mix(format);
    if (has_format && mix) {
        detail.mix_format = AudioDeviceDetail::MixFormat{
            mix.get()->nSamplesPerSec, mix.get()->nChannels, mix.get()->wBitsPerSample};
    }
    REFERENCE_TIME default_period = 0;
    REFERENCE_TIME minimum_period = 0;
    if (SUCCEEDED(client->GetDevicePeriod(&default_period, &minimum_period))) {
        detail.default_period_ms = 1000.0 * seconds_from_hundred_ns(default_period);
        detail.minimum_period_ms = 1000.0 * seconds_from_hundred_ns(minimum_period);
    }
    if (opens_streams && has_format && mix) {
        read_render_stream(device, *mix.get(), detail);
    }
    // Whether a shared-mode loopback capture stream opens on an output. The client has not been
    // initialised yet, so it serves; the stream ends with it.
    if (opens_streams && has_format && mix) {
        detail.loopback_opens = SUCCEEDED(client->Initialize(
            AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK | stream_flags,
            hundred_ns_per_second, 0, mix.get(), nullptr));
    }
    return detail;
}

void add_endpoints(IMMDeviceEnumerator* enumerator, EDataFlow flow,
                   const BluetoothContainers& bluetooth, std::vector<AudioDeviceDetail>& devices) {
    const bool output = flow == eRender;
    const std::string default_endpoint_id = default_id(enumerator, flow);
    for (const Endpoint& endpoint :
         active_endpoints(enumerator, flow, output ? "output devices" : "capture devices")) {
        devices.push_back(describe(
            endpoint, output ? AudioDeviceDetail::Flow::output : AudioDeviceDetail::Flow::capture,
            default_endpoint_id, bluetooth));
    }
}

} // namespace

std::vector<AudioDeviceDetail> survey_audio_devices() {
    const AudioSession session;
    std::vector<AudioDeviceDetail> devices;
    const BluetoothContainers bluetooth = bluetooth_containers();
    add_endpoints(session.enumerator(), eRender, bluetooth, devices);
    add_endpoints(session.enumerator(), eCapture, bluetooth, devices);
    order_devices(devices);
    return devices;
}

} // namespace diagnostics
