/*
 * Opens clients on the ALSA sequencer, lists and describes ports, and sends encoded MIDI messages
 * through them. SequencerClient::open and openHidden fill a Handle step by step, and its
 * destructor releases whatever was obtained, so their failure returns need no cleanup of their
 * own. Each message passes through Handle::encode and then goes out directly, either to one
 * address (sendTo) or to the subscribers of the client's port (sendToListeners). A client from
 * open must call connect before sendToSynth, because connect creates the sending port; one from
 * openHidden can send straight away. The set of own client numbers is shared across the process
 * and guarded by a mutex.
 */
#include "sequencer.h"
#include "sequencerroom.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <unistd.h>

#include <mutex>
#include <set>

namespace {

// ALSA prints its own complaints to stderr unless told otherwise.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Two rights are asked for together: the plain bit permits access to the port, the SUBS bit
// permits others to subscribe to it.
constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

SequencerPort describe(snd_seq_client_info_t* client, snd_seq_port_info_t* port)
{
    // The names are copied into strings here, because the info structures are filled afresh by the
    // next query.
    return {snd_seq_client_info_get_client(client), snd_seq_port_info_get_port(port),
            snd_seq_client_info_get_name(client), snd_seq_port_info_get_name(port),
            snd_seq_port_info_get_type(port), snd_seq_client_info_get_type(client) == SND_SEQ_KERNEL_CLIENT};
}

// Whether `port` lets others connect to it as `caps` says, and is listed.
bool offers(const snd_seq_port_info_t* port, unsigned caps)
{
    const unsigned have = snd_seq_port_info_get_capability(port);
    // Comparing with caps demands all the bits; a mere non-zero test would let through a port that
    // can be read but not subscribed to.
    return (have & caps) == caps && !(have & SND_SEQ_PORT_CAP_NO_EXPORT);
}

// Every port on `seq` that offers `caps`, in client and port order.
std::vector<SequencerPort> portsOffering(snd_seq_t* seq, unsigned caps)
{
    std::vector<SequencerPort> ports;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    // These structures live on this function's stack: they need no free, and no pointer into them
    // may outlast the call.
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // A query finds the next number above the one set, so starting at -1 makes client 0 the first
    // that can be found.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
        // Reset for each client: otherwise the search would go on from the previous client's last
        // port number and miss lower ones.
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0)
            if (offers(port, caps))
                ports.push_back(describe(client, port));
    }
    return ports;
}

} // namespace

std::string SequencerPort::address() const
{
    return std::to_string(client) + ":" + std::to_string(port);
}

std::string SequencerPort::displayName() const
{
    std::string name = address() + " " + clientName;
    // A client 130 named "Tonmira" whose port 0 is also "Tonmira" thus reads "130:0 Tonmira",
    // without the name twice.
    if (!portName.empty() && portName != clientName)
        name += ": " + portName;
    return name;
}

bool haveSequencer()
{
    // The handler is set for the whole process, and before the library is used to open anything,
    // since openSequencerClient calls this function first.
    snd_lib_error_set_handler(quietAlsa);
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

_snd_seq* openSequencerClient(std::string_view name, int streams, std::string& error)
{
    if (!haveSequencer()) {
        error = "this machine has no ALSA sequencer (/dev/snd/seq)";
        return nullptr;
    }
    snd_seq_t* seq = nullptr;
    // With SND_SEQ_NONBLOCK a send that finds no room returns an error code instead of waiting.
    // The caller owns the handle and must close it.
    if (const int rc = snd_seq_open(&seq, "default", streams, SND_SEQ_NONBLOCK); rc < 0) {
        error = std::string("the ALSA sequencer cannot be opened: ") + snd_strerror(rc);
        return nullptr;
    }
    // A string_view need not end in a zero byte, which the C call relies on, hence the temporary
    // string.
    snd_seq_set_client_name(seq, std::string(name).c_str());
    return seq;
}

bool isMidiThrough(std::string_view client)
{
    return client.starts_with("Midi Through");
}

std::vector<std::size_t> usableSequencerPorts(const std::vector<SequencerPort>& ports)
{
    // Holds indexes into `ports`, not copies, so the result is only meaningful beside the same
    // unchanged list.
    std::vector<std::size_t> usable;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::string& client = ports[i].clientName;
        if (isOwnSequencerClient(client) || isMidiThrough(client))
            continue;
        usable.push_back(i);
    }
    return usable;
}

