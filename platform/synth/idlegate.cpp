#include "idlegate.h"

void IdleGate::wake()
{
    // Silence is counted again before the wake is seen: a thread that reads
    // the wake has no old count left to rest on.
    m_silentFrames = 0;
    m_woken = true;
    if (m_maySleep) {
        std::lock_guard lock(m_sleepMutex);
        m_wakeUp.notify_one();
    }
}

void IdleGate::stop()
{
    m_stopped = true;
    std::lock_guard lock(m_sleepMutex);
    m_wakeUp.notify_one();
}

void IdleGate::reset(bool maySleep)
{
    m_maySleep = maySleep;
    m_woken = false;
    m_stopped = false;
    m_sleeping = false;
    m_silentFrames = 0;
    seen(); // a new output has its time to call back
}

void IdleGate::waitWhileIdle()
{
    seen();
    if (!m_maySleep || m_silentFrames < kSilentFramesBeforeSleep)
        return;
    {
        std::unique_lock lock(m_sleepMutex);
        m_sleeping = true;
        m_wakeUp.wait(lock, [this] { return m_woken || m_stopped; });
    }
    // Seen again before awake: whoever reads awake reads this time too.
    seen();
    m_sleeping = false;
    m_woken = false;
    m_silentFrames = 0;
}

void IdleGate::blockRendered(bool silent, int frames)
{
    seen();
    if (m_woken.exchange(false) || !silent)
        m_silentFrames = 0;
    else
        m_silentFrames += frames;
}

bool IdleGate::sleeping() const
{
    return m_sleeping;
}

bool IdleGate::quiet() const
{
    return m_silentFrames >= kSilentFramesBeforeSleep;
}

bool IdleGate::restful() const
{
    return m_silentFrames >= kSilentFramesBeforeRest;
}

bool IdleGate::silentFor(Clock::duration limit) const
{
    if (m_sleeping)
        return false;
    return m_now() - Clock::time_point(Clock::duration(m_lastSeen.load())) > limit;
}
