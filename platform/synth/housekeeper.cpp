#include "housekeeper.h"
#include "eventschedule.h"
#include "fluiddriveroutput.h"
#include "fluidlog.h"
#include "idlegate.h"
#include "pipewireoutput.h"
#include "pulseoutput.h"
#include "realtime.h"
#include "synthengine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
std::unique_ptr<SynthOutput> makePipeWire(SynthEngine& engine, PipeWireOutput::Quanta& quanta,
                                          const std::string&)
{
    // One count of quanta for every stream (what one learned the next
    // keeps): a buffer chosen is kept; the automatic one steps back where
    // the machine cannot hold it.
    return std::make_unique<PipeWireOutput>(
        SynthEngine::kSampleRate, engine.periodFrames(), quanta,
        [&engine](float* left, float* right, int frames, const EventSchedule::GraphTime* heard) {
            return engine.renderLive(left, right, frames, heard);
        },
        [&engine] { return engine.restful(); });
}

std::unique_ptr<SynthOutput> makePulse(SynthEngine& engine, PipeWireOutput::Quanta&, const std::string&)
{
    /// The most periods a PulseAudio stream grows to after running dry
    /// (10.7 ms): a machine that stalls for longer than that gets a gap
    /// rather than a keyboard that answers ever later.
    constexpr int kMaxPeriods = 4;
    /// The frames the PulseAudio server asks for at a time, as soon as that
    /// much has played.
    constexpr int kPulseRequest = 64;
    // Our own stream, which rests while nothing sounds instead of sleeping
    // in the gate.
    return std::make_unique<PulseOutput>(
        SynthEngine::kSampleRate, engine.periodFrames(), SynthEngine::kPeriods,
        engine.periodChosen() ? SynthEngine::kPeriods : kMaxPeriods,
        std::min(kPulseRequest, engine.periodFrames()),
        [&engine](float* left, float* right, int frames, const EventSchedule::GraphTime* heard) {
            return engine.renderLive(left, right, frames, heard);
        },
        [&engine] { return engine.restful(); });
}

std::unique_ptr<SynthOutput> makeFluidDriver(SynthEngine& engine, PipeWireOutput::Quanta&,
                                             const std::string& driver)
{
    return FluidDriverOutput::make(driver, engine.settings(), &SynthEngine::fluidCallback, &engine, engine.gate());
}

// The outputs, in the order they are tried when none are chosen: what each
// is called, how it is made, and how the synth plays to it. Not SDL:
// FluidSynth's SDL driver has no callback mode, which the schedule and the
// gate need.
struct OutputKind {
    const char* driver;
    /// Ours (PipeWire natively, PulseAudio), or one of FluidSynth's drivers.
    std::unique_ptr<SynthOutput> (*make)(SynthEngine& engine, PipeWireOutput::Quanta& quanta,
                                         const std::string& driver);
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
constexpr OutputKind kOutputs[] = {
    {"pipewire", makePipeWire, true, false, false},
    {"pulseaudio", makePulse, false, false, false},
    {"alsa", makeFluidDriver, true, true, true},
    {"jack", makeFluidDriver, true, false, false},
};
// Any other driver of FluidSynth's that is asked for by name.
constexpr OutputKind kOtherDriver = {nullptr, makeFluidDriver, true, false, false};

const OutputKind& outputKind(const std::string& driver)
{
    for (const OutputKind& kind : kOutputs)
        if (driver == kind.driver)
            return kind;
    return kOtherDriver;
}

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
} // namespace

std::vector<std::string> Housekeeper::defaultDrivers()
{
    std::vector<std::string> drivers;
    for (const OutputKind& kind : kOutputs)
        drivers.emplace_back(kind.driver);
    return drivers;
}

Housekeeper::Housekeeper(std::vector<std::string> drivers, SynthEngine& engine)
    : m_drivers(std::move(drivers)), m_engine(engine),
      m_pipeWireQuanta(PipeWireOutput::makeQuanta(
          engine.periodFrames(), engine.periodChosen() ? engine.periodFrames() : SynthEngine::kPipeWireLongestQuantum))
{
}

Housekeeper::~Housekeeper()
{
    stop();
}

bool Housekeeper::start(std::string& tried)
{
    m_driversToTry = m_drivers.size();
    return startAudio(tried, false);
}

bool Housekeeper::startAudio(std::string& tried, bool afterLoss)
{
    // After a loss, only what played before and what is preferred to it:
    // a PulseAudio server that does not answer yet must not leave the synth
    // on ALSA's slower way to that same server for good. Nor does the card
    // itself replace a server: a JACK server that is restarting would find
    // it taken.
    const std::size_t drivers = std::min(m_driversToTry, m_drivers.size());
    // The keys that ask for this output: those played since the last try
    // began, while it failed (a server that does not answer takes two
    // seconds to) and until this one, which such a key brings forward to
    // half a second after it; for the first try after a loss, those from a
    // moment before it. Each is played when the output runs if its key is
    // still held; everything else played meanwhile stays silent.
    const Clock::time_point began = m_engine.clock()();
    const Clock::time_point asked = afterLoss && m_lastTryBegan != Clock::time_point::min() ? m_lastTryBegan : began;
    m_lastTryBegan = began;
    for (std::size_t index = 0; index < drivers; ++index) {
        const std::string& driver = m_drivers[index];
        const OutputKind& kind = outputKind(driver);
        if (afterLoss && index + 1 < drivers && kind.holdsCard)
            continue;
        m_driversToTry = index + 1;
        std::unique_ptr<SynthOutput> output = kind.make(m_engine, m_pipeWireQuanta, driver);
        if (!output)
            continue;
        // A new output has a clock of its own; the key that asked for it is
        // played on it.
        m_engine.schedule().restart(kind.timed, asked);
        m_engine.gate().reset(kind.gateMaySleep);
        std::string why;
        if (output->start(why)) {
            m_output = std::move(output);
            m_lastTryBegan = Clock::time_point::min();
            return true;
        }
        why = shortReason(why);
        tried += (tried.empty() ? "" : ", ") + driver + (why.empty() ? "" : " (" + why + ")");
    }
    m_driversToTry = drivers;
    m_engine.schedule().restart(true, asked);
    takeFluidError();
    return false;
}

