#include "eventschedule.h"

#include <algorithm>
#include <cmath>

EventSchedule::EventSchedule(int sampleRate, int extraFrames, Clock::duration margin, int largestTimed)
    : m_rate(sampleRate), m_extraFrames(extraFrames), m_largestTimed(largestTimed), m_margin(margin)
{
}

EventSchedule::Clock::duration EventSchedule::framesToDuration(std::int64_t frames) const
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frames) / m_rate));
}

bool EventSchedule::push(const MidiMessage& message, Clock::time_point stamp)
{
    std::lock_guard lock(m_mutex);
    if (m_size == kCapacity)
        return false;
    // Played in the order sent, even if two threads' clocks were read the
    // other way round.
    m_lastStamp = std::max(m_lastStamp, stamp);
    m_ring[(m_head + m_size) % kCapacity] = {message, m_lastStamp};
    ++m_size;
    return true;
}

void EventSchedule::beginBlock(Clock::time_point now, int frames)
{
    if (m_restart.exchange(false) || now - m_lastBlock > kStreamBreak) {
        m_frame = 0;
        m_windowStart = now;
        m_zeroNow = m_zeroPrevious = now;
        m_largestNow = m_largestPrevious = frames;
    } else {
        m_frame += m_blockFrames;
        const Clock::time_point zero = now - framesToDuration(m_frame);
        if (now - m_windowStart > kWindow) {
            m_zeroPrevious = m_zeroNow;
            m_zeroNow = zero;
            m_largestPrevious = m_largestNow;
            m_largestNow = frames;
            m_windowStart = now;
        } else {
            m_zeroNow = std::min(m_zeroNow, zero);
            m_largestNow = std::max(m_largestNow, frames);
        }
    }
    m_blockFrames = frames;
    m_lastBlock = now;
}

bool EventSchedule::takeDue(int limit, MidiMessage& message, long& frame)
{
    std::lock_guard lock(m_mutex);
    if (m_size == 0)
        return false;
    const Event& event = m_ring[m_head];
    std::int64_t offset = 0;
    if (m_timed) {
        const Clock::time_point zero = std::min(m_zeroNow, m_zeroPrevious);
        const double at = std::chrono::duration<double>(event.stamp + delay() - zero).count() * m_rate;
        offset = std::llround(at) - m_frame;
        if (offset >= limit)
            return false;
    }
    message = event.message;
    frame = static_cast<long>(std::max<std::int64_t>(0, offset)); // below limit: inside the block
    m_head = (m_head + 1) % kCapacity;
    --m_size;
    return true;
}

bool EventSchedule::takeAny(MidiMessage& message)
{
    std::lock_guard lock(m_mutex);
    if (m_size == 0)
        return false;
    message = m_ring[m_head].message;
    m_head = (m_head + 1) % kCapacity;
    --m_size;
    return true;
}

bool EventSchedule::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_size > 0;
}

EventSchedule::Clock::duration EventSchedule::delay() const
{
    const int largest = std::min(std::max(m_largestNow, m_largestPrevious), m_largestTimed);
    return framesToDuration(largest + m_extraFrames) + m_margin;
}

void EventSchedule::restart(bool timed)
{
    m_timed = timed;
    m_restart = true;
}