namespace {

// The clients this process has open. Not their process ids: the sequencer
// gives the thread that opened a client, which may be gone since.
std::mutex g_ownMutex;
std::set<int> g_ownClients;

// Erasing a number that was never added does nothing, so ~Handle can call this for a client from
// openHidden, which adds none.
void ownClient(int client, bool open)
{
    std::lock_guard lock(g_ownMutex);
    if (open)
        g_ownClients.insert(client);
    else
        g_ownClients.erase(client);
}

} // namespace

bool isOwnSequencerClientId(int client)
{
    std::lock_guard lock(g_ownMutex);
    return g_ownClients.count(client) != 0;
}

bool isOwnSequencerClient(std::string_view client)
{
    return client == kSequencerClientName || client == kSequencerInputName;
}

// The resources behind one client. Null and -1 mean "not obtained", and both the destructor and
// the checks before sending rely on that.
struct SequencerClient::Handle {
    snd_seq_t* seq = nullptr;
    int client = -1;
    int port = -1;     // the readable port (the guardian's one port)
    int synthPort = -1; // the port that plays the synth; made when first connected
    int fd = -1;        // the sequencer's file, for what ALSA's library does not ask
    snd_midi_event_t* encoder = nullptr;

    void findFile()
    {
        // POLLOUT is asked for because a client from openHidden is opened for output only. The
        // descriptor still belongs to `seq` and is not closed separately; `fd` stays -1 if none is
        // reported.
        pollfd file{};
        if (snd_seq_poll_descriptors(seq, &file, 1, POLLOUT) == 1)
            fd = file.fd;
    }

    // Encodes `message` as an event sent at once from `from`; false for a
    // message the sequencer has no event for.
    bool encode(const MidiMessage& message, int from, snd_seq_event_t& event)
    {
        snd_seq_ev_clear(&event);
        // Drops bytes left from an unfinished message, which would otherwise be joined to this
        // one.
        snd_midi_event_reset_encode(encoder);
        // The encoder returns how many bytes it used. A note-on 90 3C 40 must give 3; a negative
        // code or a smaller count means the message did not become exactly one event.
        if (snd_midi_event_encode(encoder, message.bytes.data(), message.size, &event) != message.size ||
            event.type == SND_SEQ_EVENT_NONE)
            return false;
        snd_seq_ev_set_source(&event, from);
        snd_seq_ev_set_direct(&event);
        return true;
    }

    ~Handle()
    {
        if (encoder)
            snd_midi_event_free(encoder);
        if (seq)
            snd_seq_close(seq);
        if (client >= 0)
            ownClient(client, false);
    }
};

