#include "recordingdevice.h"

#include <mmsystem/mmsystem.h>

#include <utility>

// The words the callers write reach the device through the port, which
// hands it the whole message only: the tests' programs are linked with the
// port's midiOutShortMsg wrapped (CMakeLists.txt), and the wrapper keeps the
// word the caller gave while the port hands its message on, on the caller's
// thread.
extern "C" MMRESULT TONMIRA_REAL_SHORT_MSG(HMIDIOUT hmo, DWORD msg);

namespace {
thread_local std::optional<std::uint32_t> t_handed;
} // namespace

extern "C" MMRESULT TONMIRA_WRAP_SHORT_MSG(HMIDIOUT hmo, DWORD msg)
{
    t_handed = msg;
    const MMRESULT result = TONMIRA_REAL_SHORT_MSG(hmo, msg);
    t_handed.reset();
    return result;
}

namespace {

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
        // One message per word: what the port sends besides (the note-offs
        // of a silenced port) records its own bytes.
        const std::optional<std::uint32_t> handed = std::exchange(t_handed, std::nullopt);
        std::uint32_t code = 0;
        if (m_recorder->takeSendFailure(code))
            return code;
        const std::uint32_t word = handed ? *handed : wordOf(message);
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

    // It stands for a synth on the sequencer, which outlives the program;
    // the guardian a test starts (endings_warden) reaches it through the
    // journal.
    GuardTarget guardTarget() const override { return {GuardTarget::Sequencer, 128, 0}; }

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
    midiOutSetDevices([recorder] {
        MidiDeviceList list;
        list.push_back(std::make_unique<RecordingDevice>(recorder));
        return list;
    });
}

void installNoDevices()
{
    midiOutSetDevices([] { return MidiDeviceList{}; });
}

void restoreSystemDevices()
{
    midiOutSetDevices(systemMidiDevices);
}
