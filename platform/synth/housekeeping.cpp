// The built-in synth's housekeeping thread: replaces a lost output, asks
// RTKit for the audio thread's priority, and lets go of instruments no
// longer used, all off the audio thread and off the caller's.
#include "builtinsynth.h"
#include "fluidparts.h"
#include "realtime.h"
#include "synthoutput.h"

#include <algorithm>
#include <cmath>
#include <vector>

void BuiltinSynthDevice::poke()
{
    {
        std::lock_guard lock(m_houseMutex);
        m_poked = true;
    }
    m_houseWake.notify_one();
}

BuiltinSynthDevice::Clock::duration BuiltinSynthDevice::retryEvery() const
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

bool BuiltinSynthDevice::houseWait(std::unique_lock<std::mutex>& lock)
{
    // A playing output is looked at every tenth of a second, and a resting
    // one is left alone until the next message; without an output, until
    // the next try is due.
    constexpr auto kLook = std::chrono::milliseconds(100);
    // Sends from here on are seen by the look below, or poke.
    const Clock::rep sentBefore = m_lastSend;
    const bool output = m_output != nullptr;
    Clock::duration wait = Clock::duration::max();
    if (m_unpinWanted || (output && !m_output->resting()))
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

void BuiltinSynthDevice::houseLook()
{
    if (m_unpinWanted) {
        std::lock_guard use(m_synthLock);
        unpinUnused();
    }
    // Refused too, the thread runs on as it is; nothing to tell.
    if (const long thread = m_realtimeWanted.exchange(0))
        (void)realtime::askRealtimeKit(thread, kRealtimePriority);
    // A new output, paced from the end of the last try: a server that takes
    // the connection and never answers costs this thread two seconds a try,
    // and the caller nothing.
    if (!m_offline && Clock::now() - m_lastTry >= retryEvery() && audioLost()) {
        std::lock_guard outputs(m_outputLock);
        stopAudio();
        silenceSinceLoss();
        std::string tried;
        m_keyWithoutOutput = false;
        m_noOutput = !startAudio(tried, true);
        m_lastTry = Clock::now();
    }
}

void BuiltinSynthDevice::housekeep()
{
    // Nothing to keep before there is a synth.
    if (!waitForSoundFont())
        return;
    m_lastTry = {};
    m_lastSend = Clock::now().time_since_epoch().count();
    std::unique_lock lock(m_houseMutex);
    while (houseWait(lock)) {
        lock.unlock();
        houseLook();
        lock.lock();
    }
}

void BuiltinSynthDevice::silenceSinceLoss()
{
    // No audio thread runs. What sounded when the output went stays where it
    // was, voices and the reverb's and chorus's tails alike: the new output
    // must start in silence, not with sound from long ago. The voices stop;
    // the tails die away here, rendered and dropped (at most ten seconds of
    // them). Rendering takes no lock, as on the audio thread: a program
    // change sent meanwhile does not wait for it.
    {
        std::lock_guard use(m_synthLock);
        fluid_synth_all_sounds_off(m_fluid->synth, -1);
    }
    constexpr int kBlock = 1024;
    std::vector<float> left(kBlock), right(kBlock);
    int silentBlocks = 0;
    for (int block = 0; block < 10 * kSampleRate / kBlock && silentBlocks < kSampleRate / 4 / kBlock; ++block) {
        float* pair[2] = {left.data(), right.data()};
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        fluid_synth_process(m_fluid->synth, kBlock, 2, pair, 2, pair);
        const bool silent = std::all_of(left.begin(), left.end(), [](float v) { return std::fabs(v) < 1e-6f; })
                            && std::all_of(right.begin(), right.end(), [](float v) { return std::fabs(v) < 1e-6f; });
        silentBlocks = silent ? silentBlocks + 1 : 0;
    }
}
