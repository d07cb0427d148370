// What the MIDI input decides without the sequencer: which ports are
// controllers to connect by themselves, which may be chosen, and the notes
// each source holds, so that a source that goes away leaves none sounding.
#pragma once

#include "sequencer.h"

#include <midi/midimessage.h>

#include <bitset>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

/// Whether `port` is a hardware controller the input connects by itself: a
/// kernel client's readable MIDI port (a USB keyboard, a sound card's MIDI
/// in, a virtual raw MIDI device), not the system's own ports, not
/// "Midi Through", never this program's.
bool isController(const SequencerPort& port);

/// The ports one may choose as the input (--input, --list-inputs), in the
/// order given: every readable port but the system's announcements and
/// timer and this program's own (any instance's).
std::vector<std::size_t> choosableInputs(const std::vector<SequencerPort>& ports);

/// Whether `message` is one the input passes on: a channel voice message
/// (notes, key and channel pressure, controllers, program change, pitch
/// bend). System messages (SysEx, clock, start and stop) are not.
bool isChannelMessage(const MidiMessage& message);

/// The notes and sustain pedals each source holds down, from what came from
/// it, so that what a source left on can be turned off when it goes.
class HeldBySource {
public:
    using Source = std::pair<int, int>; ///< client, port

    /// Follows `message` from `source`: a note-on holds its note (velocity
    /// 0 is a note-off), a note-off lets it go, a sustain pedal (CC 64) at
    /// 64 or more holds its channel's pedal; All Sound Off (CC 120) and All
    /// Notes Off (CC 123) let go of their channel's notes.
    void follow(Source source, const MidiMessage& message);
    /// What turns off all that `source` holds (note-offs, then pedal-ups),
    /// and forgets it.
    std::vector<MidiMessage> release(Source source);
    /// release() for every source of `client`.
    std::vector<MidiMessage> releaseClient(int client);

private:
    struct Held {
        std::bitset<16 * 128> notes; // channel * 128 + note
        std::bitset<16> pedals;
    };
    std::map<Source, Held> m_held;
};
