#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "measurement/sync_streams.h"

// A room for the measurement's run, in virtual time: speakers whose streams play what was
// written to them on clocks of their own, heard at a microphone after a delay; a microphone that
// hands over 10 ms packets with device positions and time stamps, and can lose packets, hand a
// burst over late or fail. Time moves only when the run waits, so every run is the same.

namespace diagnostics {

struct RoomSpeaker {
    double delay = 0.02; // seconds from a frame played to it heard
    double gain = 1;
    double ppm = 0; // how fast its clock runs
    unsigned rate = 48000;
    bool missing = false;                 // no stream opens on it
    std::optional<DeviceVolume> volume{}; // its volume in Windows, where the system tells
    std::optional<int> fails_on_open{};   // the stream that fails to open (0 the first)
    std::optional<double> unplugged_at{}; // from then on, its streams fail
    // Streams (0 the first opened) whose clock stops for `stall` seconds, `stall_after` seconds
    // after they start: they run dry and play the rest that much late.
    std::vector<int> stalled_streams{};
    double stall_after = 1.1;
    double stall = 0.05;
};

struct RoomMicrophone {
    unsigned rate = 16000;
    double noise = 0.001; // the room's own sound, uniform, peak
    // Room times at which a packet is lost: the next one's position jumps past it.
    std::vector<double> lost_at{};
    // Room times after which the packets of 60 ms are handed over late, in one burst: their
    // time stamps are when they were handed over.
    std::vector<double> late_burst_at{};
    std::optional<double> fails_at{}; // the microphone goes then
    // From then on it hands over nothing, without an error: asleep, or held up for good.
    std::optional<double> stops_at{};
    // From then on it hands over its packets `lag` seconds late, as a busy PC's does.
    std::optional<double> lags_from{};
    double lag = 1.5;
    std::optional<DeviceVolume> volume{}; // its volume in Windows, where the system tells
};

class SyntheticRoom : public SyncDevices {
  public:
    SyntheticRoom(std::vector<RoomSpeaker> speakers, RoomMicrophone microphone);
    ~SyntheticRoom() override;

    MicrophoneInput& microphone() override;
    std::unique_ptr<SpeakerOutput> open_speaker(std::size_t speaker) override;
    double now() override { return now_; }
    void wait(double seconds) override;
    std::optional<DeviceVolume> speaker_volume(std::size_t speaker) const override {
        return speakers_.at(speaker).volume;
    }
    std::optional<DeviceVolume> microphone_volume() const override;

    // Called at every wait with the room's time: a test stops the run from here.
    std::function<void(double)> on_wait;

    // The speakers in the order their streams were opened, and in the order they started.
    const std::vector<std::size_t>& opened() const { return opened_; }
    const std::vector<std::size_t>& started() const { return started_; }
    // When each stream was opened, in order; when the first started.
    const std::vector<double>& opened_at() const { return opened_at_; }
    std::optional<double> first_started_at() const { return first_started_at_; }
    // Streams open now.
    std::size_t streams_open() const;

    struct Stream;
    class Microphone;
    void stream_started(std::size_t speaker);

  private:
    void advance(double to);
    double heard_at(double time) const;

    std::vector<RoomSpeaker> speakers_;
    std::vector<std::shared_ptr<Stream>> streams_; // every stream opened, ended ones included
    std::vector<int> opened_on_;                   // streams opened on each speaker
    std::vector<std::size_t> opened_;
    std::vector<std::size_t> started_;
    std::vector<double> opened_at_;
    std::optional<double> first_started_at_;
    std::unique_ptr<Microphone> microphone_;
    double now_ = 0;
};

} // namespace diagnostics
