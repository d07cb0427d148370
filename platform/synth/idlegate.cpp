#include "idlegate.h"

void IdleGate::wake()
{
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_silentFrames = 0;
    m_wakeUp.notify_one();
}

void IdleGate::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_wakeUp.notify_one();
}

void IdleGate::reset(bool maySleep)
{
    std::lock_guard lock(m_mutex);
    m_maySleep = maySleep;
    m_woken = m_stopped = m_sleeping = false;
    m_silentFrames = 0;
    m_lastSeen = m_now(); // a new output has its time to call back
}

void IdleGate::waitWhileIdle()
{
    std::unique_lock lock(m_mutex);
    m_lastSeen = m_now();
    if (!m_maySleep || m_silentFrames < kSilentFramesBeforeSleep)
        return;
    m_sleeping = true;
    m_wakeUp.wait(lock, [this] { return m_woken || m_stopped; });
    // Seen again in the same step as awake.
    m_lastSeen = m_now();
    m_sleeping = false;
    m_woken = false;
    m_silentFrames = 0;
}

void IdleGate::blockRendered(bool silent, int frames)
{
    std::lock_guard lock(m_mutex);
    m_lastSeen = m_now();
    if (!silent || m_woken)
        m_silentFrames = 0;
    else
        m_silentFrames += frames;
    m_woken = false;
}

bool IdleGate::sleeping() const
{
    std::lock_guard lock(m_mutex);
    return m_sleeping;
}

bool IdleGate::quiet() const
{
    std::lock_guard lock(m_mutex);
    return m_silentFrames >= kSilentFramesBeforeSleep;
}

bool IdleGate::restful() const
{
    std::lock_guard lock(m_mutex);
    return m_silentFrames >= kSilentFramesBeforeRest;
}

bool IdleGate::silentFor(Clock::duration limit) const
{
    std::lock_guard lock(m_mutex);
    return !m_sleeping && m_now() - m_lastSeen > limit;
}
