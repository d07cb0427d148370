/*
 * Turns ALSA sequencer events into MIDI messages and hands them to a callback from one background
 * thread. open() builds the client, its two ports and the first connections; start() launches
 * run(), which waits in poll() and passes each event to take(). From there an announcement goes to
 * notice(), which connects wanted ports as they appear and releases what a vanished source held,
 * while a played event goes through messageOf() to the callback. The record of held notes is
 * touched only on that thread, so it needs no lock.
 */
#include "sequencerinput.h"
#include "inputrules.h"

#include <alsa/asoundlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Rebuilds the status and data bytes from the event's decoded fields. Events without a channel
// message here give nothing, and take() drops them.
std::optional<MidiMessage> messageOf(const snd_seq_event_t& event)
{
    // A data byte with its top bit set would read as a status byte, hence the mask to seven bits.
    const auto byte = [](unsigned value) { return static_cast<std::uint8_t>(value & 0x7F); };
    const auto status = [](int kind, unsigned channel) { return static_cast<std::uint8_t>(kind | (channel & 0x0F)); };
    MidiMessage m;
    m.size = 3;
    switch (event.type) {
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_NOTEOFF:
    case SND_SEQ_EVENT_KEYPRESS: {
        const int kind = event.type == SND_SEQ_EVENT_NOTEON ? 0x90 : event.type == SND_SEQ_EVENT_NOTEOFF ? 0x80 : 0xA0;
        m.bytes = {status(kind, event.data.note.channel), byte(event.data.note.note), byte(event.data.note.velocity)};
        return m;
    }
    case SND_SEQ_EVENT_CONTROLLER:
        // Masking would fold a larger number onto another controller, 128 onto 0 for example, so
        // the event is dropped instead.
        if (event.data.control.param > 127)
            return std::nullopt;
        m.bytes = {status(0xB0, event.data.control.channel), byte(event.data.control.param),
                   byte(static_cast<unsigned>(event.data.control.value))};
        return m;
    case SND_SEQ_EVENT_PGMCHANGE:
    case SND_SEQ_EVENT_CHANPRESS:
        m.bytes = {status(event.type == SND_SEQ_EVENT_PGMCHANGE ? 0xC0 : 0xD0, event.data.control.channel),
                   byte(static_cast<unsigned>(event.data.control.value)), 0};
        m.size = 2;
        return m;
    case SND_SEQ_EVENT_PITCHBEND: {
        // ALSA counts a bend from -8192 to 8191, MIDI from 0 to 16383 in two 7-bit halves, low
        // half first. A wheel at rest, 0, becomes 8192 and goes out as bytes 0 and 64. The clamp
        // keeps a value out of range from wrapping to the other end.
        const int value = std::clamp(event.data.control.value + 8192, 0, 16383);
        m.bytes = {status(0xE0, event.data.control.channel), byte(unsigned(value)), byte(unsigned(value) >> 7)};
        return m;
    }
    default:
        return std::nullopt; // SysEx, clock, song position: the sequencer's business
    }
}

} // namespace

struct SequencerInput::Impl {
    snd_seq_t* seq = nullptr;
    int client = -1;
    int inPort = -1;     // the port others connect to
    int noticePort = -1; // the system's announcements, nobody else's
    InputSources sources;
    Deliver deliver;
    HeldBySource held;
    // run() polls the first end and the destructor writes to the second; -1 marks an end that was
    // never opened.
    int stopPipe[2] = {-1, -1};
    std::thread thread;

    // Also cleans up after an open() that failed halfway, so each resource is checked first. The
    // join must come before the closing, because run() still uses the pipe and the sequencer.
    ~Impl()
    {
        if (thread.joinable()) {
            // poll() waits without a timeout, so this byte is what wakes the thread; its value is
            // never looked at.
            const char stop = 1;
            (void)!write(stopPipe[1], &stop, 1);
            thread.join();
        }
        for (int fd : stopPipe)
            if (fd >= 0)
                close(fd);
        if (seq)
            snd_seq_close(seq);
    }

    bool wanted(const SequencerPort& port) const
    {
        switch (sources.kind) {
        case InputSources::Controllers: return isController(port);
        // Compared by names and not by address, since a device plugged in again may come back
        // under another client number.
        case InputSources::One:
            return port.clientName == sources.port.clientName && port.portName == sources.port.portName
                && !isOwnSequencerClient(port.clientName);
        case InputSources::None: return false;
        }
        return false;
    }

    void connectFrom(const SequencerPort& port) { snd_seq_connect_from(seq, inPort, port.client, port.port); }

    // Whether `from` is a client of this process: our own output's events
    // that came back (an aconnect of our output to our input) are never
    // passed on again.
    bool ours(int from) const { return from == client || isOwnSequencerClientId(from); }

