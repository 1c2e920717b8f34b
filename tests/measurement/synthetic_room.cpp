/*
 * Simulates speakers playing into a room and a microphone recording them, all on one simulated
 * clock that moves only when a caller waits. A speaker output shares its stream with the room: the
 * output appends frames to it, and each wait moves its position on and adds a step to its track.
 * The microphone then records whole packets up to the new time, summing what every stream's track
 * gives for each sample. A stream stays silent until it is started, and its frames are kept after
 * its output is gone, so packets handed over late can still hear it.
 */
#include "synthetic_room.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "diagnostics/probe_error.h"

namespace diagnostics {

// One stream as the room plays it: what was written to it, and where its clock stood when.
struct SyntheticRoom::Stream {
    std::size_t speaker = 0;
    unsigned rate = 0;
    double frames_per_second = 0; // its clock's own pace
    double gain = 1;
    double delay = 0;
    std::vector<float> written;
    // Fractional, and never beyond the end of `written`, which `queued_frames` relies on for its
    // unsigned subtraction.
    double position = 0; // frames played
    bool open = true;
    std::optional<double> stall_after; // seconds after it starts, where it stalls
    double stall = 0;
    std::optional<double> stall_from;
    double stall_until = 0;
    std::optional<double> unplugged_at;
    // Empty until `start` adds the first step. Times must not go backwards, because `value_at`
    // searches them by bisection.
    std::vector<std::pair<double, double>> track; // (room time, position) at each step

    // What it plays at a room time: silence before it starts and once it has ended.
    double value_at(double time) const {
        if (track.empty() || time < track.front().first || time > track.back().first) {
            return 0;
        }
        // The first step after `time`; the one before it is at or before `time`.
        const auto after =
            std::ranges::upper_bound(track, time, {}, &std::pair<double, double>::first);
        // Stepping back is valid: `time` is not before the first step, so the search never returns
        // the beginning. With steps (1.0, 0) and (1.01, 480), time 1.005 gives frame 240.
        const auto& [t0, p0] = *std::prev(after);
        double frame = p0;
        if (after != track.end() && after->first > t0) {
            frame = p0 + (after->second - p0) * (time - t0) / (after->first - t0);
        }
        const auto index = static_cast<std::size_t>(frame);
        // Interpolating needs the following frame too, so the last written frame already counts as
        // silence.
        if (index + 1 >= written.size()) {
            return 0;
        }
        const double fraction = frame - static_cast<double>(index);
        return written[index] * (1 - fraction) + written[index + 1] * fraction;
    }
};

namespace {

// Keeps references to the room and its clock, so the room must outlive it. The stream itself is
// shared and remains in the room.
class RoomOutput : public SpeakerOutput {
  public:
    RoomOutput(std::shared_ptr<SyntheticRoom::Stream> stream, SyntheticRoom& room,
               const double& now)
        : stream_(std::move(stream)), room_(room), now_(now) {}
    ~RoomOutput() override { stream_->open = false; }

    unsigned rate() const override { return stream_->rate; }
    std::size_t buffer_frames() const override { return stream_->rate; } // a second
    std::size_t queued_frames() override {
        check();
        // The position is rounded down, so a partly played frame still counts as queued: 960
        // written and 479.6 played leave 481.
        return stream_->written.size() - static_cast<std::size_t>(stream_->position);
    }
    void write(std::span<const float> frames) override {
        if (queued_frames() + frames.size() > buffer_frames()) {
            throw std::logic_error("more written than the buffer holds");
        }
        stream_->written.insert(stream_->written.end(), frames.begin(), frames.end());
    }
    void start() override {
        check();
        room_.stream_started(stream_->speaker);
        // This first step is what makes `advance` move the stream; until then it only collects
        // frames.
        stream_->track.push_back({now_, 0});
        if (stream_->stall_after) {
            stream_->stall_from = now_ + *stream_->stall_after;
            stream_->stall_until = *stream_->stall_from + stream_->stall;
        }
    }
    std::optional<ClockReading> read_clock() override {
        // Divides by the nominal rate, so the clock's drift shows: at 100 ppm fast, one second of
        // room time reads as 1.0001 s.
        return ClockReading{stream_->position / stream_->rate, now_};
    }

