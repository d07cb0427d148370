// The output devices the port layer offers, in order, and the seams through
// which tests put their own device list in place of the real one and see
// the words the port is given.
#pragma once

#include <midi/mididevice.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using MidiDeviceList = std::vector<std::unique_ptr<MidiDevice>>;
using MidiDeviceListFactory = std::function<MidiDeviceList()>;

/// The real devices, in order: writable ALSA sequencer ports, then the
/// built-in synthesizer.
MidiDeviceList systemMidiDevices();

/// The device list as the port layer sees it: the system's, or the one a
/// test put in its place.
MidiDeviceList currentMidiDevices();

/// Whether a test put a device list in place of the system's.
bool midiDeviceListReplaced();

/// Replaces the device list for this process (tests only). An empty function
/// brings back the system list.
void setMidiDeviceListFactory(MidiDeviceListFactory factory);

/// Told of each short message as a port hands it to its device: the word as
/// the caller wrote it (running status and all) and the whole message it
/// became.
using MidiOutObserver = std::function<void(std::uint32_t word, const MidiMessage& message)>;

/// Sets the observer of every port (tests only, which check the words the
/// window wrote). An empty function stops it.
void setMidiOutObserver(MidiOutObserver observer);
