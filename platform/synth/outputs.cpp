// The built-in synth's outputs: which are tried, in which order and how,
// and what the rest of the synth asks of the one that plays.
#include "builtinsynth.h"
#include "fluiddriveroutput.h"
#include "fluidlog.h"
#include "fluidparts.h"
#include "pipewireoutput.h"
#include "pulseoutput.h"

#include <algorithm>
#include <cctype>

std::vector<std::string> BuiltinSynthDevice::defaultAudioDrivers()
{
    // Not SDL: FluidSynth's SDL driver has no callback mode, which the
    // schedule and the gate need.
    return {"pipewire", "pulseaudio", "alsa", "jack"};
}

namespace {
// What plays each kind of output, and how the synth plays to it.
struct OutputKind {
    const char* driver;
    /// Ours (PipeWire natively, PulseAudio), or one of FluidSynth's drivers.
    enum Output { PipeWire, Pulse, FluidDriver } output;
    /// Whether its callbacks say when their frames are heard: PulseAudio
    /// keeps its buffer full and asks for a few frames at a time, at
    /// moments that say little of that, so a message plays in the next of
    /// those small blocks.
    bool timed;
    /// Whether its thread may sleep in the gate while silent: ALSA's is a
    /// loop of FluidSynth's own; JACK calls back from a thread that must not
    /// block; ours rest their streams instead.
    bool gateMaySleep;
    /// Whether it plays the sound card itself rather than through a server:
    /// never what replaces a server that was lost, which needs the card free
    /// to come back (a JACK server restarting).
    bool holdsCard;
};
constexpr OutputKind kOutputKinds[] = {
    {"pipewire", OutputKind::PipeWire, true, false, false},
    {"pulseaudio", OutputKind::Pulse, false, false, false},
    {"alsa", OutputKind::FluidDriver, true, true, true},
};
constexpr OutputKind kOtherDriver = {nullptr, OutputKind::FluidDriver, true, false, false};

// Why an output did not start, short enough for a list of them in a box:
// its first sentence, as part of one.
std::string shortReason(std::string why)
{
    constexpr std::size_t kLongest = 60;
    if (const std::size_t end = why.find(". "); end != std::string::npos)
        why.resize(end);
    while (!why.empty() && (why.back() == '.' || std::isspace(static_cast<unsigned char>(why.back()))))
        why.pop_back();
    // "Connection refused", but "PipeWire" and "JACK" as they are.
    if (why.size() > 1 && std::isupper(static_cast<unsigned char>(why[0]))
        && std::islower(static_cast<unsigned char>(why[1])))
        why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
    if (why.size() > kLongest) {
        // Cut between characters (a translated reason is UTF-8).
        std::size_t cut = kLongest - 3;
        while (cut > 0 && (static_cast<unsigned char>(why[cut]) & 0xC0) == 0x80)
            --cut;
        why.resize(cut);
        why += "...";
    }
    return why;
}

const OutputKind& outputKind(const std::string& driver)
{
    for (const OutputKind& kind : kOutputKinds)
        if (driver == kind.driver)
            return kind;
    return kOtherDriver;
}
} // namespace

std::unique_ptr<SynthOutput> BuiltinSynthDevice::makeOutput(const std::string& driver)
{
    auto render = [this](float* l, float* r, int n) { return renderLive(l, r, n); };
    auto stillRestful = [this] { return restful(); };
    const bool chosen = m_options.bufferFrames > 0;
    switch (outputKind(driver).output) {
    case OutputKind::PipeWire:
        // A buffer chosen is kept; the automatic one steps back where the
        // machine cannot hold it.
        return std::make_unique<PipeWireOutput>(kSampleRate, periodFrames(),
                                                chosen ? periodFrames() : kPipeWireLongestQuantum, render,
                                                stillRestful);
    case OutputKind::Pulse:
        // Our own stream, which rests while nothing sounds instead of
        // sleeping in the gate.
        return std::make_unique<PulseOutput>(kSampleRate, periodFrames(), kPeriods, chosen ? kPeriods : kMaxPeriods,
                                             std::min(kPulseRequest, periodFrames()), render, stillRestful);
    case OutputKind::FluidDriver:
        break;
    }
    return FluidDriverOutput::make(driver, m_fluid->settings, &BuiltinSynthDevice::audioCallback, this, m_gate);
}

bool BuiltinSynthDevice::startAudio(std::string& tried, bool afterLoss)
{
    // After a loss, only what played before and what is preferred to it:
    // a PulseAudio server that does not answer yet must not leave the synth
    // on ALSA's slower way to that same server for good. Nor does the card
    // itself replace a server: a JACK server that is restarting would find
    // it taken.
    const std::size_t drivers = std::min(m_driversToTry, m_options.audioDrivers.size());
    for (std::size_t index = 0; index < drivers; ++index) {
        const std::string& driver = m_options.audioDrivers[index];
        if (afterLoss && index + 1 < drivers && outputKind(driver).holdsCard)
            continue;
        m_driversToTry = index + 1;
        std::unique_ptr<SynthOutput> output = makeOutput(driver);
        if (!output)
            continue;
        // A new output has a clock of its own; the key that asked for it is
        // played on it.
        const OutputKind& kind = outputKind(driver);
        m_schedule.restart(kind.timed, m_options.clock());
        m_gate.reset(kind.gateMaySleep);
        std::string why;
        if (output->start(why)) {
            m_output = std::move(output);
            return true;
        }
        why = shortReason(why);
        tried += (tried.empty() ? "" : ", ") + driver + (why.empty() ? "" : " (" + why + ")");
    }
    m_driversToTry = drivers;
    m_schedule.restart(true, m_options.clock());
    takeFluidError();
    return false;
}

void BuiltinSynthDevice::stopAudio()
{
    // The audio thread may be asleep in the gate and must be let go before
    // it is joined.
    m_gate.stop();
    m_output.reset();
}

bool BuiltinSynthDevice::audioLost() const
{
    // Our own outputs say when their server has gone, and when they stopped
    // calling back while not resting (a server stopped, a node unlinked);
    // FluidSynth's drivers only stop calling back.
    return !m_output || m_output->lost(kAudioLostAfter);
}

void BuiltinSynthDevice::wakeOutput()
{
    // An output being replaced is not waited for: the new one starts
    // playing.
    std::unique_lock outputs(m_outputLock, std::try_to_lock);
    if (!outputs || !m_output)
        return;
    // A resting stream can take a while to give its first buffer (a device
    // waking): what is played meanwhile is late, not lost.
    if (m_output->resting())
        m_schedule.woken(m_options.clock());
    m_output->wake();
}
