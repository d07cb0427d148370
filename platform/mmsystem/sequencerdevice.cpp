#include "sequencerdevice.h"
#include "mmsystem.h"

#include <optional>

namespace {

bool isProgramChange(const MidiMessage& message)
{
    return (message.bytes[0] & 0xF0) == 0xC0;
}

class SequencerDevice : public MidiDevice {
public:
    explicit SequencerDevice(SequencerPort target) : m_target(std::move(target)) {}

    std::string name() const override { return m_target.displayName(); }

    std::uint32_t open(std::string& detail) override
    {
        std::string error;
        m_client = SequencerClient::open(error);
        if (m_client) {
            // Ports may have come and gone since the list was made.
            if (const std::optional<SequencerPort> port = findTarget()) {
                m_target = *port;
                if (m_client->connect(m_target, error))
                    return MMSYSERR_NOERROR;
            } else {
                error = "the port is no longer there";
            }
        }
        detail = "Port: " + name() + (error.empty() ? "" : "\n" + error);
        m_client.reset();
        return MIDIERR_OPENFAILED;
    }

    std::uint32_t send(const MidiMessage& message, std::uint32_t) override
    {
        if (!m_client)
            return MMSYSERR_INVALHANDLE;
        if (isProgramChange(message))
            m_program = message;
        if (m_lost || !m_client->connectedTo(m_target)) {
            const bool justLost = !m_lost;
            m_lost = true;
            // Told once, when found gone; meanwhile a program change is kept
            // for the synth's return, and notes, which would be stale by
            // then, are dropped.
            if (!reconnect())
                return justLost ? MIDIERR_DEVICELOST
                                : isProgramChange(message) ? MMSYSERR_NOERROR : MIDIERR_SENDFAILED;
        }
        return m_client->send(message) ? MMSYSERR_NOERROR : MIDIERR_SENDFAILED;
    }

    void close() override
    {
        if (m_client && !m_lost)
            m_client->disconnect(m_target);
        m_client.reset();
    }

    GuardTarget guardTarget() const override
    {
        // A synth gone took its notes with it.
        if (!m_client || m_lost)
            return {};
        return {GuardTarget::Sequencer, static_cast<std::uint8_t>(m_target.client),
                static_cast<std::uint8_t>(m_target.port)};
    }

private:
    // The target where it was, else by its names: a restarted synth comes
    // back with a new client number more often than not, and two clients
    // may carry the same name.
    std::optional<SequencerPort> findTarget() const
    {
        const std::vector<SequencerPort> ports = m_client->writablePorts();
        const SequencerPort* byNames = nullptr;
        const SequencerPort* byClientName = nullptr;
        for (const SequencerPort& port : ports) {
            if (port.clientName != m_target.clientName)
                continue;
            const bool samePort = port.portName == m_target.portName;
            if (samePort && port.client == m_target.client && port.port == m_target.port)
                return port;
            if (samePort && !byNames)
                byNames = &port;
            if (!byClientName && port.port == m_target.port)
                byClientName = &port;
        }
        if (byNames)
            return *byNames;
        if (byClientName)
            return *byClientName;
        return std::nullopt;
    }

    bool reconnect()
    {
        const std::optional<SequencerPort> port = findTarget();
        std::string error;
        if (!port || !m_client->connect(*port, error))
            return false;
        m_target = *port;
        m_lost = false;
        if (m_program)
            m_client->send(*m_program);
        return true;
    }

    SequencerPort m_target;
    std::unique_ptr<SequencerClient> m_client;
    std::optional<MidiMessage> m_program; // the instrument last chosen
    bool m_lost = false;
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

    std::uint32_t send(const MidiMessage& message, std::uint32_t word) override
    {
        const std::uint32_t result = m_device->send(message, word);
        if (result == MMSYSERR_NOERROR && m_client)
            m_client->send(message);
        return result;
    }

    void close() override
    {
        m_client.reset();
        m_device->close();
    }

    std::string failureDetail() const override { return m_device->failureDetail(); }

private:
    std::unique_ptr<MidiDevice> m_device;
    std::unique_ptr<SequencerClient> m_client;
};

} // namespace

std::unique_ptr<MidiDevice> makeSequencerDevice(SequencerPort target)
{
    return std::make_unique<SequencerDevice>(std::move(target));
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
