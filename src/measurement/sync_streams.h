#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "measurement/sync_analysis.h"
#include "measurement/sync_record.h"

// What the measurement plays on and records with, as the run sees it: streams that open, take
// samples and tell their clocks, and a microphone that hands over its packets. The platform
// implements it (sync_measurement_windows.cpp); the tests implement a room of their own.

namespace diagnostics {

// One packet that the microphone recorded.
struct CapturedPacket {
    std::uint64_t position = 0; // the device position of its first frame
    std::vector<float> samples; // mono
    bool flagged = false;       // it does not follow on from the one before, or its stamp is wrong
    std::optional<double> recorded_at; // when it was recorded, in seconds, where the stamp is good
};

// The microphone, recording from before the first sound until it goes.
class MicrophoneInput {
  public:
    virtual ~MicrophoneInput() = default;
    virtual unsigned rate() const = 0;
    // Moves the packets recorded since the last call to the end of `packets`, in order. Throws
    // ProbeError where the microphone failed.
    virtual void take(std::vector<CapturedPacket>& packets) = 0;
};

// One stream on one speaker, filled before it starts; it stops when it goes. Its calls throw
// ProbeError where the speaker failed.
class SpeakerOutput {
  public:
    virtual ~SpeakerOutput() = default;
    virtual unsigned rate() const = 0;
    // How many frames its buffer holds, and how many of them wait to be played.
    virtual std::size_t buffer_frames() const = 0;
    virtual std::size_t queued_frames() = 0;
    // Appends mono frames, at most as many as the buffer has room for, on every channel.
    virtual void write(std::span<const float> frames) = 0;
    virtual void start() = 0;
    // How much it has played by when (on the microphone's time stamps' clock); none where the
    // system does not vouch for the reading.
    virtual std::optional<ClockReading> read_clock() = 0;
};

class SyncDevices {
  public:
    virtual ~SyncDevices() = default;
    virtual MicrophoneInput& microphone() = 0;
    // A new stream on the speaker at `speaker` in the measurement's list. Throws ProbeError where
    // it cannot be opened.
    virtual std::unique_ptr<SpeakerOutput> open_speaker(std::size_t speaker) = 0;
    // Seconds on a steady clock, and a pause of about so long.
    virtual double now() = 0;
    virtual void wait(double seconds) = 0;
    // Told as sounds begin to play and once they have all been heard, on the thread that
    // measures: the platform gives that thread an audio thread's priority only meanwhile, not
    // while it works out the figures.
    virtual void playing(bool /*now*/) {}
    // A device's volume in Windows as it was before the first sound: a speaker muted or turned
    // down tells why it was not heard. None where it cannot be read.
    virtual std::optional<DeviceVolume> speaker_volume(std::size_t /*speaker*/) const {
        return std::nullopt;
    }
    virtual std::optional<DeviceVolume> microphone_volume() const { return std::nullopt; }
};

} // namespace diagnostics
