#include "diagnostics/sync_measurement.h"

#include <windows.h>
#include <audioclient.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <wrl/client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <span>
#include <thread>

#include "diagnostics/audio_endpoints_windows.h"
#include "diagnostics/audio_enumerator_windows.h"
#include "diagnostics/probe_error.h"
#include "diagnostics/sync_timeline.h"
#include "win32/com.h"
#include "win32/owners.h"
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
// A sweep heard in a capture stream's first moments lands off the timeline that the rest share
// (by about 10 ms under Wine), so the microphone records this long before the first sound.
constexpr auto settle_time = 200ms;
// The speaker's clock is read every millisecond while the sweep plays; afterwards the
// microphone's packets are taken every few.
constexpr auto sweep_poll = 1ms;
constexpr auto listen_poll = 5ms;
// How many repetitions a speaker may play again where the recording lost part of one.
constexpr int extra_repetitions = 2;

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
    enum class Use { playing, listening };

    Stream(IMMDevice* device, const std::string& what, Use use = Use::playing) {
        check(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, &client_), what);
        WAVEFORMATEX* format = nullptr;
        check(client_->GetMixFormat(&format), what);
        format_ = CoTaskMemory<WAVEFORMATEX>(format);
        kind_ = sample_kind(*format);
        if (use == Use::listening) {
            ask_for_raw_sound(device);
        }
        check(client_->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, stream_buffer, 0, format, nullptr),
              what);
        if (use == Use::listening) {
            keep_others_loud();
        }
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
    // The microphone's sound as it arrives, where the device can give it: without the noise
    // suppression, echo cancelling and automatic gain of communications processing, which
    // would smear or cut the test sound. Not every system or device offers it; then the
    // stream has the device's usual processing.
    void ask_for_raw_sound(IMMDevice* device) {
        ComPtr<IAudioClient2> client2;
        if (FAILED(client_.As(&client2))) {
            return;
        }
        AudioClientProperties properties{};
        properties.cbSize = sizeof properties;
        properties.eCategory = AudioCategory_Other;
        properties.Options = raw_processing_supported(device) ? AUDCLNT_STREAMOPTIONS_RAW
                                                              : AUDCLNT_STREAMOPTIONS_NONE;
        if (FAILED(client2->SetClientProperties(&properties)) &&
            properties.Options != AUDCLNT_STREAMOPTIONS_NONE) {
            properties.Options = AUDCLNT_STREAMOPTIONS_NONE;
            client2->SetClientProperties(&properties);
        }
    }

    static bool raw_processing_supported(IMMDevice* device) {
        // PKEY_Devices_AudioDevice_RawProcessingSupported, named here as older SDKs lack it.
        static constexpr PROPERTYKEY raw_supported{
            {0x8943b373, 0x388c, 0x4395, {0xb5, 0x57, 0xbc, 0x6d, 0xba, 0xff, 0xaf, 0xdb}}, 2};
        ComPtr<IPropertyStore> store;
        if (FAILED(device->OpenPropertyStore(STGM_READ, &store))) {
            return false;
        }
        win32::PropVariant value;
        return SUCCEEDED(store->GetValue(raw_supported, value.get())) &&
               value.value().vt == VT_BOOL && value.value().boolVal != VARIANT_FALSE;
    }

    // Windows lowers other programs' sound while a communications stream records: this one is
    // no call, and the test sounds must play at the level they always do.
    void keep_others_loud() {
        ComPtr<IAudioSessionControl> session;
        ComPtr<IAudioSessionControl2> session2;
        if (SUCCEEDED(client_->GetService(IID_PPV_ARGS(&session))) &&
            SUCCEEDED(session.As(&session2))) {
            session2->SetDuckingPreference(TRUE);
        }
    }

    ComPtr<IAudioClient> client_;
    CoTaskMemory<WAVEFORMATEX> format_;
    SampleKind kind_ = SampleKind::float32;
    bool started_ = false;
};

ComPtr<IMMDevice> device_by_id(IMMDeviceEnumerator* enumerator, const AudioEndpointName& endpoint,
                               const std::string& role) {
    ComPtr<IMMDevice> device;
    check(enumerator->GetDevice(win32::to_wide(endpoint.id).c_str(), &device),
          "The " + role + " \"" + endpoint.name + "\" is no longer available");
    return device;
}

// A failure of the microphone, which ends the whole measurement rather than one speaker's.
class MicrophoneFailure : public ProbeError {
  public:
    using ProbeError::ProbeError;
};

