// MIDI in on the ALSA sequencer: a client "Tonmira input" whose port any
// client may connect to, which connects controllers by itself (at start and
// when plugged in, from the sequencer's announcements) and hands each
// channel message on as it comes, from a thread of its own.
#pragma once

#include "sequencer.h"

#include <midi/midimessage.h>

#include <functional>
#include <memory>
#include <string>

/// Which ports the input connects by itself.
struct InputSources {
    enum Kind {
        Controllers, ///< every hardware controller, now and when plugged in
        One,         ///< `port` alone (and again should it come back)
        None,        ///< none: others may still connect to the port
    };
    Kind kind = Controllers;
    SequencerPort port;
};

class SequencerInput {
public:
    /// Called on the input's thread with each channel message as it comes,
    /// and with the note-offs and pedal-ups for what a source held when it
    /// went away (unplugged, disconnected).
    using Deliver = std::function<void(const MidiMessage&)>;

    /// Opens the input and makes its connections. Null, with a reason in
    /// `error`, when there is no sequencer or it refuses. Delivers nothing
    /// until start().
    static std::unique_ptr<SequencerInput> open(const InputSources& sources, Deliver deliver, std::string& error);
    /// Stops the thread; nothing is delivered once this returns.
    ~SequencerInput();
    SequencerInput(const SequencerInput&) = delete;
    SequencerInput& operator=(const SequencerInput&) = delete;

    /// Starts the thread that delivers.
    void start();

private:
    struct Impl;
    explicit SequencerInput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};
