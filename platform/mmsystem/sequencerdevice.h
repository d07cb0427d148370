// Output ports of the ALSA sequencer (hardware synths, software synths,
// other programs), reached through RtMidi.
#pragma once

#include "mididevice.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// The client name this program's sequencer client carries.
inline constexpr std::string_view kSequencerClientName = "Tonmira";

/// Indices of the ports worth offering, in the order given (RtMidi lists in
/// client and port order): without "Midi Through", which makes no sound, and
/// without this program's own client. Names are as RtMidi gives them:
/// "client:port client-id:port-id".
std::vector<std::size_t> usableSequencerPorts(const std::vector<std::string>& names,
                                              std::string_view ownClient = kSequencerClientName);

/// The usable sequencer ports as devices; empty when the machine has no
/// sequencer. Prints nothing.
MidiDeviceList sequencerDevices();