// The microphone, recording for the whole measurement on one timeline, so that its clock's
// uncertainty is the same for every speaker. Each packet goes where its device position puts
// it, and when each sample was taken comes from all the packets' time stamps.
class Listener {
  public:
    explicit Listener(IMMDevice* microphone)
        : stream_(microphone, failure, Stream::Use::listening),
          channels_(stream_.format().nChannels), block_align_(stream_.format().nBlockAlign),
          sample_bytes_(stream_.format().wBitsPerSample / 8) {
        check(stream_.client()->GetService(IID_PPV_ARGS(&capturer_)), failure);
        stream_.start(failure);
    }

    // Takes every packet recorded so far. Throws MicrophoneFailure where the microphone went.
    void drain() {
        UINT32 packet = 0;
        for (;;) {
            const HRESULT next = capturer_->GetNextPacketSize(&packet);
            if (FAILED(next)) {
                throw MicrophoneFailure(win32::describe_failure(failure, next));
            }
            if (packet == 0) {
                return;
            }
            BYTE* samples = nullptr;
            UINT32 count = 0;
            DWORD flags = 0;
            UINT64 position = 0;
            UINT64 recorded_at = 0;
            const HRESULT got =
                capturer_->GetBuffer(&samples, &count, &flags, &position, &recorded_at);
            if (FAILED(got)) {
                throw MicrophoneFailure(win32::describe_failure(failure, got));
            }
            mono_.assign(count, 0.0f);
            if ((flags & AUDCLNT_BUFFERFLAGS_SILENT) == 0) {
                for (UINT32 frame = 0; frame < count; ++frame) {
                    float sum = 0;
                    for (WORD channel = 0; channel < channels_; ++channel) {
                        sum += read_sample(samples + frame * block_align_ + channel * sample_bytes_,
                                           stream_.kind());
                    }
                    mono_[frame] = sum / static_cast<float>(channels_);
                }
            }
            const bool bad_stamp = (flags & AUDCLNT_BUFFERFLAGS_TIMESTAMP_ERROR) != 0;
            const bool placed = timeline_.place(
                position, mono_, bad_stamp || (flags & AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY) != 0,
                bad_stamp ? std::nullopt
                          : std::optional<double>(static_cast<double>(recorded_at) * hundred_ns));
            capturer_->ReleaseBuffer(count);
            if (!placed) {
                throw MicrophoneFailure("The microphone's recording jumped far ahead of itself; "
                                        "measure again, or with another microphone.");
            }
        }
    }

    // Records for a while without playing anything.
    void listen_for(Clock::duration time, const std::atomic<bool>& stop) {
        const Clock::time_point began = Clock::now();
        while (Clock::now() - began < time && !stop) {
            pause(listen_poll);
            drain();
        }
    }

    // Waits about this long, also on Windows, where a plain sleep lasts a timer tick (15.6 ms
    // unless some program asks for finer ones): a high-resolution waitable timer (Windows 10
    // 1803 and later) does not. Elsewhere a plain sleep.
    void pause(std::chrono::microseconds time) {
        if (timer_) {
            LARGE_INTEGER due{};
            due.QuadPart = -static_cast<LONGLONG>(time.count()) * 10; // relative, in 100 ns
            if (SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE) &&
                WaitForSingleObject(timer_.get(), 1000) == WAIT_OBJECT_0) {
                return;
            }
        }
        std::this_thread::sleep_for(time);
    }

    void stop() { stream_.stop(); }

    unsigned rate() const { return stream_.rate(); }
    const CaptureTimeline& timeline() const { return timeline_; }

  private:
    static constexpr const char* failure = "Could not record with the microphone";
    Stream stream_;
    ComPtr<IAudioCaptureClient> capturer_;
    WORD channels_;
    WORD block_align_;
    WORD sample_bytes_;
    std::vector<float> mono_;
    CaptureTimeline timeline_;
    // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, named here as older SDKs lack it.
    static constexpr DWORD high_resolution = 0x00000002;
    win32::UniqueHandle timer_{
        CreateWaitableTimerExW(nullptr, nullptr, high_resolution, TIMER_ALL_ACCESS)};
};

