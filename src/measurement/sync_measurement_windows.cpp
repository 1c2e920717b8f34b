#include "measurement/sync_measurement.h"

#include <windows.h>
#include <audioclient.h>
#include <audiopolicy.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <wrl/client.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "diagnostics/audio_endpoints_windows.h"
#include "diagnostics/endpoint_origin_windows.h"
#include "diagnostics/probe_error.h"
#include "measurement/identify_sound.h"
#include "measurement/microphone_opening.h"
#include "measurement/sync_endpoints.h"
#include "measurement/sync_lock_windows.h"
#include "measurement/sync_reasons.h"
#include "measurement/sync_run.h"
#include "measurement/sync_streams.h"
#include "measurement/sync_words.h"
#include "win32/com.h"
#include "win32/failure.h"
#include "win32/owners.h"
#include "win32/run_time_functions.h"
#include "win32/wide_text.h"

using Microsoft::WRL::ComPtr;

namespace diagnostics {

using win32::CoTaskMemory;

namespace {

constexpr REFERENCE_TIME stream_buffer = hundred_ns_per_second; // one second
// How long the microphone's thread waits for a packet: its event wakes it sooner where the device
// signals one; where it cannot, a poll every few milliseconds.
constexpr DWORD packet_wait_ms = 100;
constexpr DWORD packet_poll_ms = 5;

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
                     "-bit, tag " + std::to_string(tag) +
                     ") is not one this measurement reads; in Sound settings, set its format to "
                     "another one (such as 48000 Hz, 16 or 24 bit).");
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

// Whether the device can give its sound raw, where its properties say.
bool raw_processing_supported(IMMDevice* device) {
    // PKEY_Devices_AudioDevice_RawProcessingSupported, named here as older SDKs lack it.
    static constexpr PROPERTYKEY raw_supported{
        {0x8943b373, 0x388c, 0x4395, {0xb5, 0x57, 0xbc, 0x6d, 0xba, 0xff, 0xaf, 0xdb}}, 2};
    ComPtr<IPropertyStore> store;
    if (FAILED(device->OpenPropertyStore(STGM_READ, &store))) {
        return false;
    }
    win32::PropVariant value;
    return SUCCEEDED(store->GetValue(raw_supported, value.get())) && value.value().vt == VT_BOOL &&
           value.value().boolVal != VARIANT_FALSE;
}

// A shared-mode stream in the device's mix format, stopped when it goes.
class Stream {
  public:
    enum class Use { playing, listening };

