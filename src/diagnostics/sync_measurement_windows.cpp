#include "diagnostics/sync_measurement.h"

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <wrl/client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "diagnostics/audio_endpoints_windows.h"
#include "diagnostics/audio_enumerator_windows.h"
#include "diagnostics/probe_error.h"
#include "win32/com.h"
#include "win32/wide_text.h"

using Microsoft::WRL::ComPtr;

namespace diagnostics {

using win32::check;
using win32::CoTaskMemory;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr REFERENCE_TIME stream_buffer = 10'000'000; // one second, in 100-ns units
constexpr double hundred_ns = 1e-7;
constexpr double lead_seconds = 0.05; // silence before the sweep, so that it is played whole
// How long each repetition listens after the speaker starts: the sweep and a delay of up to
// about 600 ms (a Bluetooth speaker is 100-250 ms behind a wired one).
constexpr auto listen_time = 750ms;

enum class SampleKind { float32, int16, int32 };

SampleKind sample_kind(const WAVEFORMATEX& format) {
    WORD tag = format.wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= 22) {
        WAVEFORMATEXTENSIBLE extensible;
        std::memcpy(&extensible, &format, sizeof extensible);
        // The sub-format GUIDs of PCM and float carry the format tag in their first field.
        tag = static_cast<WORD>(extensible.SubFormat.Data1);
    }
    if (tag == WAVE_FORMAT_IEEE_FLOAT && format.wBitsPerSample == 32) {
        return SampleKind::float32;
    }
    if (tag == WAVE_FORMAT_PCM && format.wBitsPerSample == 16) {
        return SampleKind::int16;
    }
    if (tag == WAVE_FORMAT_PCM && format.wBitsPerSample == 32) {
        return SampleKind::int32;
    }
    throw ProbeError("The device's sample format (" + std::to_string(format.wBitsPerSample) +
                     "-bit, tag " + std::to_string(tag) + ") is not one this measurement reads.");
}

void write_sample(BYTE* at, SampleKind kind, float value) {
    switch (kind) {
    case SampleKind::float32:
        std::memcpy(at, &value, sizeof value);
        return;
    case SampleKind::int16: {
        const auto sample = static_cast<std::int16_t>(std::lround(value * 32767.0f));
        std::memcpy(at, &sample, sizeof sample);
        return;
    }
    case SampleKind::int32: {
        const auto sample = static_cast<std::int32_t>(std::lround(value * 2147483647.0));
        std::memcpy(at, &sample, sizeof sample);
        return;
    }
    }
}

float read_sample(const BYTE* at, SampleKind kind) {
    switch (kind) {
    case SampleKind::float32: {
        float sample = 0;
        std::memcpy(&sample, at, sizeof sample);
        return sample;
    }
    case SampleKind::int16: {
        std::int16_t sample = 0;
        std::memcpy(&sample, at, sizeof sample);
        return static_cast<float>(sample) / 32768.0f;
    }
    case SampleKind::int32: {
        std::int32_t sample = 0;
        std::memcpy(&sample, at, sizeof sample);
        return static_cast<float>(static_cast<double>(sample) / 2147483648.0);
    }
    }
    return 0;
}