// Plays the sweep once on the speaker while the listener records; gives when the sweep began
// to play, on the performance counter in seconds, as the speaker's clock tells it.
std::optional<double> play_once(IMMDevice* speaker, Listener& listener, const std::string& failure,
                                const std::atomic<bool>& stop) {
    Stream render(speaker, failure);
    ComPtr<IAudioRenderClient> renderer;
    check(render.client()->GetService(IID_PPV_ARGS(&renderer)), failure);
    ComPtr<IAudioClock> clock;
    check(render.client()->GetService(IID_PPV_ARGS(&clock)), failure);
    UINT64 frequency = 0;
    check(clock->GetFrequency(&frequency), failure);

    // The whole sound goes into the buffer before the stream starts. Silence after the sweep
    // fills it, so that the stream plays on steadily for the whole listening time instead of
    // running dry once the sound has played.
    const std::vector<float> sweep =
        test_signal(render.rate(), test_signal_top_hz(listener.rate()));
    const auto lead = static_cast<UINT32>(std::lround(lead_seconds * render.rate()));
    UINT32 frames = 0;
    check(render.client()->GetBufferSize(&frames), failure);
    if (frames < lead + sweep.size()) {
        throw ProbeError("The speaker's buffer is too short for the test sound.");
    }
    BYTE* data = nullptr;
    check(renderer->GetBuffer(frames, &data), failure);
    const WAVEFORMATEX& out = render.format();
    for (UINT32 frame = 0; frame < frames; ++frame) {
        const float value = frame >= lead && frame - lead < sweep.size() ? sweep[frame - lead] : 0;
        for (WORD channel = 0; channel < out.nChannels; ++channel) {
            write_sample(data + frame * out.nBlockAlign + channel * (out.wBitsPerSample / 8),
                         render.kind(), value);
        }
    }
    check(renderer->ReleaseBuffer(frames, 0), failure);

    // Read often while the sweep plays: only those readings tell when it began (clock_origin).
    const double sweep_end = lead_seconds + test_signal_seconds;
    std::vector<ClockReading> readings;
    render.start(failure);
    const Clock::time_point began = Clock::now();
    bool sweep_played = false;
    while (!sweep_played && Clock::now() - began < listen_time && !stop) {
        listener.pause(sweep_poll);
        listener.drain();
        UINT64 position = 0;
        UINT64 counter = 0;
        // S_FALSE is a reading that the system itself does not vouch for.
        if (clock->GetPosition(&position, &counter) == S_OK) {
            const double played = static_cast<double>(position) / static_cast<double>(frequency);
            readings.push_back({played, static_cast<double>(counter) * hundred_ns});
            sweep_played = played > sweep_end;
        }
    }
    listener.listen_for(listen_time - (Clock::now() - began), stop);
    render.stop();
    const std::optional<double> origin = clock_origin(readings, sweep_end);
    if (stop || !origin) {
        return std::nullopt;
    }
    return *origin + static_cast<double>(lead) / render.rate();
}

struct Repetition {
    std::optional<double> delay_ms;
    double confidence = 0;
};

// The stretch of the recording in which one sweep that began to play at `played_at` can be
// heard: from then to the end of its listening time. None before the recording has times.
std::optional<SampleSpan> listening_window(const Listener& listener, double played_at) {
    const CaptureTimeline& timeline = listener.timeline();
    const std::optional<double> first = timeline.index_at(played_at);
    const std::optional<double> last = timeline.index_at(
        played_at + std::chrono::duration<double>(listen_time).count() - lead_seconds);
    if (!first || !last) {
        return std::nullopt;
    }
    const auto size = static_cast<double>(timeline.samples().size());
    return SampleSpan{static_cast<std::size_t>(std::clamp(*first, 0.0, size)),
                      static_cast<std::size_t>(std::clamp(*last, 0.0, size))};
}

// Finds one sweep in the listener's recording, in its listening window.
Repetition find_repetition(const Listener& listener, double played_at) {
    const std::optional<SampleSpan> window = listening_window(listener, played_at);
    if (!window) {
        return {};
    }
    const std::vector<float>& recorded = listener.timeline().samples();
    const std::span<const float> heard(recorded.data() + window->begin,
                                       window->end - window->begin);
    const Arrival arrival = find_arrival(
        heard, test_signal(listener.rate(), test_signal_top_hz(listener.rate())), listener.rate());
    if (!arrival.heard) {
        return {std::nullopt, arrival.confidence};
    }
    const std::optional<double> heard_at =
        listener.timeline().time_of(static_cast<double>(window->begin + arrival.lag));
    if (!heard_at) {
        return {std::nullopt, arrival.confidence};
    }
    return {(*heard_at - played_at) * 1000.0, arrival.confidence};
}

