// What a MIDI output device is to the port layer, and the seam through which
// tests put their own device list in place of the real one.
#pragma once

#include "runningstatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Where the notes a device was left sounding can still be turned off from
/// another process once this one is gone (see guardian.h).
struct GuardTarget {
    enum Kind : std::uint8_t {
        None,      ///< nothing of the device outlives the process (the built-in synth)
        Sequencer, ///< a sequencer port, by its address
        Recording, ///< the recording device, which the guardian inherits
    };
    Kind kind = None;
    std::uint8_t client = 0;
    std::uint8_t port = 0;

    bool operator==(const GuardTarget&) const = default;
};

/// One output device. Devices see complete messages only; running status is
/// expanded by the port before a message reaches them.
class MidiDevice {
public:
    virtual ~MidiDevice() = default;

    /// The name shown to the user.
    virtual std::string name() const = 0;

    /// Opens the device. Returns 0 or a result code; on failure `detail` may
    /// say more (a device name, what the system answered).
    virtual std::uint32_t open(std::string& detail) = 0;

    /// Sends one complete message at once; 0 or a result code. `word` is the
    /// short message as the caller gave it, before expansion.
    virtual std::uint32_t send(const MidiMessage& message, std::uint32_t word) = 0;

    /// Closes the device; it is not used again.
    virtual void close() = 0;

    /// What more there is to say of the last failed send (why the device
    /// cannot play); empty when nothing.
    virtual std::string failureDetail() const { return {}; }

    /// Where the guardian turns this device's notes off should this process
    /// end without doing so; asked after each message, so it stays cheap.
    virtual GuardTarget guardTarget() const { return {}; }
};

using MidiDeviceList = std::vector<std::unique_ptr<MidiDevice>>;
using MidiDeviceListFactory = std::function<MidiDeviceList()>;

/// The real devices, in order: writable ALSA sequencer ports, then the
/// built-in synthesizer.
MidiDeviceList systemMidiDevices();

/// Where the built-in synthesizer's module is looked for, in order, for the
/// program at `executable` (its resolved path): beside the program's own
/// directory where that is known and absolute, then the directory it is
/// installed to. Never a path relative to the working directory.
std::vector<std::string> synthModulePaths(const std::string& executable);

/// The device list as the port layer sees it: the system's, or the one a
/// test put in its place.
MidiDeviceList currentMidiDevices();

/// Whether a test put a device list in place of the system's.
bool midiDeviceListReplaced();

/// Replaces the device list for this process (tests only). An empty function
/// brings back the system list.
void setMidiDeviceListFactory(MidiDeviceListFactory factory);