    // Where `ready` is given, the device signals it as each packet is ready.
    Stream(IMMDevice* device, const std::string& what, Use use = Use::playing,
           HANDLE ready = nullptr) {
        const auto make_client = [&] {
            return std::make_unique<Opening>(device, what, use, ready);
        };
        std::unique_ptr<Opening> opened;
        if (use == Use::listening) {
            // The microphone's sound as it arrives, where the device can give it.
            opened = open_microphone(raw_processing_supported(device), make_client);
        } else {
            opened = make_client();
            opened->read_format();
            opened->initialize();
        }
        client_ = std::move(opened->client);
        format_ = std::move(opened->format);
        kind_ = opened->kind;
        if (ready != nullptr) {
            check_audio(client_->SetEventHandle(ready), what);
            event_driven_ = true;
        }
        opt_out_of_ducking();
    }
    ~Stream() { stop(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void start(const std::string& what) {
        check_audio(client_->Start(), what);
        started_ = true;
    }
    void stop() {
        if (started_) {
            client_->Stop();
            started_ = false;
        }
    }

    IAudioClient* client() const { return client_.Get(); }
    bool event_driven() const { return event_driven_; }
    const WAVEFORMATEX& format() const { return *format_.get(); }
    SampleKind kind() const { return kind_; }
    unsigned rate() const { return format_.get()->nSamplesPerSec; }

  private:
    // One client on its way to a stream, in the steps that open_microphone orders.
    struct Opening {
        Opening(IMMDevice* device, const std::string& failure, Use stream_use, HANDLE ready)
            : what(failure), use(stream_use),
              flags(AUDCLNT_STREAMFLAGS_NOPERSIST |
                    (ready != nullptr ? AUDCLNT_STREAMFLAGS_EVENTCALLBACK : 0)) {
            check_opened(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, &client),
                         what, use);
        }

        // Raw sound: without the noise suppression, echo cancelling and automatic gain of
        // communications processing. Not every system or device offers it.
        bool ask_for(SoundProcessing processing) {
            ComPtr<IAudioClient2> client2;
            if (FAILED(client.As(&client2))) {
                return processing == SoundProcessing::usual;
            }
            AudioClientProperties properties{};
            properties.cbSize = sizeof properties;
            properties.eCategory = AudioCategory_Other;
            properties.Options = processing == SoundProcessing::raw ? AUDCLNT_STREAMOPTIONS_RAW
                                                                    : AUDCLNT_STREAMOPTIONS_NONE;
            return SUCCEEDED(client2->SetClientProperties(&properties));
        }
        void read_format() {
            WAVEFORMATEX* mix = nullptr;
            check_audio(client->GetMixFormat(&mix), what);
            format = CoTaskMemory<WAVEFORMATEX>(mix);
            kind = sample_kind(*mix);
        }
        void initialize() {
            check_opened(client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, stream_buffer, 0,
                                            format.get(), nullptr),
                         what, use);
        }

        const std::string& what;
        Use use;
        // NOPERSIST: Windows would otherwise remember the sessions' volume and mute in the
        // volume mixer for every later measurement.
        DWORD flags;
        ComPtr<IAudioClient> client;
        CoTaskMemory<WAVEFORMATEX> format;
        SampleKind kind = SampleKind::float32;
    };

    // A microphone that Windows' privacy settings keep from desktop apps is refused with
    // E_ACCESSDENIED, which says nothing of where to allow it.
    static void check_opened(HRESULT result, const std::string& what, Use use) {
        if (result == E_ACCESSDENIED && use == Use::listening) {
            throw ProbeError(microphone_privacy_hint);
        }
        check_audio(result, what);
    }

    // Where the microphone is the default communications device, Windows lowers (or mutes) other
    // sound once it records, as for a call. Each of the measurement's sessions opts out, those of
    // the test sounds first of all, which must play at the level they always do.
    void opt_out_of_ducking() {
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
    bool event_driven_ = false;
    bool started_ = false;
};

// A device's own volume in Windows, read and left as it is; none where it cannot be read.
std::optional<DeviceVolume> device_volume(IMMDevice* device) {
    ComPtr<IAudioEndpointVolume> volume;
    BOOL muted = FALSE;
    float level = 0;
    if (FAILED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr, &volume)) ||
        FAILED(volume->GetMute(&muted)) || FAILED(volume->GetMasterVolumeLevelScalar(&level))) {
        return std::nullopt;
    }
    return DeviceVolume{muted != FALSE, level};
}

ComPtr<IMMDevice> device_by_id(IMMDeviceEnumerator* enumerator, const AudioEndpointName& endpoint,
                               const std::string& role) {
    ComPtr<IMMDevice> device;
    check_audio(enumerator->GetDevice(win32::to_wide(endpoint.id).c_str(), &device),
                "The " + role + " \"" + endpoint.name + "\" is no longer available");
    return device;
}