// Throws, before any sound, where the microphone cannot serve (microphone_refusal).
void refuse_unfit_microphone(IMMDevice* device, const AudioEndpointName& microphone) {
    ComPtr<IPropertyStore> properties;
    if (FAILED(device->OpenPropertyStore(STGM_READ, &properties))) {
        return;
    }
    if (const std::optional<std::string> refusal =
            microphone_refusal(microphone.name, enumerator_name(properties.Get()))) {
        throw ProbeError(*refusal);
    }
}

// A mutex that one measurement on the PC holds, in every session (the speakers are the PC's),
// or in this one where the global namespace is closed to the user. Throws where another
// measurement holds it.
win32::UniqueHandle claim_the_speakers() {
    for (const wchar_t* name : {L"Global\\TalvorProDiagnostic.SyncMeasurement",
                                L"Local\\TalvorProDiagnostic.SyncMeasurement"}) {
        win32::UniqueHandle mutex(CreateMutexW(nullptr, TRUE, name));
        if (!mutex) {
            continue; // no access to that namespace
        }
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            throw ProbeError("Another sync measurement is running on this PC; each would hear the "
                             "other's test sounds. Measure again once it has finished.");
        }
        return mutex;
    }
    return {}; // nowhere to tell others: measured all the same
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
    // Two measurements at once would each hear the other's sounds.
    const win32::UniqueHandle only_one = claim_the_speakers();
    // Declared first, so every COM object is released before it.
    const win32::ComApartment apartment(audio_com_failure);
    const ComPtr<IMMDeviceEnumerator> enumerator = audio_device_enumerator();
    const ComPtr<IMMDevice> microphone_device =
        device_by_id(enumerator.Get(), microphone, "microphone");
    refuse_unfit_microphone(microphone_device.Get(), microphone);
    // A microphone that cannot record fails the whole measurement, before any sound.
    Listener listener(microphone_device.Get());

    SyncMeasurement measurement;
    measurement.microphone = microphone;
    announce();
    listener.listen_for(settle_time, stop);
    measurement.room_level_dbfs = level_dbfs(listener.timeline().samples()); // before any sound
    std::vector<std::vector<double>> played(speakers.size());
    for (std::size_t i = 0; i < speakers.size() && !stop; ++i) {
        SpeakerMeasurement result;
        result.speaker = speakers[i];
        try {
            const ComPtr<IMMDevice> device = device_by_id(enumerator.Get(), speakers[i], "speaker");
            const std::string failure = "Could not play on \"" + speakers[i].name + "\"";
            // A repetition that the recording lost part of is played again, a few times at most.
            int disturbed = 0;
            for (int repetition = 0; repetition < sync_repetitions && !stop; ++repetition) {
                const std::optional<double> at = play_once(device.Get(), listener, failure, stop);
                if (!at) {
                    continue;
                }
                const std::optional<SampleSpan> window = listening_window(listener, *at);
                if (window && listener.timeline().disturbed_within(*window)) {
                    if (++disturbed > extra_repetitions) {
                        result.disturbed = true;
                        break;
                    }
                    --repetition;
                    continue;
                }
                played[i].push_back(*at);
            }
        } catch (const MicrophoneFailure&) {
            throw; // the measurement's, not this speaker's
        } catch (const std::exception& failure) {
            result.error = failure.what();
        }
        measurement.speakers.push_back(std::move(result));
    }
    listener.stop();
    if (stop) {
        return measurement; // stopped: the user wants nothing more, analysis included
    }

    // Every sweep found on the one timeline of the whole recording.
    std::vector<SpeakerTiming> timings;
    for (std::size_t i = 0; i < measurement.speakers.size(); ++i) {
        SpeakerMeasurement& result = measurement.speakers[i];
        if (result.error.empty() && !result.disturbed) {
            std::vector<std::optional<double>> delays;
            std::vector<double> confidences;
            for (const double at : played[i]) {
                const Repetition heard = find_repetition(listener, at);
                delays.push_back(heard.delay_ms);
                confidences.push_back(heard.confidence);
            }
            result.timing = combine_repetitions(delays, confidences);
        }
        timings.push_back(result.timing);
    }
    measurement.plan = plan_sync(timings);
    return measurement;
}

} // namespace diagnostics