    void hand(const std::vector<MidiMessage>& messages)
    {
        for (const MidiMessage& m : messages)
            deliver(m);
    }

    void notice(const snd_seq_event_t& event)
    {
        switch (event.type) {
        case SND_SEQ_EVENT_PORT_START: {
            SequencerPort port;
            if (describeSequencerPort(seq, event.data.addr.client, event.data.addr.port, port) && wanted(port))
                connectFrom(port);
            break;
        }
        case SND_SEQ_EVENT_PORT_EXIT:
            hand(held.release({event.data.addr.client, event.data.addr.port}));
            break;
        // A client takes all its ports with it, so everything held from it is released, whichever
        // port it came from.
        case SND_SEQ_EVENT_CLIENT_EXIT:
            hand(held.releaseClient(event.data.addr.client));
            break;
        case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
            // Only a connection that led to our input port counts; the source itself may live on,
            // but its note-offs would no longer arrive.
            if (event.data.connect.dest.client == client && event.data.connect.dest.port == inPort)
                hand(held.release({event.data.connect.sender.client, event.data.connect.sender.port}));
            break;
        default:
            break;
        }
    }

    void take(const snd_seq_event_t& event)
    {
        if (event.dest.port == noticePort) {
            if (event.source.client == SND_SEQ_CLIENT_SYSTEM)
                notice(event);
            return;
        }
        if (ours(event.source.client))
            return;
        const std::optional<MidiMessage> message = messageOf(event);
        if (!message || !isChannelMessage(*message))
            return;
        // Recorded for each message passed on, so that notice() can later release what this source
        // left held.
        held.follow({event.source.client, event.source.port}, *message);
        deliver(*message);
    }

    void run()
    {
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        std::vector<pollfd> files(std::size_t(count) + 1);
        snd_seq_poll_descriptors(seq, files.data(), static_cast<unsigned>(count), POLLIN);
        // The extra last slot is the stop pipe, next to the sequencer's own descriptors.
        files.back() = {stopPipe[0], POLLIN, 0};
        for (;;) {
            // A signal only interrupts the wait; another failure ends the thread, and delivery
            // with it.
            if (poll(files.data(), files.size(), -1) < 0 && errno != EINTR)
                return;
            if (files.back().revents)
                return;
            // One wake-up can stand for several events, so reading goes on until the sequencer
            // gives none.
            for (;;) {
                snd_seq_event_t* event = nullptr;
                const int rc = snd_seq_event_input(seq, &event);
                if (rc == -ENOSPC)
                    continue; // the sequencer dropped what overflowed our queue; go on with what follows
                if (rc < 0 || !event)
                    break;
                take(*event);
            }
        }
    }
};

SequencerInput::SequencerInput(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
SequencerInput::~SequencerInput() = default;

std::unique_ptr<SequencerInput> SequencerInput::open(const InputSources& sources, Deliver deliver, std::string& error)
{
    auto h = std::make_unique<Impl>();
    h->sources = sources;
    h->deliver = std::move(deliver);
    if (!(h->seq = openSequencerClient(kSequencerInputName, SND_SEQ_OPEN_DUPLEX, error)))
        return nullptr;
    const std::string name(kSequencerInputName);
    h->client = snd_seq_client_id(h->seq);
    // Writable by anyone: a DAW's output, a player of files, aconnect.
    h->inPort = snd_seq_create_simple_port(h->seq, name.c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE |
                                               SND_SEQ_PORT_TYPE_APPLICATION);
    h->noticePort = snd_seq_create_simple_port(h->seq, "Tonmira announcements",
                                               SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                               SND_SEQ_PORT_TYPE_APPLICATION);
    // Returning here is enough to clean up: Impl's destructor closes whatever was opened.
    if (h->client < 0 || h->inPort < 0 || h->noticePort < 0 || pipe(h->stopPipe) < 0) {
        error = "the ALSA sequencer refused a port";
        return nullptr;
    }
    // The announcements first, so that a controller plugged in meanwhile is
    // either listed below or announced.
    snd_seq_connect_from(h->seq, h->noticePort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    if (sources.kind == InputSources::One) {
        // Connected by the address given; the match by name in wanted() serves for when the port
        // is announced later.
        h->connectFrom(sources.port);
    } else {
        for (const SequencerPort& port : readableSequencerPorts(h->seq))
            if (h->wanted(port))
                h->connectFrom(port);
    }
    return std::unique_ptr<SequencerInput>(new SequencerInput(std::move(h)));
}

void SequencerInput::start()
{
    // A second call does nothing, as assigning over a running thread would end the program. The
    // raw pointer stays valid because Impl's destructor joins the thread.
    if (!m_impl->thread.joinable())
        m_impl->thread = std::thread([impl = m_impl.get()] { impl->run(); });
}
