#include "measurement/sync_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <span>
#include <string>

#include "diagnostics/probe_error.h"
#include "measurement/round_opening.h"
#include "measurement/sync_hearing.h"
#include "measurement/sync_schedule.h"
#include "measurement/sync_timeline.h"
#include "measurement/sync_words.h"

namespace diagnostics {

namespace {

// The microphone's recording on one timeline, as its packets arrive.
class Recording {
  public:
    explicit Recording(MicrophoneInput& microphone) : microphone_(microphone) {}

    // Places every packet recorded so far.
    void take() {
        packets_.clear();
        microphone_.take(packets_);
        for (const CapturedPacket& packet : packets_) {
            if (!timeline_.place(packet.position, packet.samples, packet.flagged,
                                 packet.recorded_at)) {
                throw ProbeError("The microphone's recording jumped far ahead of itself; "
                                 "measure again, or with another microphone.");
            }
        }
    }

    unsigned rate() const { return microphone_.rate(); }
    const CaptureTimeline& timeline() const { return timeline_; }

  private:
    MicrophoneInput& microphone_;
    std::vector<CapturedPacket> packets_;
    CaptureTimeline timeline_;
};

// One stream of one round on one speaker: its whole sound written ahead as it plays, and its
// clock read while it plays.
class PlayingStream {
  public:
    PlayingStream(std::unique_ptr<SpeakerOutput> output, std::size_t speaker,
                  const ScheduledStream& plan, double top_hz)
        : output_(std::move(output)), starts_at_(plan.starts_at), lead_(plan.sounds_at.front()),
          sounds_end_(plan.sounds_at.back() + test_signal_seconds), length_(plan.length) {
        const unsigned rate = output_->rate();
        played_.speaker = speaker;
        played_.round = plan.round;
        played_.rate = rate;
        program_.assign(static_cast<std::size_t>(std::lround(plan.length * rate)), 0.0f);
        for (std::size_t sound = 0; sound < plan.sounds_at.size(); ++sound) {
            const auto at = static_cast<std::size_t>(std::lround(plan.sounds_at[sound] * rate));
            const std::vector<float> code =
                test_signal(rate, sound_code(speaker, plan.round, sound), top_hz);
            for (std::size_t i = 0; i < code.size() && at + i < program_.size(); ++i) {
                program_[at + i] = code[i];
            }
            played_.sound_frames.push_back(at);
        }
        top_up(); // the buffer full before the stream starts, so it starts steadily
    }

    std::size_t speaker() const { return played_.speaker; }
    // When it starts, in seconds from its schedule's start.
    double starts_at() const { return starts_at_; }
    bool started() const { return started_.has_value(); }

    void start(double now) {
        output_->start();
        started_ = now;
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
        if (const std::optional<ClockReading> reading = output_->read_clock()) {
            readings_.push_back(*reading);
        }
    }

    // Whether it has played all of its sound, or should have long since.
    bool finished(double now) const {
        return (!readings_.empty() && readings_.back().played >= length_) ||
               now - *started_ > length_ + overrun_seconds;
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
        const std::size_t buffer = output_->buffer_frames();
        const std::size_t queued = std::min(output_->queued_frames(), buffer);
        if (queued == 0 && written_ > 0 && written_ < program_.size()) {
            ran_dry_ = true; // its sound waited while the device played silence
        }
        if (queued == buffer) {
            return;
        }
        // After its sound, silence: the stream plays on steadily until it is ended.
        chunk_.assign(buffer - queued, 0.0f);
        if (written_ < program_.size()) {
            const std::size_t from_program = std::min(chunk_.size(), program_.size() - written_);
            std::copy_n(program_.begin() + static_cast<std::ptrdiff_t>(written_), from_program,
                        chunk_.begin());
        }
        output_->write(chunk_);
        written_ += chunk_.size();
    }