void Housekeeper::stopAudio()
{
    // The audio thread may be asleep in the gate and must be let go before
    // it is joined.
    m_engine.gate().stop();
    m_output.reset();
}

bool Housekeeper::audioLost() const
{
    // Our own outputs say when their server has gone, and when they stopped
    // calling back while not resting (a server stopped, a node unlinked);
    // FluidSynth's drivers only stop calling back.
    return !m_output || m_output->lost(kAudioLostAfter);
}

void Housekeeper::wake()
{
    m_engine.gate().wake();
    // An output being replaced is not waited for: the new one starts
    // playing.
    std::unique_lock outputs(m_outputLock, std::try_to_lock);
    if (!outputs || !m_output)
        return;
    // A resting stream can take a while to give its first buffer (a device
    // waking): what is played meanwhile is late, not lost.
    if (m_output->resting())
        m_engine.schedule().woken(m_engine.clock()());
    m_output->wake();
}

void Housekeeper::sent()
{
    m_lastSend = Clock::now().time_since_epoch().count();
    if (m_noOutput && !m_keyWithoutOutput.exchange(true))
        poke();
    else if (m_houseAsleep)
        poke();
}

void Housekeeper::startHousekeeping()
{
    m_houseStop = false;
    m_noOutput = false;
    m_keyWithoutOutput = false;
    m_housekeeper = std::thread([this] { housekeep(); });
}

void Housekeeper::stop()
{
    if (m_housekeeper.joinable()) {
        {
            std::lock_guard lock(m_houseMutex);
            m_houseStop = true;
        }
        m_houseWake.notify_one();
        m_housekeeper.join();
    }
    stopAudio();
}

void Housekeeper::poke()
{
    {
        std::lock_guard lock(m_houseMutex);
        m_poked = true;
    }
    m_houseWake.notify_one();
}

Housekeeper::Clock::duration Housekeeper::retryEvery() const
{
    // Every two seconds while keys are being pressed, every fifteen once
    // none has been for half a minute: sound comes back soon after the
    // server does, at next to no cost while there is none. A key played with
    // no output asks for one now, not at the next paced try.
    if (m_keyWithoutOutput)
        return kRestartAtKey;
    const Clock::time_point lastSend{Clock::duration(m_lastSend.load())};
    return Clock::now() - lastSend < kKeysRecent ? Clock::duration(kRestartEvery) : kRestartWhenIdle;
}

bool Housekeeper::houseWait(std::unique_lock<std::mutex>& lock)
{
    // A playing output is looked at every tenth of a second, and a resting
    // one is left alone until the next message; without an output, until
    // the next try is due.
    constexpr auto kLook = std::chrono::milliseconds(100);
    // Sends from here on are seen by the look below, or poke.
    const Clock::rep sentBefore = m_lastSend;
    const bool output = m_output != nullptr;
    Clock::duration wait = Clock::duration::max();
    if (m_engine.tidyWanted() || (output && !m_output->resting()))
        wait = kLook;
    if (!m_offline && !output)
        wait = std::min<Clock::duration>(wait, std::max<Clock::duration>(m_lastTry + retryEvery() - Clock::now(), kLook));
    const auto woken = [this] { return m_houseStop || m_poked; };
    if (wait == Clock::duration::max()) {
        // m_houseAsleep is set before the last look at m_lastSend: a send
        // either stores m_lastSend before that look, or sees m_houseAsleep
        // and pokes this thread.
        m_houseAsleep = true;
        if (m_lastSend == sentBefore)
            m_houseWake.wait(lock, woken);
        m_houseAsleep = false;
    } else {
        m_houseWake.wait_for(lock, wait, woken);
    }
    m_poked = false;
    return !m_houseStop;
}

void Housekeeper::houseLook()
{
    if (m_engine.tidyWanted())
        m_engine.tidy();
    // Refused too, the thread runs on as it is; nothing to tell.
    if (const long thread = m_engine.takeRealtimeWanted())
        (void)realtime::askRealtimeKit(thread, SynthEngine::kRealtimePriority);
    // A new output, paced from the end of the last try: a server that takes
    // the connection and never answers costs this thread two seconds a try,
    // and the caller nothing.
    if (!m_offline && Clock::now() - m_lastTry >= retryEvery() && audioLost()) {
        std::lock_guard outputs(m_outputLock);
        stopAudio();
        m_engine.silenceSinceLoss();
        std::string tried;
        m_keyWithoutOutput = false;
        m_noOutput = !startAudio(tried, true);
        m_lastTry = Clock::now();
    }
}

void Housekeeper::housekeep()
{
    m_lastTry = {};
    m_lastSend = Clock::now().time_since_epoch().count();
    std::unique_lock lock(m_houseMutex);
    while (houseWait(lock)) {
        lock.unlock();
        houseLook();
        lock.lock();
    }
}
