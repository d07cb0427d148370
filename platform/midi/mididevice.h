// What a MIDI output device is: the interface the port layer plays and the
// built-in synthesizer implements.
#pragma once

#include "midimessage.h"

#include <cstdint>
#include <string>

/// Where the notes a device was left sounding can still be turned off from
/// another process once this one is gone (the port layer's guardian).
struct GuardTarget {
    enum Kind : std::uint8_t {
        None,      ///< nothing of the device outlives the process (the built-in synth)
        Sequencer, ///< a sequencer port, by its address
    };
    Kind kind = None;
    std::uint8_t client = 0;
    std::uint8_t port = 0;

    bool operator==(const GuardTarget&) const = default;
};

/// What a device that keeps messages for a receiver not reading says of them
/// (the port layer's guardian listens): where it plays, and each message as
/// it reaches the receiver, the kept ones when they get there. Called in
/// order, from whichever thread delivers (a send, the close, the device's
/// own); a listener never calls back into the device.
class MidiDeliveryListener {
public:
    virtual ~MidiDeliveryListener() = default;
    /// The device plays `target` from now on: found again after it was
    /// lost (a new connection, at the same address or not), or None: lost.
    virtual void playing(GuardTarget target) = 0;
    /// `message` reached the receiver.
    virtual void delivered(const MidiMessage& message) = 0;
};

/// One output device. Devices see complete messages only; running status is
/// expanded by the port before a message reaches them. Results are the
/// codes of midiresult.h.
class MidiDevice {
public:
    virtual ~MidiDevice() = default;

    /// The name shown to the user.
    virtual std::string name() const = 0;

    /// Opens the device. Returns 0 or a result code; on failure `detail` may
    /// say more (a device name, what the system answered).
    virtual std::uint32_t open(std::string& detail) = 0;

    /// Sends one complete message at once; 0 or a result code.
    virtual std::uint32_t send(const MidiMessage& message) = 0;

    /// Closes the device; it is not used again.
    virtual void close() = 0;

    /// What more there is to say of the last failed send (why the device
    /// cannot play); empty when nothing.
    virtual std::string failureDetail() const { return {}; }

    /// Where the guardian turns this device's notes off should this process
    /// end without doing so; asked after each message, so it stays cheap.
    virtual GuardTarget guardTarget() const { return {}; }

    /// Sets who is told of each message as it reaches the receiver (null: no
    /// one), before the next send. False for a device that does not say: what
    /// it took is there once send() returns 0.
    virtual bool setDeliveryListener(MidiDeliveryListener* listener)
    {
        (void)listener;
        return false;
    }
};
