// The output devices: a list of them, and the system's own in order.
#pragma once

#include <midi/mididevice.h>

#include <functional>
#include <memory>
#include <vector>

using MidiDeviceList = std::vector<std::unique_ptr<MidiDevice>>;
/// Makes the device list afresh, as it is now.
using MidiDeviceListFactory = std::function<MidiDeviceList()>;

/// The real devices, in order: writable ALSA sequencer ports, then the
/// built-in synthesizer.
MidiDeviceList systemMidiDevices();
