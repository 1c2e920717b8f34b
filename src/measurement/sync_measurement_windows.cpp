#include "measurement/sync_measurement.h"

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
#include <future>
#include <iterator>
#include <memory>
#include <span>
#include <thread>

#include "diagnostics/audio_endpoints_windows.h"
#include "diagnostics/probe_error.h"
#include "measurement/sync_hearing.h"
#include "measurement/sync_schedule.h"
#include "measurement/sync_timeline.h"
#include "win32/com.h"
#include "win32/owners.h"
#include "win32/wide_text.h"

using Microsoft::WRL::ComPtr;

namespace diagnostics {

using win32::CoTaskMemory;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr REFERENCE_TIME stream_buffer = hundred_ns_per_second; // one second
// The loop's step: the streams' clocks are read at every step while they play their lead (the
// tightest reading just after a step of the clock tells when a stream began); their buffers
// are topped up and later readings taken every few steps.
constexpr auto step = std::chrono::milliseconds(1);
constexpr int steps_between_top_ups = 5;
// A stream whose clock has not reached its end this long after it should have is ended.
constexpr double overrun_seconds = 1.0;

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

// A shared-mode stream in the device's mix format, stopped when it goes.
class Stream {
  public:
    enum class Use { playing, listening };

    Stream(IMMDevice* device, const std::string& what, Use use = Use::playing) {
        check_audio(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, &client_), what);
        WAVEFORMATEX* format = nullptr;
        check_audio(client_->GetMixFormat(&format), what);
        format_ = CoTaskMemory<WAVEFORMATEX>(format);
        kind_ = sample_kind(*format);
        if (use == Use::listening) {
            ask_for_raw_sound(device);
        }
        check_audio(
            client_->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, stream_buffer, 0, format, nullptr),
            what);
        if (use == Use::listening) {
            keep_others_loud();
        }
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
    check_audio(enumerator->GetDevice(win32::to_wide(endpoint.id).c_str(), &device),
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
        check_audio(stream_.client()->GetService(IID_PPV_ARGS(&capturer_)), failure);
        stream_.start(failure);
    }

