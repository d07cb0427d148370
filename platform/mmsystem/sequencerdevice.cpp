#include "sequencerdevice.h"
#include "mmsystem.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include <memory>
#include <unistd.h>

namespace {

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// ALSA prints its own complaints to stderr unless told otherwise.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

bool haveSequencer()
{
    snd_lib_error_set_handler(quietAlsa);
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

// Collects RtMidi's errors instead of letting it print or throw.
struct ErrorSink {
    bool failed = false;
    std::string text;
    static void callback(RtMidiError::Type type, const std::string& text, void* self)
    {
        auto* sink = static_cast<ErrorSink*>(self);
        if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
            return;
        sink->failed = true;
        sink->text = text;
    }
};

class SequencerDevice : public MidiDevice {
public:
    explicit SequencerDevice(std::string portName) : m_portName(std::move(portName)) {}

    std::string name() const override { return m_portName; }

    std::uint32_t open(std::string& detail) override
    {
        try {
            m_out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, std::string(kSequencerClientName));
            m_out->setErrorCallback(&ErrorSink::callback, &m_errors);
            // Find the port again by name: ports may have come and gone.
            const unsigned count = m_out->getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                if (m_out->getPortName(i) != m_portName)
                    continue;
                m_out->openPort(i, "output");
                if (m_errors.failed)
                    break;
                return MMSYSERR_NOERROR;
            }
        } catch (const RtMidiError& e) {
            m_errors.text = e.getMessage();
        }
        detail = "Port: " + m_portName + (m_errors.text.empty() ? "" : "\n" + m_errors.text);
        m_out.reset();
        return MIDIERR_OPENFAILED;
    }

    std::uint32_t send(const MidiMessage& message, std::uint32_t) override
    {
        if (!m_out)
            return MMSYSERR_INVALHANDLE;
        m_errors.failed = false;
        m_out->sendMessage(message.bytes.data(), message.size);
        return m_errors.failed ? MIDIERR_SENDFAILED : MMSYSERR_NOERROR;
    }

    void close() override { m_out.reset(); }

private:
    std::string m_portName;
    std::unique_ptr<RtMidiOut> m_out;
    ErrorSink m_errors;
};

} // namespace

std::vector<std::size_t> usableSequencerPorts(const std::vector<std::string>& names,
                                              std::string_view ownClient)
{
    const std::string own = std::string(ownClient) + ":";
    std::vector<std::size_t> usable;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        if (startsWith(name, "Midi Through:") || startsWith(name, own))
            continue;
        usable.push_back(i);
    }
    return usable;
}

MidiDeviceList sequencerDevices()
{
    MidiDeviceList devices;
    if (!haveSequencer())
        return devices;
    try {
        ErrorSink errors;
        RtMidiOut probe(RtMidi::LINUX_ALSA, std::string(kSequencerClientName));
        probe.setErrorCallback(&ErrorSink::callback, &errors);
        std::vector<std::string> names;
        const unsigned count = probe.getPortCount();
        for (unsigned i = 0; i < count; ++i)
            names.push_back(probe.getPortName(i));
        for (std::size_t i : usableSequencerPorts(names))
            devices.push_back(std::make_unique<SequencerDevice>(names[i]));
    } catch (const RtMidiError&) {
        devices.clear();
    }
    return devices;
}