// A shared-mode stream in the device's mix format, stopped when it goes.
class Stream {
  public:
    Stream(IMMDevice* device, const std::string& what) {
        check(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, &client_), what);
        WAVEFORMATEX* format = nullptr;
        check(client_->GetMixFormat(&format), what);
        format_ = CoTaskMemory<WAVEFORMATEX>(format);
        kind_ = sample_kind(*format);
        check(client_->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, stream_buffer, 0, format, nullptr),
              what);
    }
    ~Stream() { stop(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void start(const std::string& what) {
        check(client_->Start(), what);
        started_ = true;
    }
    void stop() {
        if (started_) {
            client_->Stop();
            started_ = false;
        }
    }

    IAudioClient* client() const { return client_.Get(); }
    const WAVEFORMATEX& format() const { return *format_.get(); }
    SampleKind kind() const { return kind_; }
    unsigned rate() const { return format_.get()->nSamplesPerSec; }

  private:
    ComPtr<IAudioClient> client_;
    CoTaskMemory<WAVEFORMATEX> format_;
    SampleKind kind_ = SampleKind::float32;
    bool started_ = false;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

ComPtr<IMMDevice> device_by_id(IMMDeviceEnumerator* enumerator, const AudioEndpointName& endpoint,
                               const std::string& role) {
    ComPtr<IMMDevice> device;
    check(enumerator->GetDevice(win32::to_wide(endpoint.id).c_str(), &device),
          "The " + role + " \"" + endpoint.name + "\" is no longer available");
    return device;
}

struct Repetition {
    std::optional<double> delay_ms;
    double confidence = 0;
};

// Plays the sweep once on the speaker while the microphone records, and finds when it was heard,
// on the system's performance counter: the speaker's clock tells when its first sample played,
// each captured packet when it was recorded.
Repetition play_and_listen(IMMDevice* speaker, IMMDevice* microphone,
                           const std::string& speaker_failure, const std::atomic<bool>& stop) {
    const std::string recording_failure = "Could not record with the microphone";
    Stream capture(microphone, recording_failure);
    ComPtr<IAudioCaptureClient> capturer;
    check(capture.client()->GetService(IID_PPV_ARGS(&capturer)), recording_failure);

    Stream render(speaker, speaker_failure);
    ComPtr<IAudioRenderClient> renderer;
    check(render.client()->GetService(IID_PPV_ARGS(&renderer)), speaker_failure);
    ComPtr<IAudioClock> clock;
    check(render.client()->GetService(IID_PPV_ARGS(&clock)), speaker_failure);
    UINT64 frequency = 0;
    check(clock->GetFrequency(&frequency), speaker_failure);

    // The whole sound goes into the buffer before the stream starts.
    const std::vector<float> sweep = test_signal(render.rate());
    const auto lead = static_cast<UINT32>(std::lround(lead_seconds * render.rate()));
    UINT32 buffer_frames = 0;
    check(render.client()->GetBufferSize(&buffer_frames), speaker_failure);
    const UINT32 frames =
        std::min<UINT32>(buffer_frames, lead + static_cast<UINT32>(sweep.size()) + lead);
    BYTE* data = nullptr;
    check(renderer->GetBuffer(frames, &data), speaker_failure);
    const WAVEFORMATEX& out = render.format();
    for (UINT32 frame = 0; frame < frames; ++frame) {
        const float value = frame >= lead && frame - lead < sweep.size() ? sweep[frame - lead] : 0;
        for (WORD channel = 0; channel < out.nChannels; ++channel) {
            write_sample(data + frame * out.nBlockAlign + channel * (out.wBitsPerSample / 8),
                         render.kind(), value);
        }
    }
    check(renderer->ReleaseBuffer(frames, 0), speaker_failure);

    capture.start(recording_failure);
    render.start(speaker_failure);
    const Clock::time_point began = Clock::now();

    const WAVEFORMATEX& in = capture.format();
    std::vector<float> recorded;
    std::vector<double> capture_starts; // each packet's estimate of when sample 0 was recorded
    std::vector<double> render_origins; // each reading's estimate of when frame 0 was played
    while (Clock::now() - began < listen_time && !stop) {
        std::this_thread::sleep_for(5ms);
        UINT64 position = 0;
        UINT64 counter = 0;
        if (SUCCEEDED(clock->GetPosition(&position, &counter)) && position > 0) {
            render_origins.push_back(static_cast<double>(counter) * hundred_ns -
                                     static_cast<double>(position) /
                                         static_cast<double>(frequency));
        }
        UINT32 packet = 0;
        while (SUCCEEDED(capturer->GetNextPacketSize(&packet)) && packet > 0) {
            BYTE* samples = nullptr;
            UINT32 count = 0;
            DWORD flags = 0;
            UINT64 recorded_at = 0;
            check(capturer->GetBuffer(&samples, &count, &flags, nullptr, &recorded_at),
                  recording_failure);
            if ((flags & AUDCLNT_BUFFERFLAGS_TIMESTAMP_ERROR) == 0) {
                capture_starts.push_back(static_cast<double>(recorded_at) * hundred_ns -
                                         static_cast<double>(recorded.size()) / capture.rate());
            }
            for (UINT32 frame = 0; frame < count; ++frame) {
                float sum = 0;
                if ((flags & AUDCLNT_BUFFERFLAGS_SILENT) == 0) {
                    for (WORD channel = 0; channel < in.nChannels; ++channel) {
                        sum += read_sample(samples + frame * in.nBlockAlign +
                                               channel * (in.wBitsPerSample / 8),
                                           capture.kind());
                    }
                }
                recorded.push_back(sum / static_cast<float>(in.nChannels));
            }
            capturer->ReleaseBuffer(count);
        }
    }
    render.stop();
    capture.stop();
    if (stop || capture_starts.empty() || render_origins.empty()) {
        return {};
    }

    const Arrival arrival = find_arrival(recorded, test_signal(capture.rate()), capture.rate());
    if (!arrival.heard) {
        return {std::nullopt, arrival.confidence};
    }
    const double heard_at =
        median(capture_starts) + static_cast<double>(arrival.lag) / capture.rate();
    const double played_at = median(render_origins) + static_cast<double>(lead) / render.rate();
    return {(heard_at - played_at) * 1000.0, arrival.confidence};
}

std::vector<AudioEndpointName> named(std::vector<Endpoint> endpoints) {
    std::vector<AudioEndpointName> result;
    for (Endpoint& endpoint : endpoints) {
        if (endpoint.name) {
            result.push_back({endpoint.id, std::move(*endpoint.name)});
        }
    }
    return result;
}

} // namespace

SyncEndpoints list_sync_endpoints() {
    // Declared first, so every COM object is released before it.
    const win32::ComApartment apartment(audio_com_failure);
    const ComPtr<IMMDeviceEnumerator> enumerator = audio_device_enumerator();
    SyncEndpoints endpoints;
    endpoints.outputs = named(active_endpoints(enumerator.Get(), eRender, "output devices"));
    endpoints.captures = named(active_endpoints(enumerator.Get(), eCapture, "capture devices"));
    if (std::optional<Endpoint> microphone = default_endpoint(enumerator.Get(), eCapture);
        microphone && microphone->name) {
        endpoints.default_capture = AudioEndpointName{microphone->id, *microphone->name};
    }
    return endpoints;
}

SyncMeasurement measure_sync(const std::vector<AudioEndpointName>& speakers,
                             const AudioEndpointName& microphone,
                             const std::function<void()>& announce, const std::atomic<bool>& stop) {
    // Declared first, so every COM object is released before it.
    const win32::ComApartment apartment(audio_com_failure);
    const ComPtr<IMMDeviceEnumerator> enumerator = audio_device_enumerator();
    const ComPtr<IMMDevice> listener = device_by_id(enumerator.Get(), microphone, "microphone");
    {
        // A microphone that cannot record fails the whole measurement, before any sound.
        Stream check_first(listener.Get(),
                           "Could not record with the microphone \"" + microphone.name + "\"");
    }

    SyncMeasurement measurement;
    measurement.microphone = microphone;
    announce();
    std::vector<SpeakerTiming> timings;
    for (const AudioEndpointName& speaker : speakers) {
        if (stop) {
            break;
        }
        SpeakerMeasurement result;
        result.speaker = speaker;
        try {
            const ComPtr<IMMDevice> device = device_by_id(enumerator.Get(), speaker, "speaker");
            const std::string failure = "Could not play on \"" + speaker.name + "\"";
            std::vector<std::optional<double>> delays;
            std::vector<double> confidences;
            for (int repetition = 0; repetition < sync_repetitions && !stop; ++repetition) {
                const Repetition heard =
                    play_and_listen(device.Get(), listener.Get(), failure, stop);
                delays.push_back(heard.delay_ms);
                confidences.push_back(heard.confidence);
            }
            result.timing = combine_repetitions(delays, confidences);
        } catch (const std::exception& failure) {
            result.error = failure.what();
        }
        timings.push_back(result.timing);
        measurement.speakers.push_back(std::move(result));
    }
    measurement.plan = plan_sync(timings);
    return measurement;
}

} // namespace diagnostics