    std::unique_ptr<SpeakerOutput> output_;
    std::vector<float> program_;
    std::vector<float> chunk_;
    std::size_t written_ = 0;
    bool ran_dry_ = false;
    double starts_at_;
    double lead_;
    double sounds_end_;
    double length_;
    std::optional<double> started_;
    long calls_ = 0;
    std::vector<ClockReading> readings_;
    PlayedStream played_;
};

// Everything the run learns of one speaker.
struct SpeakerRun {
    AudioEndpointName endpoint;
    std::string error{}; // why it plays no more; empty while it plays
    std::vector<PlayedStream> played{};
    SpeakerHearing hearing{};
    bool measured_alone = false; // by rounds played without the others (replay_drowned_out)
};

// What a schedule is played for, and by which speakers (those without an error among them).
enum class Phase {
    joint,        // every speaker at once: the measurement itself
    rounds_again, // rounds that something disturbed, for the speakers that lack them
    alone,        // speakers that the others drowned out, without them
};
struct Pass {
    Phase phase = Phase::joint;
    std::vector<std::size_t> speakers;
};

// Tells the devices that sounds play while it lives.
class Playing {
  public:
    explicit Playing(SyncDevices& devices) : devices_(devices) { devices_.playing(true); }
    ~Playing() { devices_.playing(false); }
    Playing(const Playing&) = delete;
    Playing& operator=(const Playing&) = delete;

  private:
    SyncDevices& devices_;
};

class SyncRun {
  public:
    SyncRun(SyncDevices& devices, const std::vector<AudioEndpointName>& speakers,
            const SyncCallbacks& callbacks)
        : devices_(devices), callbacks_(callbacks), recording_(devices.microphone()),
          top_hz_(test_signal_top_hz(recording_.rate())) {
        for (const AudioEndpointName& endpoint : speakers) {
            speakers_.push_back({.endpoint = endpoint});
        }
    }

    SyncMeasurement measure(const AudioEndpointName& microphone) {
        SyncMeasurement measurement;
        measurement.microphone = microphone;
        if (callbacks_.announce) {
            callbacks_.announce();
        }
        measurement.measured_at = utc_timestamp(std::chrono::system_clock::now());
        const std::vector<ScheduledStream> schedule = sync_schedule(0, sync_rounds, true);
        total_seconds_ = schedule_seconds(schedule);
        Pass everyone{Phase::joint, {}};
        for (std::size_t i = 0; i < speakers_.size(); ++i) {
            everyone.speakers.push_back(i);
        }
        const std::size_t quiet = play(schedule, hearing_range_seconds, everyone);
        // What the room sounds like by itself, before the first sound.
        measurement.room_level_dbfs =
            level_dbfs(std::span(recording_.timeline().samples()).first(quiet));
        hear(everyone);
        replay_disturbed();
        replay_drowned_out();
        const std::vector<float>& recorded = recording_.timeline().samples();
        measurement.recorded_silence =
            !recorded.empty() && std::ranges::all_of(recorded, [](float x) { return x == 0.0f; });
        measurement.recording_stopped = recording_stopped_;
        measurement.microphone_volume = devices_.microphone_volume();
        for (std::size_t i = 0; i < speakers_.size(); ++i) {
            const SpeakerRun& speaker = speakers_[i];
            SpeakerMeasurement result;
            result.speaker = speaker.endpoint;
            result.volume = devices_.speaker_volume(i);
            result.error = speaker.error;
            result.measured_alone = speaker.measured_alone;
            if (!stopped() && result.error.empty()) {
                conclude(result, speaker.hearing);
            }
            measurement.speakers.push_back(std::move(result));
        }
        if (!stopped()) {
            plan_sync(measurement); // stopped, the user wants nothing more
        }
        return measurement;
    }

  private:
    bool stopped() const { return callbacks_.stop != nullptr && *callbacks_.stop; }

    void report(double played, bool analysing) {
        if (!callbacks_.progress) {
            return;
        }
        SyncProgress progress{std::min(played, total_seconds_), total_seconds_, analysing};
        if (playing_.phase != Phase::joint && !analysing) { // a later schedule: who plays it
            for (const std::size_t speaker : playing_.speakers) {
                progress.playing_again.push_back(speakers_[speaker].endpoint.name);
            }
        }
        callbacks_.progress(progress);
    }