  private:
    void check() const {
        if (stream_->unplugged_at && now_ >= *stream_->unplugged_at) {
            throw ProbeError("Could not play on speaker " + std::to_string(stream_->speaker) +
                             ": the device was unplugged.");
        }
    }

    std::shared_ptr<SyntheticRoom::Stream> stream_;
    SyntheticRoom& room_;
    const double& now_;
};

} // namespace

// `record` fills `ready_` as room time advances and `take` empties it. Sample times follow the
// room's clock exactly; only the speakers' clocks drift.
class SyntheticRoom::Microphone : public MicrophoneInput {
  public:
    static constexpr std::size_t packet_frames_per_second = 100; // 10 ms packets

    explicit Microphone(RoomMicrophone setup) : setup_(std::move(setup)) {}

    unsigned rate() const override { return setup_.rate; }
    std::optional<DeviceVolume> volume() const { return setup_.volume; }
    void take(std::vector<CapturedPacket>& packets) override {
        if (failed_) {
            throw ProbeError("Could not record with the microphone: the device was unplugged.");
        }
        std::ranges::move(ready_, std::back_inserter(packets));
        ready_.clear();
    }

    // Records up to `to`, hearing what the room sounds like at each sample's time.
    template <typename Heard> void record(double to, const Heard& heard) {
        // The whole step that reaches the failure records nothing, and from then on every `take`
        // throws, even if packets were still waiting.
        if (setup_.fails_at && to >= *setup_.fails_at) {
            failed_ = true;
            return;
        }
        const std::size_t frames = setup_.rate / packet_frames_per_second;
        for (;;) {
            const std::size_t first = next_packet_ * frames;
            const double begins = static_cast<double>(first) / setup_.rate;
            const double ends = static_cast<double>(first + frames) / setup_.rate;
            // Once lagging, packets come `lag` seconds late, but those up to `lags_from` are not
            // held back. With `lags_from` 2 and `lag` 0.5, the limit is 2 at time 2.2 and 2.5 at
            // time 3.
            const double handed_over_by = setup_.lags_from && to > *setup_.lags_from
                                              ? std::max(*setup_.lags_from, to - setup_.lag)
                                              : to;
            // An unfinished packet leaves `next_packet_` alone, so a later call takes it up again.
            if (ends > handed_over_by || (setup_.stops_at && ends > *setup_.stops_at)) {
                return;
            }
            // Counted before the loss check, so a lost packet leaves a gap in the positions
            // instead of shifting what follows.
            ++next_packet_;
            if (std::ranges::any_of(setup_.lost_at,
                                    [&](double at) { return at >= begins && at < ends; })) {
                continue;
            }
            CapturedPacket packet;
            packet.position = first;
            packet.recorded_at = begins;
            // Packets that begin during a burst share one late stamp while their positions stay
            // true: for a burst at 1.0, the one beginning at 1.03 is stamped 1.061.
            for (const double burst : setup_.late_burst_at) {
                if (begins >= burst && begins < burst + 0.06) {
                    packet.recorded_at = burst + 0.061; // handed over at the burst's end
                }
            }
            for (std::size_t i = 0; i < frames; ++i) {
                // A generator with a fixed seed, wrapping at 64 bits, makes every run repeatable.
                // Its top 53 bits are scaled to between -1 and 1, then by the noise level.
                noise_ = noise_ * 6364136223846793005ULL + 1442695040888963407ULL;
                const double noise =
                    (static_cast<double>(noise_ >> 11) / 9007199254740992.0 * 2 - 1) * setup_.noise;
                packet.samples.push_back(static_cast<float>(
                    noise + heard(static_cast<double>(first + i) / setup_.rate)));
            }
            ready_.push_back(std::move(packet));
        }
    }