SequencerClient::SequencerClient(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
// Defined here because Handle is incomplete in the header, and unique_ptr needs the full type to
// delete it.
SequencerClient::~SequencerClient() = default;

std::unique_ptr<SequencerClient> SequencerClient::open(std::string& error)
{
    auto h = std::make_unique<Handle>();
    if (!(h->seq = openSequencerClient(kSequencerClientName, SND_SEQ_OPEN_DUPLEX, error)))
        return nullptr;
    const std::string name(kSequencerClientName);
    h->client = snd_seq_client_id(h->seq);
    if (h->client >= 0)
        ownClient(h->client, true);
    // Readable, so that others may connect to it and hear what is played;
    // not writable by others, so it is never taken for a synthesizer.
    h->port = snd_seq_create_simple_port(h->seq, name.c_str(),
                                         SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE |
                                             SND_SEQ_PORT_TYPE_APPLICATION);
    // The negative value itself is the error code, so the text comes from whichever call failed,
    // the port's first.
    if (h->port < 0 || h->client < 0) {
        error = std::string("the ALSA sequencer refused a port: ") + snd_strerror(h->port < 0 ? h->port : h->client);
        return nullptr;
    }
    if (snd_midi_event_new(16, &h->encoder) < 0) {
        // The destructor frees any non-null encoder, so the pointer is cleared after a failed
        // allocation.
        h->encoder = nullptr;
        error = "out of memory";
        return nullptr;
    }
    snd_midi_event_no_status(h->encoder, 1); // every event carries its whole message
    h->findFile();
    return std::unique_ptr<SequencerClient>(new SequencerClient(std::move(h)));
}

std::unique_ptr<SequencerClient> SequencerClient::openHidden(const std::string& name, std::string& error)
{
    auto h = std::make_unique<Handle>();
    // Output only: it sends, and is sent nothing.
    if (!(h->seq = openSequencerClient(name, SND_SEQ_OPEN_OUTPUT, error)))
        return nullptr;
    h->client = snd_seq_client_id(h->seq);
    h->port = snd_seq_create_simple_port(h->seq, name.c_str(), SND_SEQ_PORT_CAP_NO_EXPORT,
                                         SND_SEQ_PORT_TYPE_APPLICATION);
    if (h->port < 0 || h->client < 0 || snd_midi_event_new(16, &h->encoder) < 0) {
        error = "the ALSA sequencer refused a port";
        return nullptr;
    }
    // One port serves both roles, so sendTo finds a sending port without connect having been
    // called.
    h->synthPort = h->port;
    h->findFile();
    snd_midi_event_no_status(h->encoder, 1);
    return std::unique_ptr<SequencerClient>(new SequencerClient(std::move(h)));
}

int SequencerClient::sendTo(int client, int port, const MidiMessage& message)
{
    snd_seq_event_t event;
    // -EINVAL covers both a missing sending port (no successful connect yet) and a message that
    // cannot be encoded.
    if (m_handle->synthPort < 0 || !m_handle->encode(message, m_handle->synthPort, event))
        return -EINVAL;
    // A client whose queue overflows loses all of it at its next read: one
    // that is full, or has only the cells the sequencer's own notices need,
    // is not sent to.
    int size = 0;
    // kSequencerReserve is 1+1+3+7+2 = 14. With a queue of 200 cells the limit is min(14, 50) =
    // 14, so 14 free cells refuse and 15 send; with 20 cells it is min(14, 5) = 5. The max keeps
    // the limit at 1 or more for tiny queues. A negative room means unknown, and the send is
    // tried.
    if (const int room = sequencerInputRoom(m_handle->fd, client, &size);
        room >= 0 && room <= std::min(kSequencerReserve, std::max(1, size / 4)))
        return -EAGAIN;
    snd_seq_ev_set_dest(&event, client, port);
    const int rc = snd_seq_event_output_direct(m_handle->seq, &event);
    // A successful output returns a non-negative count, flattened to 0 because callers compare
    // with 0.
    return rc < 0 ? rc : 0;
}

int SequencerClient::inputRoom(int client) const
{
    return sequencerInputRoom(m_handle->fd, client);
}

int SequencerClient::sendToSynth(const SequencerPort& synth, const MidiMessage& message)
{
    // Uses the numbers in `synth` as they stand and does not look whether the connection still
    // exists; connectedTo answers that.
    return sendTo(synth.client, synth.port, message);
}

bool SequencerClient::identify(int client, int port, SequencerIdentity& identity) const
{
    snd_seq_client_info_t* clientInfo;
    snd_seq_port_info_t* portInfo;
    snd_seq_client_info_alloca(&clientInfo);
    snd_seq_port_info_alloca(&portInfo);
    // Both lookups come before any assignment, so `identity` is untouched when false is returned.
    if (snd_seq_get_any_client_info(m_handle->seq, client, clientInfo) < 0 ||
        snd_seq_get_any_port_info(m_handle->seq, client, port, portInfo) < 0)
        return false;
    identity.clientName = snd_seq_client_info_get_name(clientInfo);
    identity.portName = snd_seq_port_info_get_name(portInfo);
    identity.pid = snd_seq_client_info_get_pid(clientInfo);
    return true;
}

void SequencerClient::sendToListeners(const MidiMessage& message)
{
    snd_seq_event_t event;
    if (!m_handle->encode(message, m_handle->port, event))
        return;
    // Addresses the event to all subscribers of the source port. That is `port`, not `synthPort`,
    // so in a client from open the synth connected to `synthPort` gets no second copy this way.
    snd_seq_ev_set_subs(&event);
    // The sequencer gives each listener its copy, and answers with the first
    // one's complaint (its queue full): theirs, not the synth's.
    snd_seq_event_output_direct(m_handle->seq, &event);
}

std::vector<SequencerPort> SequencerClient::writablePorts() const
{
    return portsOffering(m_handle->seq, kWritable);
}

std::vector<SequencerPort> SequencerClient::readablePorts() const
{
    return readableSequencerPorts(m_handle->seq);
}

std::vector<SequencerPort> readableSequencerPorts(snd_seq_t* seq)
{
    return portsOffering(seq, kReadable);
}

bool describeSequencerPort(snd_seq_t* seq, int client, int port, SequencerPort& described)
{
    snd_seq_client_info_t* clientInfo;
    snd_seq_port_info_t* portInfo;
    snd_seq_client_info_alloca(&clientInfo);
    snd_seq_port_info_alloca(&portInfo);
    // A port that exists but is not readable, subscribable and listed also gives false, and
    // `described` then keeps its old value.
    if (snd_seq_get_any_client_info(seq, client, clientInfo) < 0 ||
        snd_seq_get_any_port_info(seq, client, port, portInfo) < 0 || !offers(portInfo, kReadable))
        return false;
    described = describe(clientInfo, portInfo);
    return true;
}

bool SequencerClient::connect(const SequencerPort& synth, std::string& error)
{
    // Made once and reused by later calls, so connecting to a synth that came back creates no
    // further port.
    if (m_handle->synthPort < 0) {
        // Nobody's to read, list or connect to: it plays the synth alone.
        const std::string name = std::string(kSequencerClientName) + " to synth";
        m_handle->synthPort = snd_seq_create_simple_port(m_handle->seq, name.c_str(), SND_SEQ_PORT_CAP_NO_EXPORT,
                                                         SND_SEQ_PORT_TYPE_APPLICATION);
        // The failed result stays in synthPort, but being negative it still counts as "no port",
        // and the next connect tries again.
        if (m_handle->synthPort < 0) {
            error = std::string("the ALSA sequencer refused a port: ") + snd_strerror(m_handle->synthPort);
            return false;
        }
    }
    const int rc = snd_seq_connect_to(m_handle->seq, m_handle->synthPort, synth.client, synth.port);
    if (rc < 0 && rc != -EBUSY) { // EBUSY: connected already
        error = "the ALSA sequencer would not connect to " + synth.address() + ": " + snd_strerror(rc);
        return false;
    }
    return true;
}

bool SequencerClient::connectedTo(const SequencerPort& synth) const
{
    if (m_handle->synthPort < 0)
        return false;
    snd_seq_port_subscribe_t* subscription;
    snd_seq_port_subscribe_alloca(&subscription);
    // A subscription is looked up by its two ends, so the sender must be the same port that
    // connect used. The address fields are single bytes, hence the casts.
    snd_seq_addr_t sender{static_cast<unsigned char>(m_handle->client), static_cast<unsigned char>(m_handle->synthPort)};
    snd_seq_addr_t dest{static_cast<unsigned char>(synth.client), static_cast<unsigned char>(synth.port)};
    snd_seq_port_subscribe_set_sender(subscription, &sender);
    snd_seq_port_subscribe_set_dest(subscription, &dest);
    return snd_seq_get_port_subscription(m_handle->seq, subscription) == 0;
}

void SequencerClient::disconnect(const SequencerPort& synth)
{
    // Only the subscription goes; synthPort remains for a later connect. The result is ignored, as
    // the synth may have left and taken the connection with it.
    if (m_handle->synthPort >= 0)
        snd_seq_disconnect_to(m_handle->seq, m_handle->synthPort, synth.client, synth.port);
}