// The microphone, recording on a thread of its own from before the first sound until it goes, so
// that nothing the measurement does (opening a speaker that wakes slowly, the analysis) keeps
// its packets waiting. The thread is in the scheduler's "Pro Audio" task, woken by the device
// as each packet is ready, and keeps every COM object it uses to itself.
class MicrophoneThread : public MicrophoneInput {
  public:
    // Returns once it records; throws where it cannot.
    explicit MicrophoneThread(AudioEndpointName microphone)
        : microphone_(std::move(microphone)), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!stop_) {
            throw ProbeError(describe_audio_failure(failure, HRESULT_FROM_WIN32(GetLastError())));
        }
        std::promise<unsigned> started;
        std::future<unsigned> rate = started.get_future();
        thread_ = std::thread([this, promise = std::move(started)]() mutable { record(promise); });
        try {
            rate_ = rate.get();
        } catch (...) {
            thread_.join();
            throw;
        }
    }
    ~MicrophoneThread() override {
        SetEvent(stop_.get());
        thread_.join();
    }
    MicrophoneThread(const MicrophoneThread&) = delete;
    MicrophoneThread& operator=(const MicrophoneThread&) = delete;

    unsigned rate() const override { return rate_; }

    void take(std::vector<CapturedPacket>& packets) override {
        const std::lock_guard lock(mutex_);
        if (!failure_.empty()) {
            throw ProbeError(failure_);
        }
        std::move(recorded_.begin(), recorded_.end(), std::back_inserter(packets));
        recorded_.clear();
    }

  private:
    static constexpr const char* failure = "Could not record with the microphone";

    void record(std::promise<unsigned>& started) {
        bool recording = false;
        try {
            const win32::ComApartment apartment(failure, COINIT_MULTITHREADED);
            const AudioSession session;
            const ComPtr<IMMDevice> device =
                device_by_id(session.enumerator(), microphone_, "microphone");
            const win32::ProAudioThread pro_audio;
            const win32::UniqueHandle ready(CreateEventW(nullptr, FALSE, FALSE, nullptr));
            std::unique_ptr<Stream> stream;
            try {
                stream = std::make_unique<Stream>(device.Get(), failure, Stream::Use::listening,
                                                  ready.get());
            } catch (const std::exception&) {
                // Not every device signals its packets: then it is polled.
                stream = std::make_unique<Stream>(device.Get(), failure, Stream::Use::listening);
            }
            const bool signalled = stream->event_driven();
            ComPtr<IAudioCaptureClient> capturer;
            check_audio(stream->client()->GetService(IID_PPV_ARGS(&capturer)), failure);
            stream->start(failure);
            recording = true;
            started.set_value(stream->rate());
            const HANDLE events[] = {stop_.get(), ready.get()};
            for (;;) {
                const DWORD woke = WaitForMultipleObjects(
                    signalled ? 2 : 1, events, FALSE, signalled ? packet_wait_ms : packet_poll_ms);
                if (woke == WAIT_OBJECT_0) {
                    return; // the stream stops as it goes
                }
                drain(*stream, capturer.Get());
            }
        } catch (const std::exception& error) {
            if (!recording) {
                started.set_exception(std::current_exception());
                return;
            }
            const std::lock_guard lock(mutex_);
            failure_ = error.what();
        }
    }

    // Takes every packet recorded so far, as mono samples.
    void drain(const Stream& stream, IAudioCaptureClient* capturer) {
        const WORD channels = stream.format().nChannels;
        const WORD block_align = stream.format().nBlockAlign;
        const WORD sample_bytes = stream.format().wBitsPerSample / 8;
        for (;;) {
            UINT32 waiting = 0;
            const HRESULT next = capturer->GetNextPacketSize(&waiting);
            if (FAILED(next)) {
                throw ProbeError(describe_audio_failure(failure, next));
            }
            if (waiting == 0) {
                return;
            }
            BYTE* samples = nullptr;
            UINT32 count = 0;
            DWORD flags = 0;
            UINT64 position = 0;
            UINT64 recorded_at = 0;
            const HRESULT got =
                capturer->GetBuffer(&samples, &count, &flags, &position, &recorded_at);
            if (FAILED(got)) {
                throw ProbeError(describe_audio_failure(failure, got));
            }
            CapturedPacket packet;
            packet.position = position;
            packet.samples.assign(count, 0.0f);
            if ((flags & AUDCLNT_BUFFERFLAGS_SILENT) == 0) {
                for (UINT32 frame = 0; frame < count; ++frame) {
                    float sum = 0;
                    for (WORD channel = 0; channel < channels; ++channel) {
                        sum += read_sample(samples + frame * block_align + channel * sample_bytes,
                                           stream.kind());
                    }
                    packet.samples[frame] = sum / static_cast<float>(channels);
                }
            }
            capturer->ReleaseBuffer(count);
            const bool bad_stamp = (flags & AUDCLNT_BUFFERFLAGS_TIMESTAMP_ERROR) != 0;
            packet.flagged = bad_stamp || (flags & AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY) != 0;
            if (!bad_stamp) {
                packet.recorded_at =
                    seconds_from_hundred_ns(static_cast<std::int64_t>(recorded_at));
            }
            const std::lock_guard lock(mutex_);
            recorded_.push_back(std::move(packet));
        }
    }

    AudioEndpointName microphone_;
    win32::UniqueHandle stop_;
    unsigned rate_ = 0;
    std::mutex mutex_;
    std::vector<CapturedPacket> recorded_; // taken by the measurement's thread
    std::string failure_;                  // why it stopped recording part-way
    std::thread thread_;
};

