// Output ports of the ALSA sequencer (hardware synths, software synths,
// other programs), and the built-in synthesizer's notes offered on the
// sequencer for recording.
#pragma once

#include "mididevice.h"
#include "sequencer.h"

#include <memory>

/// The usable sequencer ports as devices, in client and port order; empty
/// when the machine has no sequencer. Prints nothing.
MidiDeviceList sequencerDevices();

/// A device that plays `target` through this program's sequencer client.
/// When the port goes away (the synth is ended or restarted), the first
/// message after it reports MIDIERR_DEVICELOST; until a port of the same
/// client and port name is there again, notes are dropped, and the last
/// program change is kept and played when it is found.
std::unique_ptr<MidiDevice> makeSequencerDevice(SequencerPort target);

/// Wraps `device` so that, while it is open, what it plays is also sent from
/// this program's readable sequencer port, for a DAW to record. Without a
/// sequencer the device plays as it is.
std::unique_ptr<MidiDevice> withRecordablePort(std::unique_ptr<MidiDevice> device);
