// This program's client on the ALSA sequencer: a port, "Tonmira", that other
// programs can read from (a DAW records what is played), and a second one,
// nobody's to read or list, connected to the synthesizer the notes go to, so
// that a listener that stops reading never stands between the notes and the
// synth.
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
/// The client that takes MIDI in, and its port's: a name of its own, so that
/// "Tonmira:0" in ALSA's tools is still the readable port.
inline constexpr std::string_view kSequencerInputName = "Tonmira input";

/// A port of some client on the sequencer.
struct SequencerPort {
    int client = 0;
    int port = 0;
    std::string clientName;
    std::string portName;
    /// What kind of port it is (the sequencer's SND_SEQ_PORT_TYPE_* bits:
    /// a synth, hardware, an application).
    unsigned kind = 0;
    /// Whether its client is the kernel's (a sound card's or USB device's
    /// MIDI port), not a program's.
    bool kernel = false;

    /// "128:0", as ALSA's tools write a port.
    std::string address() const;
    /// "128:0 FLUID Synth (1234): Synth input port (1234:0)"; the port name
    /// is left out when it only repeats the client's.
    std::string displayName() const;
};

/// The notices the sequencer puts into a receiver's queue when this
/// program's client ends (the port closed, the program killed), at most:
/// the end of the connection to it, and for a receiver that listens to the
/// sequencer's announcements (system:announce, as bridges and synths with a
/// port menu do) the end of the client, of each of its ports (three) and of
/// each connection, the receiver's own and those of listeners and
/// controllers (up to seven).
inline constexpr int kProgramEndNotices = 1 + 1 + 3 + 7;
/// The notices the guardian's client's end puts there: its client's and its
/// one port's (it is connected to nothing).
inline constexpr int kGuardianEndNotices = 2;
/// The cells of a receiver's queue never filled by what this program and its
/// guardian send: the notices of their ends come into the same queue, and a
/// notice that finds the queue full overflows it: the sequencer then empties
/// the whole queue, note-offs and all, at the receiver's next read. (A queue
/// too small for them all keeps a quarter of it.)
inline constexpr int kSequencerReserve = kProgramEndNotices + kGuardianEndNotices;

/// A port as the sequencer names it, to tell a synth from a stranger that
/// took its number.
struct SequencerIdentity {
    std::string clientName;
    std::string portName;
    int pid = -1; ///< the client's process; -1 where the sequencer does not say

    /// Whether `other` is the same client and port: the names, and the
    /// process where both know it.
    bool sameAs(const SequencerIdentity& other) const
    {
        return clientName == other.clientName && portName == other.portName &&
               (pid < 0 || other.pid < 0 || pid == other.pid);
    }
};

struct _snd_seq;

/// Opens the sequencer for `streams` (SND_SEQ_OPEN_OUTPUT or
/// SND_SEQ_OPEN_DUPLEX) as a client named `name`, never blocking: a receiver
/// that does not read must not hold the sender up. Null, with a reason in
/// `error`, when there is no sequencer or it cannot be opened. Prints nothing.
_snd_seq* openSequencerClient(std::string_view name, int streams, std::string& error);

/// The readable ports on `seq` (as SequencerClient::readablePorts).
std::vector<SequencerPort> readableSequencerPorts(_snd_seq* seq);
/// Port `client`:`port` on `seq` as readablePorts() describes it; false when
/// there is no such port.
bool describeSequencerPort(_snd_seq* seq, int client, int port, SequencerPort& described);

/// Whether this machine has a sequencer this user may use (/dev/snd/seq).
bool haveSequencer();

/// Whether `client` is the kernel's "Midi Through", which only passes on what
/// it is sent.
bool isMidiThrough(std::string_view client);

/// The ports worth offering as outputs, in the order given (client and port
/// order): without "Midi Through", which makes no sound, and without this
/// program's own clients, its input's among them (any instance's).
std::vector<std::size_t> usableSequencerPorts(const std::vector<SequencerPort>& ports);

/// Whether `client` is one of this program's (any instance's): its output
/// client or its input client.
bool isOwnSequencerClient(std::string_view client);

/// Whether sequencer client number `client` is one this process opened (and
/// has not closed): what comes from it is this program's own.
bool isOwnSequencerClientId(int client);

/// What a device that plays a synth on the sequencer needs of it: the ports
/// there, a connection to the synth, and two ways to send.
class SequencerLink {
public:
    virtual ~SequencerLink() = default;

    /// Every port of every client that accepts MIDI from others (writable
    /// and subscribable), in client and port order; this client's own too.
    virtual std::vector<SequencerPort> writablePorts() const = 0;

    /// Connects this client to `synth` (from the port that plays it), so that
    /// it shows where the notes go and goes when the synth does; false if the
    /// sequencer refuses (the port is gone, no permission).
    virtual bool connect(const SequencerPort& synth, std::string& error) = 0;
    /// Whether the connection to `synth` still stands (a client that went
    /// away takes its connections with it).
    virtual bool connectedTo(const SequencerPort& synth) const = 0;
    virtual void disconnect(const SequencerPort& synth) = 0;

    /// Sends one complete message at once to `synth` alone, never waiting:
    /// 0, or the sequencer's negative error code (-EAGAIN or -ENOMEM: the
    /// synth's queue is full, and nothing was sent).
    virtual int sendToSynth(const SequencerPort& synth, const MidiMessage& message) = 0;
    /// Sends a copy at once to whoever is connected to the readable port (a
    /// DAW recording), never waiting; a listener that does not take it is
    /// its own loss.
    virtual void sendToListeners(const MidiMessage& message) = 0;
};

class SequencerClient : public SequencerLink {
public:
    /// Opens a client named "Tonmira" with its readable port. Null, with a
    /// reason in `error`, when there is no sequencer or it refuses. Prints
    /// nothing.
    static std::unique_ptr<SequencerClient> open(std::string& error);
    ~SequencerClient();
    SequencerClient(const SequencerClient&) = delete;
    SequencerClient& operator=(const SequencerClient&) = delete;

    std::vector<SequencerPort> writablePorts() const override;
    bool connect(const SequencerPort& synth, std::string& error) override;
    bool connectedTo(const SequencerPort& synth) const override;
    void disconnect(const SequencerPort& synth) override;
    int sendToSynth(const SequencerPort& synth, const MidiMessage& message) override;
    void sendToListeners(const MidiMessage& message) override;

    /// A client of the guardian's own, named `name`, whose one port no other
    /// client can read or write or see in a list: it is nobody's output.
    static std::unique_ptr<SequencerClient> openHidden(const std::string& name, std::string& error);
    /// Sends one complete message at once to `client`:`port` alone, whether
    /// connected or not. 0, or the sequencer's negative error code (-EAGAIN
    /// or -ENOMEM: the receiver's queue is full). A receiver seen full is not
    /// sent to: the sequencer would empty its whole queue for the overflow.
    /// Nor is one with no more than kSequencerReserve cells free: those are
    /// for the notices the sequencer itself sends there.
    int sendTo(int client, int port, const MidiMessage& message);
    /// The free cells of `client`'s queue; -1 when the sequencer does not
    /// say (a kernel client has none).
    int inputRoom(int client) const;

    /// Every port of every client that others may read from (readable and
    /// subscribable), in client and port order: the inputs one may connect.
    std::vector<SequencerPort> readablePorts() const;

    /// Who `client`:`port` is: its client's name and process, its port's
    /// name. False when there is no such port.
    bool identify(int client, int port, SequencerIdentity& identity) const;

private:
    struct Handle;
    explicit SequencerClient(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
};