    // Rounds that something disturbed are played again, once, for the speakers that lack them,
    // and the drift sounds for those that lost them; only as long as they were heard: seconds
    // off a measurement that already took long.
    void replay_disturbed() {
        Pass again{Phase::rounds_again, {}};
        std::vector<const SpeakerHearing*> replayed;
        bool with_drift = false;
        for (std::size_t i = 0; i < speakers_.size(); ++i) {
            const SpeakerRun& speaker = speakers_[i];
            const bool lost_drift = drift_lost(speaker.hearing);
            if (speaker.error.empty() &&
                (undisturbed_rounds(speaker.hearing) < rounds_needed || lost_drift)) {
                again.speakers.push_back(i);
                replayed.push_back(&speaker.hearing);
                with_drift = with_drift || lost_drift;
            }
        }
        if (again.speakers.empty() || stopped()) {
            return;
        }
        const std::vector<ScheduledStream> schedule =
            sync_schedule(sync_rounds, extra_rounds, with_drift);
        const double listen = listen_again_seconds(replayed);
        played_before_ = total_seconds_;
        total_seconds_ += schedule_seconds(schedule, listen);
        play(schedule, listen, again);
        hear(again); // the others' rounds are as they were
    }

    // A speaker that the joint rounds did not hear (or heard in too few of them, too faintly for
    // a figure, or in places that disagree), where others were heard, may have been drowned out
    // by them: a far speaker 15-20 dB below the nearest hears their sounds as its noise, and
    // their sounds before its own lower its confidence. Such speakers play their rounds and
    // drift sounds again without the others, and are measured by those alone. A speaker whose
    // sound was held up or lost is not among them: that is not what playing alone mends.
    void replay_drowned_out() {
        // What the joint rounds make of each speaker.
        std::vector<SpeakerMeasurement> joint(speakers_.size());
        for (std::size_t i = 0; i < speakers_.size(); ++i) {
            conclude(joint[i], speakers_[i].hearing);
        }
        std::size_t heard_count = 0;
        for (std::size_t i = 0; i < speakers_.size(); ++i) {
            heard_count += speakers_[i].error.empty() && joint[i].heard() ? 1 : 0;
        }
        Pass alone{Phase::alone, {}};
        for (std::size_t i = 0; i < speakers_.size(); ++i) {
            const SpeakerRun& speaker = speakers_[i];
            const SpeakerMeasurement& measured = joint[i];
            if (heard_count > 0 && speaker.error.empty() &&
                undisturbed_rounds(speaker.hearing) >= rounds_needed &&
                (!measured.timing.heard || speaker_status(measured) == SpeakerStatus::unsure ||
                 measured.timing.inconsistent)) {
                alone.speakers.push_back(i);
            }
        }
        if (alone.speakers.empty() || stopped()) {
            return;
        }
        const std::vector<ScheduledStream> schedule = sync_schedule(0, sync_rounds, true);
        played_before_ = total_seconds_;
        total_seconds_ += schedule_seconds(schedule);
        for (const std::size_t i : alone.speakers) {
            speakers_[i].played.clear(); // what the joint rounds played it was not heard by
            speakers_[i].measured_alone = true;
        }
        play(schedule, hearing_range_seconds, alone);
        hear(alone);
    }

