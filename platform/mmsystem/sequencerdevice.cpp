#include "sequencerdevice.h"
#include "mmsystem.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// A lost synth is looked for at most this often ("Stop All Notes" sends 97
// note-offs at once, each of which would look).
constexpr auto kLookEvery = std::chrono::milliseconds(100);
// How long a synth whose queue is full is given to make room for a message,
// and how often it is asked meanwhile.
constexpr auto kRoomWait = std::chrono::milliseconds(100);
constexpr auto kRoomPoll = std::chrono::microseconds(500);
// How long an orderly close waits for a full synth to take what it was kept.
constexpr auto kCloseWait = std::chrono::milliseconds(500);
// How often what a full synth was kept is offered again while nothing else
// is sent.
constexpr auto kRetryEvery = std::chrono::milliseconds(10);

bool isProgramChange(const MidiMessage& message)
{
    return (message.bytes[0] & 0xF0) == 0xC0;
}

bool isNoteOff(const MidiMessage& message)
{
    const int kind = message.bytes[0] & 0xF0;
    return kind == 0x80 || (kind == 0x90 && message.bytes[2] == 0);
}

// Which of what a synth found again is given back a message sets: the
// instrument (0), and per channel the pedal, the modulation and the bend.
// -1 for a message that sets none of them.
constexpr int kStateSlots = 1 + 16 * 3;
int stateSlot(const MidiMessage& message)
{
    const int kind = message.bytes[0] & 0xF0, channel = message.bytes[0] & 0x0F;
    if (kind == 0xC0)
        return 0;
    if (kind == 0xB0 && message.bytes[1] == 64)
        return 1 + channel * 3;
    if (kind == 0xB0 && message.bytes[1] == 1)
        return 2 + channel * 3;
    if (kind == 0xE0)
        return 3 + channel * 3;
    return -1;
}

// Whether `message` leaves its slot at rest: the pedal up, no modulation,
// the bend centred.
bool atRest(const MidiMessage& message)
{
    const int kind = message.bytes[0] & 0xF0;
    if (kind == 0xE0)
        return message.bytes[1] == 0x00 && message.bytes[2] == 0x40;
    return kind == 0xB0 && (message.bytes[1] == 64 ? message.bytes[2] < 64 : message.bytes[2] == 0);
}

// What must reach the synth however late: what ends a sound, the
// instrument the next notes play, and what puts the pedal, the modulation or
// the bend back at rest (a synth that missed it would play on with the change).
bool mustArrive(const MidiMessage& message)
{
    const bool endsSound = (message.bytes[0] & 0xF0) == 0xB0 && (message.bytes[1] == 120 || message.bytes[1] == 123);
    return isNoteOff(message) || isProgramChange(message) || endsSound || (stateSlot(message) > 0 && atRest(message));
}

bool queueFull(int rc)
{
    return rc == -EAGAIN || rc == -ENOMEM;
}

class SequencerDevice : public MidiDevice {
public:
    SequencerDevice(SequencerPort target, SequencerDeviceBase base) : m_target(std::move(target)), m_base(std::move(base))
    {
    }

    ~SequencerDevice() override { stopRetrying(); }

    std::string name() const override
    {
        std::lock_guard lock(m_mutex);
        return m_target.displayName();
    }

    std::uint32_t open(std::string& detail) override
    {
        std::lock_guard lock(m_mutex);
        std::string error;
        m_link = m_base.openLink(error);
        if (m_link) {
            // Ports may have come and gone since the list was made.
            const std::vector<SequencerPort> ports = m_link->writablePorts();
            if (const std::optional<std::size_t> found = findSequencerTarget(ports, m_target)) {
                m_target = ports[*found];
                if (m_link->connect(m_target, error))
                    return MMSYSERR_NOERROR;
            } else {
                error = "the port is no longer there";
            }
        }
        detail = "Port: " + m_target.displayName() + (error.empty() ? "" : "\n" + error);
        m_link.reset();
        return MIDIERR_OPENFAILED;
    }

