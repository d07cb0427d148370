// This program's client on the ALSA sequencer: one port, "Tonmira", that
// other programs can read from (a DAW records what is played) and that is
// connected to the synthesizer the notes go to.
#pragma once

#include "runningstatus.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The client name this program's sequencer client carries, and its port's.
inline constexpr std::string_view kSequencerClientName = "Tonmira";

/// A port of some client on the sequencer.
struct SequencerPort {
    int client = 0;
    int port = 0;
    std::string clientName;
    std::string portName;

    /// "128:0", as ALSA's tools write a port.
    std::string address() const;
    /// "128:0 FLUID Synth (1234): Synth input port (1234:0)"; the port name
    /// is left out when it only repeats the client's.
    std::string displayName() const;
};

/// Whether this machine has a sequencer this user may use (/dev/snd/seq).
bool haveSequencer();

/// The ports worth offering as outputs, in the order given (client and port
/// order): without "Midi Through", which makes no sound, and without this
/// program's own client.
std::vector<std::size_t> usableSequencerPorts(const std::vector<SequencerPort>& ports,
                                              std::string_view ownClient = kSequencerClientName);

class SequencerClient {
public:
    /// Opens a client named "Tonmira" with its readable port. Null, with a
    /// reason in `error`, when there is no sequencer or it refuses. Prints
    /// nothing.
    static std::unique_ptr<SequencerClient> open(std::string& error);
    ~SequencerClient();
    SequencerClient(const SequencerClient&) = delete;
    SequencerClient& operator=(const SequencerClient&) = delete;

    /// Every port of every client that accepts MIDI from others (writable
    /// and subscribable), in client and port order; this client's own too.
    std::vector<SequencerPort> writablePorts() const;

    /// Connects this client's port to `target`, so that what is sent reaches
    /// it; false if the sequencer refuses (the port is gone, no permission).
    bool connect(const SequencerPort& target, std::string& error);
    /// Whether the connection to `target` still stands (a client that went
    /// away takes its connections with it).
    bool connectedTo(const SequencerPort& target) const;
    void disconnect(const SequencerPort& target);

    /// Sends one complete message at once to every connected port.
    bool send(const MidiMessage& message);

    /// A client of the guardian's own, named `name`, whose one port no other
    /// client can read or write or see in a list: it is nobody's output.
    static std::unique_ptr<SequencerClient> openHidden(const std::string& name, std::string& error);
    /// Sends one complete message at once to `client`:`port` alone, whether
    /// connected or not. 0, or the sequencer's negative error code (-EAGAIN
    /// or -ENOMEM: the receiver's queue is full).
    int sendTo(int client, int port, const MidiMessage& message);

private:
    struct Handle;
    explicit SequencerClient(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
};