    // Plays a schedule on the pass's speakers that have no error, while the microphone records,
    // until `listen_seconds` after the last sound played, as late as it played. Returns how many
    // samples the whole recording held before the schedule's first sound.
    std::size_t play(const std::vector<ScheduledStream>& schedule, double listen_seconds,
                     const Pass& pass) {
        playing_ = pass;
        std::size_t quiet = recording_.timeline().samples().size();
        const Playing playing(devices_);
        std::vector<PlayingStream> streams;
        RoundOpening opening(schedule, pass.speakers.size(), max_open_streams);
        const auto open_ahead = [&](double now) {
            while (!stopped()) {
                const std::optional<std::size_t> round = opening.next(now, streams.size());
                if (!round) {
                    return;
                }
                open_round(schedule[*round], streams);
            }
        };
        open_ahead(0);
        // Until when the streams that ended can be heard, on the time stamps' clock.
        std::optional<double> heard_until;
        // When the schedule's time was up, and how much had been recorded by then.
        struct Recorded {
            double at = 0;
            std::size_t recorded = 0;
        };
        std::optional<Recorded> at_end;
        const double began = devices_.now();
        double reported = -progress_interval_seconds;
        const double end = schedule_seconds(schedule, listen_seconds);
        for (;;) {
            if (stopped()) {
                return quiet; // every stream ends as `streams` goes
            }
            const double now = devices_.now() - began;
            open_ahead(now);
            recording_.take();
            if (now < stream_lead_seconds * 0.8) {
                quiet = recording_.timeline().samples().size(); // still before the first sound
            }
            for (std::size_t i = 0; i < streams.size();) {
                PlayingStream& stream = streams[i];
                try {
                    if (!stream.started()) {
                        if (stream.starts_at() > now) {
                            ++i;
                            continue;
                        }
                        stream.start(devices_.now() - began);
                    }
                    stream.tend();
                    if (stream.finished(devices_.now() - began)) {
                        SpeakerRun& speaker = speakers_[stream.speaker()];
                        speaker.played.push_back(stream.played());
                        if (const std::optional<double> by =
                                heard_by(speaker.played.back(), listen_seconds)) {
                            heard_until = std::max(heard_until.value_or(*by), *by);
                        }
                        streams.erase(streams.begin() + static_cast<std::ptrdiff_t>(i));
                        continue;
                    }
                } catch (const std::exception& failure) {
                    fail(stream.speaker(), failure, streams);
                    continue;
                }
                ++i;
            }
            if (now - reported >= progress_interval_seconds) {
                report(played_before_ + now, false);
                reported = now;
            }
            const std::size_t recorded = recording_.timeline().samples().size();
            if (now >= end && !at_end) {
                at_end = {now, recorded};
            }
            if (streams.empty() && opening.all_opened() && now >= end) {
                const bool reached = !heard_until || recording_.timeline().reaches(*heard_until);
                if (reached || now >= end + late_wait_seconds) {
                    // Waited for in vain, nearly the whole wait with nothing more recorded: the
                    // microphone stopped handing over its recording. A busy PC's comes late, but
                    // it comes; and a stream that played late is listened for past the wait.
                    const bool nothing_came =
                        recorded == at_end->recorded && now - at_end->at >= 0.9 * late_wait_seconds;
                    recording_stopped_ = recording_stopped_ || (!reached && nothing_came);
                    return quiet;
                }
            }
            devices_.wait(run_step_seconds);
        }
    }

    // A round's stream on every speaker that plays, in the order they start. The later a stream
    // starts in its round, the later its sounds are heard against its clock (about 0.8 ms a
    // place under Wine): each round begins with another speaker, so that every speaker's median
    // takes the same places. A speaker that cannot open one plays no more.
    void open_round(const ScheduledStream& plan, std::vector<PlayingStream>& streams) {
        const std::vector<std::size_t>& playing = playing_.speakers;
        const auto first = static_cast<std::size_t>(plan.round);
        for (std::size_t place = 0; place < playing.size() && !stopped(); ++place) {
            const std::size_t index = playing[(first + place) % playing.size()];
            if (!speakers_[index].error.empty()) {
                continue;
            }
            try {
                streams.emplace_back(devices_.open_speaker(index), index, plan, top_hz_);
            } catch (const std::exception& failure) {
                fail(index, failure, streams);
            }
        }
        recording_.take(); // the microphone's packets meanwhile, a few at a time
    }

    // A speaker that failed plays no more: its other streams end with it.
    void fail(std::size_t speaker, const std::exception& failure,
              std::vector<PlayingStream>& streams) {
        speakers_[speaker].error = failure.what();
        std::erase_if(streams,
                      [&](const PlayingStream& stream) { return stream.speaker() == speaker; });
    }

    // What the streams of the pass's speakers were heard as, on the one timeline of the whole
    // recording.
    void hear(const Pass& pass) {
        report(total_seconds_, true);
        for (const std::size_t index : pass.speakers) {
            if (stopped()) {
                return; // what it has heard is of no use then
            }
            SpeakerRun& speaker = speakers_[index];
            if (!speaker.error.empty()) {
                continue;
            }
            speaker.hearing = hear_speaker(speaker.played, recording_.timeline(), recording_.rate(),
                                           top_hz_, callbacks_.stop);
        }
    }

    SyncDevices& devices_;
    const SyncCallbacks& callbacks_;
    Recording recording_;
    double top_hz_;
    std::vector<SpeakerRun> speakers_;
    double total_seconds_ = 0;
    double played_before_ = 0; // the seconds of earlier schedules, for the progress
    Pass playing_;             // the schedule playing now, and who plays it
    bool recording_stopped_ = false;
};

} // namespace

SyncMeasurement run_sync(SyncDevices& devices, const std::vector<AudioEndpointName>& speakers,
                         const AudioEndpointName& microphone, const SyncCallbacks& callbacks) {
    return SyncRun(devices, speakers, callbacks).measure(microphone);
}

} // namespace diagnostics