    // Takes every packet recorded so far. Throws MicrophoneFailure where the microphone went.
    void drain() {
        UINT32 packet = 0;
        for (;;) {
            const HRESULT next = capturer_->GetNextPacketSize(&packet);
            if (FAILED(next)) {
                throw MicrophoneFailure(describe_audio_failure(failure, next));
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
                throw MicrophoneFailure(describe_audio_failure(failure, got));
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
                          : std::optional<double>(
                                seconds_from_hundred_ns(static_cast<std::int64_t>(recorded_at))));
            capturer_->ReleaseBuffer(count);
            if (!placed) {
                throw MicrophoneFailure("The microphone's recording jumped far ahead of itself; "
                                        "measure again, or with another microphone.");
            }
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

// One stream of one round on one speaker: its whole sound written ahead as it plays, and its
// clock read while it plays.
class SpeakerStream {
  public:
    SpeakerStream(IMMDevice* device, std::string failure, std::size_t speaker,
                  const ScheduledStream& plan, double top_hz)
        : failure_(std::move(failure)), stream_(device, failure_) {
        check_audio(stream_.client()->GetService(IID_PPV_ARGS(&renderer_)), failure_);
        check_audio(stream_.client()->GetService(IID_PPV_ARGS(&clock_)), failure_);
        check_audio(stream_.client()->GetBufferSize(&buffer_frames_), failure_);
        check_audio(clock_->GetFrequency(&frequency_), failure_);
        played_.speaker = speaker;
        played_.round = plan.round;
        played_.rate = stream_.rate();
        const double rate = stream_.rate();
        program_.assign(static_cast<std::size_t>(std::lround(plan.length * rate)), 0.0f);
        for (std::size_t sound = 0; sound < plan.sounds_at.size(); ++sound) {
            const auto at = static_cast<std::size_t>(std::lround(plan.sounds_at[sound] * rate));
            const std::vector<float> code =
                test_signal(stream_.rate(), sound_code(speaker, plan.round, sound), top_hz);
            for (std::size_t i = 0; i < code.size() && at + i < program_.size(); ++i) {
                program_[at + i] = code[i];
            }
            played_.sound_frames.push_back(at);
        }
        lead_ = plan.sounds_at.front();
        sounds_end_ = plan.sounds_at.back() + test_signal_seconds;
        length_ = plan.length;
        top_up(); // the buffer full before the stream starts, so it starts steadily
        stream_.start(failure_);
        started_ = Clock::now();
    }

    // Tops the buffer up (every few calls) and reads the clock (always during the lead, where
    // each reading may tighten the origin; then with the top-ups).
    void tend() {
        const bool top = ++calls_ % steps_between_top_ups == 0;
        if (top) {
            top_up();
        }
        if (!top && !readings_.empty() && readings_.back().played > lead_) {
            return;
        }
        UINT64 position = 0;
        UINT64 counter = 0;
        // S_FALSE is a reading that the system itself does not vouch for.
        const HRESULT read = clock_->GetPosition(&position, &counter);
        if (FAILED(read)) {
            throw ProbeError(describe_audio_failure(failure_, read));
        }
        if (read == S_OK) {
            readings_.push_back({static_cast<double>(position) / static_cast<double>(frequency_),
                                 seconds_from_hundred_ns(static_cast<std::int64_t>(counter))});
        }
    }

    // Whether it has played all of its sound, or should have long since.
    bool finished() const {
        const double since = std::chrono::duration<double>(Clock::now() - started_).count();
        return (!readings_.empty() && readings_.back().played >= length_) ||
               since > length_ + overrun_seconds;
    }

    // What the measurement keeps of it once it has ended.
    PlayedStream played() const {
        PlayedStream result = played_;
        result.origin = clock_origin(readings_, lead_);
        if (result.origin) {
            result.lateness = clock_lateness(readings_, *result.origin, sounds_end_);
        }
        result.ran_dry = ran_dry_;
        return result;
    }

  private:
    void top_up() {
        UINT32 padding = 0;
        const HRESULT got = stream_.client()->GetCurrentPadding(&padding);
        if (FAILED(got)) {
            throw ProbeError(describe_audio_failure(failure_, got));
        }
        if (padding == 0 && written_ > 0 && written_ < program_.size()) {
            ran_dry_ = true; // its sound waited while the device played silence
        }
        const UINT32 frames = buffer_frames_ - padding;
        if (frames == 0) {
            return;
        }
        BYTE* data = nullptr;
        check_audio(renderer_->GetBuffer(frames, &data), failure_);
        const WAVEFORMATEX& out = stream_.format();
        const WORD sample_bytes = out.wBitsPerSample / 8;
        for (UINT32 frame = 0; frame < frames; ++frame, ++written_) {
            // After its sound, silence: the stream plays on steadily until it is ended.
            const float value = written_ < program_.size() ? program_[written_] : 0.0f;
            for (WORD channel = 0; channel < out.nChannels; ++channel) {
                write_sample(data + frame * out.nBlockAlign + channel * sample_bytes,
                             stream_.kind(), value);
            }
        }
        check_audio(renderer_->ReleaseBuffer(frames, 0), failure_);
    }

    std::string failure_;
    Stream stream_;
    ComPtr<IAudioRenderClient> renderer_;
    ComPtr<IAudioClock> clock_;
    UINT32 buffer_frames_ = 0;
    UINT64 frequency_ = 0;
    std::vector<float> program_;
    std::size_t written_ = 0;
    bool ran_dry_ = false;
    double lead_ = 0;
    double sounds_end_ = 0;
    double length_ = 0;
    Clock::time_point started_;
    long calls_ = 0;
    std::vector<ClockReading> readings_;
    PlayedStream played_;
};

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
    const AudioSession session;
    SyncEndpoints endpoints;
    endpoints.outputs = named(active_endpoints(session.enumerator(), eRender, "output devices"));
    endpoints.captures = named(active_endpoints(session.enumerator(), eCapture, "capture devices"));
    if (std::optional<Endpoint> microphone = default_endpoint(session.enumerator(), eCapture);
        microphone && microphone->name) {
        endpoints.default_capture = AudioEndpointName{microphone->id, *microphone->name};
    }
    return endpoints;
}

namespace {

// The speakers to play on, opened once; a speaker that fails gets its error and plays no more.
struct Speaker {
    ComPtr<IMMDevice> device;
    std::string failure;
    std::string error;
};

// Plays a schedule on the speakers that have no error and `take` it, while the listener
// records, until `listen_seconds` after the last sound played; adds what each stream played to
// `played`. `quiet` is set, where it is given, to how many samples were recorded before the
// first sound.
void play_schedule(const std::vector<ScheduledStream>& schedule, std::vector<Speaker>& speakers,
                   const std::vector<bool>& take, double listen_seconds, Listener& listener,
                   double top_hz, std::vector<PlayedStream>& played, std::size_t* quiet,
                   const std::atomic<bool>& stop) {
    struct Live {
        std::size_t speaker;
        std::unique_ptr<SpeakerStream> stream;
    };
    std::vector<Live> live;
    std::size_t next = 0; // the next scheduled stream to start
    // Until when the streams that ended can be heard, on the time stamps' clock.
    std::optional<double> heard_until;
    const Clock::time_point began = Clock::now();
    const double end = schedule_seconds(schedule, listen_seconds);
    const auto fail = [&](std::size_t speaker, const std::exception& failure) {
        speakers[speaker].error = failure.what();
        std::erase_if(live, [&](const Live& stream) { return stream.speaker == speaker; });
    };
    for (;;) {
        if (stop) {
            return; // every stream ends as `live` goes
        }
        const double now = std::chrono::duration<double>(Clock::now() - began).count();
        for (; next < schedule.size() && schedule[next].starts_at <= now; ++next) {
            // Each round starts its streams one after another, and the later a stream starts,
            // the later its sounds are heard against its clock (about 0.8 ms a place under
            // Wine): each round begins with another speaker, so that every speaker's median
            // takes the same places.
            const auto first = static_cast<std::size_t>(schedule[next].round);
            for (std::size_t place = 0; place < speakers.size(); ++place) {
                const std::size_t speaker = (first + place) % speakers.size();
                if (!take[speaker] || !speakers[speaker].error.empty()) {
                    continue;
                }
                try {
                    live.push_back(
                        {speaker, std::make_unique<SpeakerStream>(
                                      speakers[speaker].device.Get(), speakers[speaker].failure,
                                      speaker, schedule[next], top_hz)});
                } catch (const std::exception& failure) {
                    fail(speaker, failure);
                }
            }
        }
        listener.drain();
        if (quiet != nullptr && now < stream_lead_seconds * 0.8) {
            *quiet = listener.timeline().samples().size(); // still before the first sound
        }
        for (std::size_t i = 0; i < live.size();) {
            try {
                live[i].stream->tend();
                if (live[i].stream->finished()) {
                    played.push_back(live[i].stream->played());
                    if (const std::optional<double> by = heard_by(played.back(), listen_seconds)) {
                        heard_until = std::max(heard_until.value_or(*by), *by);
                    }
                    live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
            } catch (const std::exception& failure) {
                fail(live[i].speaker, failure); // it and the speaker's other streams
                continue;
            }
            ++i;
        }
        if (next == schedule.size() && live.empty() && now >= end &&
            (!heard_until || listener.timeline().reaches(*heard_until) ||
             now >= end + late_wait_seconds)) {
            return;
        }
        listener.pause(step);
    }
}

// Runs `work` on a thread of its own while this one keeps taking what the microphone records,
// often enough that its buffer (a second) never overflows meanwhile.
template <typename Work> auto listen_while(Work&& work, Listener& listener) {
    auto result = std::async(std::launch::async, std::forward<Work>(work));
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        listener.drain();
    }
    return result.get();
}

} // namespace

SyncMeasurement measure_sync(const std::vector<AudioEndpointName>& speakers,
                             const AudioEndpointName& microphone,
                             const std::function<void()>& announce, const std::atomic<bool>& stop) {
    // Two measurements at once would each hear the other's sounds.
    const win32::UniqueHandle only_one = claim_the_speakers();
    const AudioSession session; // before every COM object, which it outlives
    const ComPtr<IMMDevice> microphone_device =
        device_by_id(session.enumerator(), microphone, "microphone");
    refuse_unfit_microphone(microphone_device.Get(), microphone);
    // A microphone that cannot record fails the whole measurement, before any sound.
    Listener listener(microphone_device.Get());
    const double top_hz = test_signal_top_hz(listener.rate());

    std::vector<Speaker> devices;
    for (const AudioEndpointName& speaker : speakers) {
        Speaker device;
        device.failure = "Could not play on \"" + speaker.name + "\"";
        try {
            device.device = device_by_id(session.enumerator(), speaker, "speaker");
        } catch (const std::exception& failure) {
            device.error = failure.what();
        }
        devices.push_back(std::move(device));
    }

    SyncMeasurement measurement;
    measurement.microphone = microphone;
    announce();
    std::vector<PlayedStream> played;
    std::size_t quiet = 0;
    play_schedule(sync_schedule(0, sync_rounds), devices, std::vector<bool>(devices.size(), true),
                  hearing_range_seconds, listener, top_hz, played, &quiet, stop);
    // What the room sounds like by itself, before the first sound.
    measurement.room_level_dbfs = level_dbfs(std::span(listener.timeline().samples()).first(quiet));

    // What the streams of the speakers in `which` were heard as, on the one timeline of the
    // whole recording.
    std::vector<SpeakerHearing> hearings(devices.size());
    const auto hear = [&](const CaptureTimeline& recorded, const std::vector<bool>& which) {
        // Stopped, it ends early: what it has heard is of no use then.
        for (std::size_t speaker = 0; speaker < devices.size() && !stop; ++speaker) {
            if (!which[speaker]) {
                continue;
            }
            std::vector<PlayedStream> own;
            std::ranges::copy_if(played, std::back_inserter(own), [&](const PlayedStream& stream) {
                return stream.speaker == speaker;
            });
            hearings[speaker] = hear_speaker(own, recorded, listener.rate(), top_hz);
        }
    };
    if (!stop) {
        // The microphone records on meanwhile, for the rounds that may follow: the analysis of
        // many speakers, or on a busy PC, takes longer than its buffer holds, and a recording
        // that lost its middle would leave what comes after disturbed (Wine's positions close
        // the gap up, and only its time stamps show it).
        const CaptureTimeline recorded = listener.timeline();
        listen_while([&] { hear(recorded, std::vector<bool>(devices.size(), true)); }, listener);
    }
    if (!stop) {
        // Rounds that something disturbed are played again, once, for the speakers that lack them.
        std::vector<bool> again(devices.size(), false);
        std::vector<const SpeakerHearing*> replayed;
        for (std::size_t speaker = 0; speaker < devices.size(); ++speaker) {
            again[speaker] = devices[speaker].error.empty() &&
                             undisturbed_rounds(hearings[speaker]) < rounds_needed;
            if (again[speaker]) {
                replayed.push_back(&hearings[speaker]);
            }
        }
        if (!replayed.empty()) {
            // Only as long as they were heard: seconds off a measurement that already took long.
            play_schedule(sync_schedule(sync_rounds, extra_rounds), devices, again,
                          listen_again_seconds(replayed), listener, top_hz, played, nullptr, stop);
            if (!stop) {
                hear(listener.timeline(), again); // the others' rounds are as they were
            }
        }
    }
    listener.stop();
    for (std::size_t speaker = 0; speaker < devices.size(); ++speaker) {
        SpeakerMeasurement result;
        result.speaker = speakers[speaker];
        result.error = devices[speaker].error;
        if (!stop && result.error.empty()) {
            conclude(result, hearings[speaker]);
        }
        measurement.speakers.push_back(std::move(result));
    }
    if (stop) {
        return measurement; // stopped: the user wants nothing more, analysis included
    }
    plan_sync(measurement);
    return measurement;
}

} // namespace diagnostics