    std::uint32_t send(const MidiMessage& message) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_link)
            return MMSYSERR_INVALHANDLE;
        const int slot = stateSlot(message);
        if (slot >= 0)
            m_state[std::size_t(slot)] = atRest(message) ? std::nullopt : std::optional<MidiMessage>(message);
        if (m_lost || !m_link->connectedTo(m_target)) {
            const bool justLost = !m_lost;
            if (justLost)
                loseTarget();
            // Told once, when found gone; meanwhile a program change, the
            // pedal, the modulation and the bend are kept for the synth's
            // return, and notes, which would be stale by then, are dropped.
            if (!reconnect())
                return justLost ? MIDIERR_DEVICELOST : slot >= 0 ? MMSYSERR_NOERROR : MIDIERR_SENDFAILED;
            // A synth started again is at rest: what the last choices left
            // set is given back (the message itself follows).
            for (int i = 0; i < kStateSlots; ++i)
                if (i != slot && m_state[std::size_t(i)])
                    playAndCopy(*m_state[std::size_t(i)]);
        }
        return playAndCopy(message);
    }

    void close() override
    {
        stopRetrying();
        std::lock_guard lock(m_mutex);
        if (m_link && !m_lost) {
            // What a full synth was kept gets its last chance.
            for (const auto until = m_base.now() + kCloseWait; !m_kept.empty() && m_base.now() < until;) {
                m_stalled = false;
                sendKept();
            }
            m_link->disconnect(m_target);
        }
        m_kept.clear();
        m_link.reset();
        m_listener = nullptr;
    }

    GuardTarget guardTarget() const override
    {
        std::lock_guard lock(m_mutex);
        return target();
    }

    bool setDeliveryListener(MidiDeliveryListener* listener) override
    {
        std::lock_guard lock(m_mutex);
        m_listener = listener;
        return true;
    }

private:
    GuardTarget target() const
    {
        // A synth gone took its notes with it.
        if (!m_link || m_lost)
            return {};
        return {GuardTarget::Sequencer, static_cast<std::uint8_t>(m_target.client),
                static_cast<std::uint8_t>(m_target.port)};
    }

    void loseTarget()
    {
        m_lost = true;
        m_kept.clear(); // the synth took its sounds with it
        m_stalled = false;
        m_lookedAt.reset();
        if (m_listener)
            m_listener->playing({});
    }

    bool reconnect()
    {
        const auto now = m_base.now();
        if (m_lookedAt && now - *m_lookedAt < kLookEvery)
            return false;
        m_lookedAt = now;
        const std::vector<SequencerPort> ports = m_link->writablePorts();
        const std::optional<std::size_t> found = findSequencerTarget(ports, m_target);
        std::string error;
        if (!found || !m_link->connect(ports[*found], error))
            return false;
        m_target = ports[*found];
        m_lost = false;
        if (m_listener)
            m_listener->playing(target());
        return true;
    }

    // Plays `message` on the synth; what the synth took or keeps for later
    // goes to the listeners too.
    std::uint32_t playAndCopy(const MidiMessage& message)
    {
        const std::uint32_t result = play(message);
        if (result == MMSYSERR_NOERROR)
            m_link->sendToListeners(message);
        return result;
    }

    std::uint32_t play(const MidiMessage& message)
    {
        // Nothing overtakes what was kept: a note-on before a kept note-off
        // of the same note would be cut by it.
        sendKept();
        if (!m_kept.empty())
            return keep(message);
        const int rc = deliver(message);
        if (rc == 0)
            return MMSYSERR_NOERROR;
        return queueFull(rc) ? keep(message) : MIDIERR_SENDFAILED;
    }

    // Sends `message` to the synth; a full queue is given a moment to make
    // room (when `wait`), unless the synth took nothing in the last such
    // moment.
    int deliver(const MidiMessage& message, bool wait = true)
    {
        int rc = m_link->sendToSynth(m_target, message);
        if (queueFull(rc) && wait && !m_stalled) {
            for (const auto until = m_base.now() + kRoomWait; queueFull(rc) && m_base.now() < until;) {
                m_base.sleep(kRoomPoll);
                rc = m_link->sendToSynth(m_target, message);
            }
            m_stalled = queueFull(rc);
        }
        if (rc == 0) {
            m_stalled = false;
            if (m_listener)
                m_listener->delivered(message);
        }
        return rc;
    }

    void sendKept(bool wait = true)
    {
        while (!m_kept.empty()) {
            if (queueFull(deliver(m_kept.front(), wait)))
                return;
            m_kept.pop_front(); // taken, or refused for good
        }
    }

    // A synth that does not read keeps what must reach it, once each (no
    // note-on comes between them), the latest instrument of a channel last;
    // a note-on would sound late, and is refused. What is kept is offered
    // again every few milliseconds, whether a key comes or not.
    std::uint32_t keep(const MidiMessage& message)
    {
        if (!mustArrive(message))
            return MIDIERR_SENDFAILED;
        const auto same = [&message](const MidiMessage& kept) {
            if (isProgramChange(message))
                return kept.bytes[0] == message.bytes[0];
            if (isNoteOff(message))
                return isNoteOff(kept) && (kept.bytes[0] & 0x0F) == (message.bytes[0] & 0x0F)
                    && kept.bytes[1] == message.bytes[1];
            return kept == message;
        };
        const auto it = std::find_if(m_kept.begin(), m_kept.end(), same);
        if (it != m_kept.end() && !isProgramChange(message))
            return MMSYSERR_NOERROR;
        if (it != m_kept.end())
            m_kept.erase(it);
        const bool first = m_kept.empty();
        m_kept.push_back(message);
        if (!m_retry.joinable())
            m_retry = std::thread([this] { retry(); });
        else if (first)
            m_wake.notify_one();
        return MMSYSERR_NOERROR;
    }

    // The thread that offers what is kept while nothing else is sent, never
    // waiting for room: the next offer is a moment away.
    void retry()
    {
        std::unique_lock lock(m_mutex);
        while (!m_ending) {
            if (m_kept.empty()) {
                m_wake.wait(lock);
                continue;
            }
            m_wake.wait_for(lock, kRetryEvery);
            if (!m_ending && m_link && !m_lost)
                sendKept(false);
        }
    }

    void stopRetrying()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_one();
        if (m_retry.joinable())
            m_retry.join();
    }

    mutable std::mutex m_mutex; // a send, the close and the retrying thread take turns
    SequencerPort m_target;
    SequencerDeviceBase m_base;
    std::unique_ptr<SequencerLink> m_link;
    MidiDeliveryListener* m_listener = nullptr;
    // The instrument last chosen, and per channel the pedal, modulation and
    // bend while away from rest (stateSlot).
    std::array<std::optional<MidiMessage>, kStateSlots> m_state;
    bool m_lost = false;
    std::optional<std::chrono::steady_clock::time_point> m_lookedAt; // the last look for a lost synth
    std::deque<MidiMessage> m_kept; // for a synth that did not read, in order
    bool m_stalled = false;         // the synth took nothing in the last moment it was given
    std::thread m_retry;
    std::condition_variable m_wake;
    bool m_ending = false;
};