// One stream on one speaker.
class SpeakerStream : public SpeakerOutput {
  public:
    SpeakerStream(IMMDevice* device, std::string failure)
        : failure_(std::move(failure)), stream_(device, failure_) {
        check_audio(stream_.client()->GetService(IID_PPV_ARGS(&renderer_)), failure_);
        check_audio(stream_.client()->GetService(IID_PPV_ARGS(&clock_)), failure_);
        check_audio(stream_.client()->GetBufferSize(&buffer_frames_), failure_);
        check_audio(clock_->GetFrequency(&frequency_), failure_);
    }

    unsigned rate() const override { return stream_.rate(); }
    std::size_t buffer_frames() const override { return buffer_frames_; }

    std::size_t queued_frames() override {
        UINT32 padding = 0;
        const HRESULT got = stream_.client()->GetCurrentPadding(&padding);
        if (FAILED(got)) {
            throw ProbeError(describe_audio_failure(failure_, got));
        }
        return padding;
    }

    void write(std::span<const float> frames) override {
        if (frames.empty()) {
            return;
        }
        const auto count = static_cast<UINT32>(frames.size());
        BYTE* data = nullptr;
        check_audio(renderer_->GetBuffer(count, &data), failure_);
        const WAVEFORMATEX& out = stream_.format();
        const WORD sample_bytes = out.wBitsPerSample / 8;
        for (UINT32 frame = 0; frame < count; ++frame) {
            for (WORD channel = 0; channel < out.nChannels; ++channel) {
                write_sample(data + frame * out.nBlockAlign + channel * sample_bytes,
                             stream_.kind(), frames[frame]);
            }
        }
        check_audio(renderer_->ReleaseBuffer(count, 0), failure_);
    }

    void start() override { stream_.start(failure_); }

    std::optional<ClockReading> read_clock() override {
        UINT64 position = 0;
        UINT64 counter = 0;
        // S_FALSE is a reading that the system itself does not vouch for.
        const HRESULT read = clock_->GetPosition(&position, &counter);
        if (FAILED(read)) {
            throw ProbeError(describe_audio_failure(failure_, read));
        }
        if (read != S_OK) {
            return std::nullopt;
        }
        return ClockReading{static_cast<double>(position) / static_cast<double>(frequency_),
                            seconds_from_hundred_ns(static_cast<std::int64_t>(counter))};
    }

  private:
    std::string failure_;
    Stream stream_;
    ComPtr<IAudioRenderClient> renderer_;
    ComPtr<IAudioClock> clock_;
    UINT32 buffer_frames_ = 0;
    UINT64 frequency_ = 0;
};

// The speakers and the microphone of one measurement, on this PC.
class WindowsDevices : public SyncDevices {
  public:
    WindowsDevices(const AudioSession& session, const std::vector<AudioEndpointName>& speakers,
                   const AudioEndpointName& microphone,
                   std::optional<DeviceVolume> microphone_volume)
        : microphone_(microphone), microphone_volume_(microphone_volume) {
        for (const AudioEndpointName& speaker : speakers) {
            Speaker device;
            device.failure = "Could not play on \"" + speaker.name + "\"";
            try {
                device.device = device_by_id(session.enumerator(), speaker, "speaker");
                device.volume = device_volume(device.device.Get());
            } catch (const std::exception& failure) {
                device.missing = failure.what();
            }
            speakers_.push_back(std::move(device));
        }
    }

