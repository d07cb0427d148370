#include "builtinsynth.h"
#include "fluidlog.h"
#include <midi/synthmodule.h>
#include <midi/midiresult.h>
#include "soundfontcheck.h"

#include <cstring>
#include <utility>

BuiltinSynthDevice::BuiltinSynthDevice() : BuiltinSynthDevice(Options{}) {}

BuiltinSynthDevice::BuiltinSynthDevice(Options options) : m_options(std::move(options)) {}

BuiltinSynthDevice::~BuiltinSynthDevice()
{
    close();
}

std::string BuiltinSynthDevice::name() const
{
    return kBuiltinSynthName;
}

std::uint32_t BuiltinSynthDevice::open(std::string& detail)
{
    quietFluidLog();
    close();
    std::string soundFont;
    for (const std::string& path : m_options.soundFonts) {
        if (isRegularFile(path)) {
            soundFont = path;
            break;
        }
    }
    if (soundFont.empty())
        return MIDIERR_NOSOUNDFONT;

    // What the opener must know at once: a SoundFont that can be read and an
    // output that plays. The synth itself is made, and the SoundFont read,
    // on a thread of its own afterwards; the output plays silence meanwhile
    // and the first messages wait for them.
    if (!m_engine.makeSettings())
        return MMSYSERR_NOMEM;
    if (const std::string problem = soundFontProblem(soundFont); !problem.empty()) {
        detail = "SoundFont: " + soundFont + " " + problem + ".";
        close();
        return MIDIERR_BADSOUNDFONT;
    }
    if (!m_offline) {
        std::string tried;
        if (!m_keeper.start(tried)) {
            detail = "Tried: " + (tried.empty() ? std::string("none available") : tried) + ".";
            close();
            return MIDIERR_NOAUDIO;
        }
    }
    m_reader.start(soundFont);
    return MMSYSERR_NOERROR;
}

std::uint32_t BuiltinSynthDevice::send(const MidiMessage& message)
{
    if (!m_engine.hasSettings())
        return MMSYSERR_INVALHANDLE;
    const SynthEngine::Clock::time_point stamp = m_options.clock();
    // Only the first messages after the open can come before the SoundFont:
    // they wait for it, the sender does not.
    if (!m_reader.loaded()) {
        switch (m_reader.keep(message, stamp)) {
        case SoundFontReader::Sent::kFailed: return MIDIERR_BADSOUNDFONT;
        case SoundFontReader::Sent::kKept: m_keeper.sentEarly(); return MMSYSERR_NOERROR;
        case SoundFontReader::Sent::kLoaded: break;
        }
    }
    // A program change loads its instrument's samples, which must not happen
    // on the audio thread: it is played here, at once, after whatever was
    // sent before it. So is a reset, and a message that finds the schedule
    // full (an output that stopped calling back): a note-off must never
    // overtake its note-on.
    const bool now = (message.bytes[0] & 0xF0) == 0xC0 || message.bytes[0] == 0xFF;
    // Into silence (read before the gate is woken below), a message has no
    // note to keep in time with: it plays in the next block.
    if (now || !m_engine.schedule().push(message, stamp, m_engine.gate().quiet())) {
        std::lock_guard use(m_engine.lock());
        m_engine.playNow(message, stamp);
    }
    m_keeper.wake();
    m_keeper.sent();
    return MMSYSERR_NOERROR;
}

bool BuiltinSynthDevice::render(float* left, float* right, int frames)
{
    if (!m_engine.hasSettings() || !m_offline) {
        std::memset(left, 0, sizeof(float) * std::size_t(frames));
        std::memset(right, 0, sizeof(float) * std::size_t(frames));
        return false;
    }
    // Offline, the caller's thread is the audio thread: it may wait, and a
    // note sent before the SoundFont is read sounds in the first block.
    if (m_reader.loading())
        m_reader.wait();
    return m_engine.render(left, right, frames);
}

void BuiltinSynthDevice::close()
{
    // Tear-down in the reverse order of creation: the reader (which starts
    // the housekeeping) first, then the outputs, then the engine.
    m_reader.join();
    m_keeper.stop();
    m_engine.close();
    m_reader.reset();
}

std::string BuiltinSynthDevice::failureDetail() const
{
    return m_reader.failure();
}