class RecordablePortDevice : public MidiDevice {
public:
    explicit RecordablePortDevice(std::unique_ptr<MidiDevice> device) : m_device(std::move(device)) {}

    std::string name() const override { return m_device->name(); }

    std::uint32_t open(std::string& detail) override
    {
        const std::uint32_t result = m_device->open(detail);
        if (result == MMSYSERR_NOERROR) {
            std::string error;
            m_client = SequencerClient::open(error); // none: nothing to record from
        }
        return result;
    }

    std::uint32_t send(const MidiMessage& message) override
    {
        const std::uint32_t result = m_device->send(message);
        if (result == MMSYSERR_NOERROR && m_client)
            m_client->sendToListeners(message);
        return result;
    }

    void close() override
    {
        m_client.reset();
        m_device->close();
    }

    std::string failureDetail() const override { return m_device->failureDetail(); }
    GuardTarget guardTarget() const override { return m_device->guardTarget(); }
    bool setDeliveryListener(MidiDeliveryListener* listener) override { return m_device->setDeliveryListener(listener); }

private:
    std::unique_ptr<MidiDevice> m_device;
    std::unique_ptr<SequencerClient> m_client;
};

} // namespace

SequencerDeviceBase SequencerDeviceBase::system()
{
    return {[](std::string& error) -> std::unique_ptr<SequencerLink> { return SequencerClient::open(error); },
            [] { return std::chrono::steady_clock::now(); },
            [](std::chrono::microseconds pause) { std::this_thread::sleep_for(pause); }};
}

std::unique_ptr<MidiDevice> makeSequencerDevice(SequencerPort target, SequencerDeviceBase base)
{
    return std::make_unique<SequencerDevice>(std::move(target), std::move(base));
}

std::optional<std::size_t> findSequencerTarget(const std::vector<SequencerPort>& ports, const SequencerPort& lost)
{
    // A restarted synth comes back with a new client number more often than
    // not, and two clients may carry the same name: a port that only took
    // the name is the last choice.
    std::optional<std::size_t> best;
    int bestScore = 0;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const SequencerPort& port = ports[i];
        if (port.clientName != lost.clientName)
            continue;
        const bool sameName = port.portName == lost.portName;
        const bool sameNumber = port.port == lost.port;
        const bool sameClient = port.client == lost.client;
        if (sameName && sameNumber && sameClient)
            return i;
        if (!sameName && !sameNumber)
            continue;
        // Each likeness counts the same; between equals the port name
        // decides, then the client number.
        const int score = 4 * (sameName + sameNumber + (port.kind == lost.kind)) + 2 * sameName + sameClient;
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

std::unique_ptr<MidiDevice> withRecordablePort(std::unique_ptr<MidiDevice> device)
{
    return std::make_unique<RecordablePortDevice>(std::move(device));
}

MidiDeviceList sequencerDevices()
{
    MidiDeviceList devices;
    std::string error;
    const std::unique_ptr<SequencerClient> probe = SequencerClient::open(error);
    if (!probe)
        return devices;
    const std::vector<SequencerPort> ports = probe->writablePorts();
    for (std::size_t i : usableSequencerPorts(ports))
        devices.push_back(makeSequencerDevice(ports[i]));
    return devices;
}
