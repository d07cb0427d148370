#include "recordingdevice.h"

#include <mmsystem/devicelist.h>

#include <utility>

namespace {

// The word the port is handing over now, with the message it became: told
// by the port's observer just before the device is called.
struct Handed {
    std::uint32_t word;
    MidiMessage message;
};
std::optional<Handed> g_handed;

// The word of `message` when no port said one: its bytes as a port word.
std::uint32_t wordOf(const MidiMessage& message)
{
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < message.size; ++i)
        word |= std::uint32_t(message.bytes[i]) << (8 * i);
    return word;
}

class RecordingDevice : public MidiDevice {
public:
    explicit RecordingDevice(std::shared_ptr<MidiRecorder> recorder) : m_recorder(std::move(recorder)) {}

    std::string name() const override { return m_recorder->deviceName; }

    std::uint32_t open(std::string& detail) override
    {
        if (const std::uint32_t code = m_recorder->takeOpenFailure(detail))
            return code;
        ++m_recorder->opens;
        m_recorder->isOpen = true;
        return MMSYSERR_NOERROR;
    }

    std::uint32_t send(const MidiMessage& message) override
    {
        const std::optional<Handed> handed = std::exchange(g_handed, std::nullopt);
        std::uint32_t code = 0;
        if (m_recorder->takeSendFailure(code))
            return code;
        const std::uint32_t word = handed && handed->message == message ? handed->word : wordOf(message);
        m_recorder->entries.push_back({word, message, std::chrono::steady_clock::now()});
        if (m_recorder->onSend)
            m_recorder->onSend(m_recorder->entries.back());
        return MMSYSERR_NOERROR;
    }

    void close() override
    {
        ++m_recorder->closes;
        m_recorder->isOpen = false;
        if (m_recorder->onClose)
            m_recorder->onClose();
    }

    GuardTarget guardTarget() const override { return {GuardTarget::Recording}; }

private:
    std::shared_ptr<MidiRecorder> m_recorder;
};

} // namespace

void MidiRecorder::failSends(int count, std::uint32_t code)
{
    m_failSends = count;
    m_sendCode = code;
}

void MidiRecorder::failOpen(std::uint32_t code, std::string detail)
{
    m_openCode = code;
    m_openDetail = std::move(detail);
}

std::vector<std::uint32_t> MidiRecorder::words() const
{
    std::vector<std::uint32_t> result;
    result.reserve(entries.size());
    for (const Entry& e : entries)
        result.push_back(e.word);
    return result;
}

std::uint32_t MidiRecorder::takeOpenFailure(std::string& detail)
{
    const std::uint32_t code = std::exchange(m_openCode, 0);
    if (code)
        detail = std::exchange(m_openDetail, {});
    return code;
}

bool MidiRecorder::takeSendFailure(std::uint32_t& code)
{
    if (m_failSends == 0)
        return false;
    if (m_failSends > 0)
        --m_failSends;
    code = m_sendCode;
    return true;
}

std::unique_ptr<MidiDevice> makeRecordingDevice(std::shared_ptr<MidiRecorder> recorder)
{
    return std::make_unique<RecordingDevice>(std::move(recorder));
}

void installRecordingDevice(std::shared_ptr<MidiRecorder> recorder)
{
    setMidiOutObserver([](std::uint32_t word, const MidiMessage& message) { g_handed = Handed{word, message}; });
    setMidiDeviceListFactory([recorder] {
        MidiDeviceList list;
        list.push_back(std::make_unique<RecordingDevice>(recorder));
        return list;
    });
}

void installNoDevices()
{
    setMidiOutObserver({});
    setMidiDeviceListFactory([] { return MidiDeviceList{}; });
}

void restoreSystemDevices()
{
    setMidiOutObserver({});
    setMidiDeviceListFactory({});
}