    MicrophoneInput& microphone() override { return microphone_; }

    std::optional<DeviceVolume> speaker_volume(std::size_t speaker) const override {
        return speakers_.at(speaker).volume;
    }
    std::optional<DeviceVolume> microphone_volume() const override { return microphone_volume_; }

    std::unique_ptr<SpeakerOutput> open_speaker(std::size_t speaker) override {
        const Speaker& device = speakers_.at(speaker);
        if (!device.device) {
            throw ProbeError(device.missing);
        }
        return std::make_unique<SpeakerStream>(device.device.Get(), device.failure);
    }

    double now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The scheduler's "Pro Audio" task while sounds play and are recorded, as Windows' own
    // audio threads have it, so that a busy PC does not hold up the streams; the figures are
    // worked out at normal priority.
    void playing(bool now) override {
        if (now) {
            pro_audio_.emplace();
        } else {
            pro_audio_.reset();
        }
    }

    // Also on Windows, where a plain sleep lasts a timer tick (15.6 ms unless some program asks
    // for finer ones), a high-resolution waitable timer (Windows 10 1803 and later) does not.
    // Elsewhere a plain sleep.
    void wait(double seconds) override {
        if (timer_) {
            LARGE_INTEGER due{};
            due.QuadPart = -std::llround(seconds * hundred_ns_per_second); // relative
            if (SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE) &&
                WaitForSingleObject(timer_.get(), 1000) == WAIT_OBJECT_0) {
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

  private:
    struct Speaker {
        ComPtr<IMMDevice> device;
        std::string failure; // how its failures begin
        std::string missing; // why it has no device
        std::optional<DeviceVolume> volume;
    };
    std::vector<Speaker> speakers_;
    MicrophoneThread microphone_;
    std::optional<DeviceVolume> microphone_volume_;
    std::optional<win32::ProAudioThread> pro_audio_;
    // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, named here as older SDKs lack it.
    static constexpr DWORD high_resolution = 0x00000002;
    win32::UniqueHandle timer_{
        CreateWaitableTimerExW(nullptr, nullptr, high_resolution, TIMER_ALL_ACCESS)};
};

// Throws, before any sound, where the microphone cannot serve (microphone_refusal).
void refuse_unfit_microphone(IMMDevice* device, const AudioEndpointName& microphone) {
    const bool bluetooth = bluetooth_endpoint(endpoint_origin(device), bluetooth_containers());
    if (const std::optional<std::string> refusal = microphone_refusal(microphone.name, bluetooth)) {
        throw ProbeError(*refusal + " Choose another microphone.");
    }
}

} // namespace

void play_identify_sound(const AudioEndpointName& speaker, const std::atomic<bool>* stop) {
    const AudioSession session; // before the stream, which it outlives
    const ComPtr<IMMDevice> device = device_by_id(session.enumerator(), speaker, "speaker");
    SpeakerStream stream(device.Get(), "Could not play on " + quoted_name(speaker.name));
    play_identify_chime(
        stream, [](double seconds) { Sleep(static_cast<DWORD>(std::lround(seconds * 1000))); },
        stop);
}

SyncMeasurement measure_sync(const std::vector<AudioEndpointName>& speakers,
                             const AudioEndpointName& microphone, const SyncCallbacks& callbacks) {
    // Two measurements at once would each hear the other's sounds.
    const win32::UniqueHandle only_one = claim_the_speakers();
    const AudioSession session; // before every COM object, which it outlives
    const ComPtr<IMMDevice> microphone_device =
        device_by_id(session.enumerator(), microphone, "microphone");
    refuse_unfit_microphone(microphone_device.Get(), microphone);
    // A microphone that cannot record fails the whole measurement, before any sound.
    WindowsDevices devices(session, speakers, microphone, device_volume(microphone_device.Get()));
    return run_sync(devices, speakers, microphone, callbacks);
}

} // namespace diagnostics