  private:
    RoomMicrophone setup_;
    std::size_t next_packet_ = 0;
    std::vector<CapturedPacket> ready_;
    std::uint64_t noise_ = 1;
    bool failed_ = false;
};

SyntheticRoom::SyntheticRoom(std::vector<RoomSpeaker> speakers, RoomMicrophone microphone)
    : speakers_(std::move(speakers)), opened_on_(speakers_.size(), 0),
      microphone_(std::make_unique<Microphone>(std::move(microphone))) {}

SyntheticRoom::~SyntheticRoom() = default;

MicrophoneInput& SyntheticRoom::microphone() {
    return *microphone_;
}

std::unique_ptr<SpeakerOutput> SyntheticRoom::open_speaker(std::size_t speaker) {
    const RoomSpeaker& setup = speakers_.at(speaker);
    // Counts from 0 and includes failed attempts, so with `fails_on_open` 0 the first opening
    // throws and the next can succeed.
    const int number = opened_on_[speaker]++;
    if (setup.missing || setup.fails_on_open == number) {
        throw ProbeError("Could not play on speaker " + std::to_string(speaker) +
                         ": the device was unplugged.");
    }
    opened_.push_back(speaker);
    auto stream = std::make_shared<Stream>();
    stream->speaker = speaker;
    stream->rate = setup.rate;
    // At 48000 and 100 ppm this is 48004.8 frames per second.
    stream->frames_per_second = setup.rate * (1 + setup.ppm * 1e-6);
    stream->gain = setup.gain;
    stream->delay = setup.delay;
    if (std::ranges::find(setup.stalled_streams, number) != setup.stalled_streams.end()) {
        stream->stall_after = setup.stall_after;
        stream->stall = setup.stall;
    }
    stream->unplugged_at = setup.unplugged_at;
    streams_.push_back(stream);
    opened_at_.push_back(now_);
    return std::make_unique<RoomOutput>(stream, *this, now_);
}

void SyntheticRoom::stream_started(std::size_t speaker) {
    started_.push_back(speaker);
    if (!first_started_at_) {
        first_started_at_ = now_;
    }
}

void SyntheticRoom::wait(double seconds) {
    // Time moves first, so the callback finds the streams and recording already up to date.
    advance(now_ + seconds);
    if (on_wait) {
        on_wait(now_);
    }
}

std::size_t SyntheticRoom::streams_open() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(streams_, [](const auto& stream) { return stream->open; }));
}

double SyntheticRoom::heard_at(double time) const {
    double sum = 0;
    for (const auto& stream : streams_) {
        // What arrives now left the speaker `delay` seconds ago.
        sum += stream->gain * stream->value_at(time - stream->delay);
    }
    return sum;
}

void SyntheticRoom::advance(double to) {
    for (const auto& stream : streams_) {
        if (!stream->open || stream->track.empty()) {
            continue;
        }
        double playing = to - now_;
        if (stream->stall_from) {
            // Takes off the part of this step that overlaps the stall: from 1.0 to 1.5 with a
            // stall from 1.2 to 1.3, 0.4 s is played.
            playing -= std::max(0.0, std::min(to, stream->stall_until) -
                                         std::max(now_, *stream->stall_from));
        }
        // A stream that runs out of frames holds its position and goes on from there once more are
        // written.
        stream->position = std::min(stream->position + playing * stream->frames_per_second,
                                    static_cast<double>(stream->written.size()));
        stream->track.push_back({to, stream->position});
    }
    // The clock moves only after the loop, which measures the step from the old time. Recording
    // comes last, because a track is silent beyond its latest step.
    now_ = to;
    microphone_->record(to, [this](double time) { return heard_at(time); });
}

std::optional<DeviceVolume> SyntheticRoom::microphone_volume() const {
    return microphone_->volume();
}

} // namespace diagnostics
