// Output ports of the ALSA sequencer (hardware synths, software synths,
// other programs), and the built-in synthesizer's notes offered on the
// sequencer for recording.
#pragma once

#include "devicelist.h"
#include "sequencer.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

/// The usable sequencer ports as devices, in client and port order; empty
/// when the machine has no sequencer. Prints nothing.
MidiDeviceList sequencerDevices();

/// What a sequencer device is built on: the sequencer itself and the time.
/// Tests put their own in.
struct SequencerDeviceBase {
    /// Opens this program's client (null, with a reason in `error`).
    std::function<std::unique_ptr<SequencerLink>(std::string& error)> openLink;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::microseconds)> sleep;

    /// The real sequencer and the real clock.
    static SequencerDeviceBase system();
};

/// A device that plays `target` through this program's sequencer client,
/// and sends a copy of what it plays to the listeners of the readable port.
/// When the port goes away (the synth is ended or restarted), the first
/// message after it reports MIDIERR_DEVICELOST; until a port of the same
/// client name is there again (looked for at most every 100 ms), notes are
/// dropped, and the last program change is kept and played when it is found,
/// with each channel's sustain pedal, modulation and pitch bend that were
/// last left away from rest (a mode that holds the pedal down, a wheel
/// moved): a synth started again is at rest.
/// A synth whose queue is full is waited for a moment; one that still takes
/// nothing keeps its note-offs and program changes, sent first when it reads
/// again (offered every 10 ms by a thread of the device's, and for half a
/// second more at the close), while note-ons are refused
/// (MIDIERR_SENDFAILED). A note-off for a note whose note-off is kept already
/// is merged with it; the latest program change of a channel replaces the
/// one kept. The device says when each message reaches the synth
/// (setDeliveryListener).
std::unique_ptr<MidiDevice> makeSequencerDevice(SequencerPort target,
                                                SequencerDeviceBase base = SequencerDeviceBase::system());

/// Where `lost` is to be found again among `ports`: the port with the same
/// address and names, else the one of the same client name that is most
/// like it (its port name, its port number, its kind), needing the port
/// name or the port number at least. None when no port is like it.
std::optional<std::size_t> findSequencerTarget(const std::vector<SequencerPort>& ports, const SequencerPort& lost);

/// Wraps `device` so that, while it is open, what it plays is also sent from
/// this program's readable sequencer port, for a DAW to record. Without a
/// sequencer the device plays as it is.
std::unique_ptr<MidiDevice> withRecordablePort(std::unique_ptr<MidiDevice> device);
