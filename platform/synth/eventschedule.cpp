#include "eventschedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    const std::size_t written = m_written.load(std::memory_order_relaxed);
    if (written - m_taken.load(std::memory_order_acquire) == kCapacity)
        return false;
    // Played in the order sent, even if two threads' clocks were read the
    // other way round.
    m_lastStamp = std::max(m_lastStamp, stamp);
    m_ring[written % kCapacity] = {message, m_lastStamp};
    m_written.store(written + 1, std::memory_order_release);
    return true;
}

const EventSchedule::Event* EventSchedule::oldest() const
{
    const std::size_t taken = m_taken.load(std::memory_order_relaxed);
    if (taken == m_written.load(std::memory_order_acquire))
        return nullptr;
    return &m_ring[taken % kCapacity];
}

void EventSchedule::dropOldest()
{
    m_taken.store(m_taken.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

bool EventSchedule::isStaleNoteOn(const Event& event, Clock::time_point now) const
{
    const bool noteOn = (event.message.bytes[0] & 0xF0) == 0x90 && event.message.bytes[2] != 0;
    if (!noteOn || now - event.stamp <= kStaleNoteOn)
        return false;
    const Clock::time_point asked{Clock::duration(m_asked.load())};
    if (event.stamp <= asked && asked - event.stamp <= kStaleNoteOn)
        return false; // the key that asked for a new output
    // Sent from just before a wake to the end of its grace: late, not lost.
    const Clock::time_point woken{Clock::duration(m_wokenAt.load())};
    return woken == Clock::time_point::min() || event.stamp < woken - kStaleNoteOn
           || event.stamp > woken + kWakeGrace;
}

void EventSchedule::beginBlock(Clock::time_point now, int frames)
{
    if (m_restart.exchange(false) || now - m_lastBlock > kStreamBreak) {
        m_frame = 0;
        m_windowStart = now;
        m_zeroNow = m_zeroPrevious = now;
        m_largestNow = m_largestPrevious = frames;
        m_lateBlocks = 0;
    } else {
        m_frame += m_blockFrames;
        const Clock::time_point zero = now - framesToDuration(m_frame);
        // Late once is a late callback; late block after block, the stream
        // stalled and what is heard now lies later than it did.
        if (zero - std::min(m_zeroNow, m_zeroPrevious) > kStallShift) {
            m_lateZero = m_lateBlocks == 0 ? zero : std::min(m_lateZero, zero);
            if (++m_lateBlocks >= kStallBlocks) {
                m_zeroNow = m_zeroPrevious = m_lateZero;
                m_windowStart = now;
                m_lateBlocks = 0;
            }
        } else {
            m_lateBlocks = 0;
        }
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
    const Event* event = oldest();
    while (event && isStaleNoteOn(*event, m_lastBlock)) {
        dropOldest();
        event = oldest();
    }
    if (!event)
        return false;
    std::int64_t offset = 0;
    if (m_timed) {
        const Clock::time_point zero = std::min(m_zeroNow, m_zeroPrevious);
        const double at = std::chrono::duration<double>(event->stamp + delay() - zero).count() * m_rate;
        offset = std::llround(at) - m_frame;
        if (offset >= limit)
            return false;
    }
    message = event->message;
    frame = static_cast<long>(std::max<std::int64_t>(0, offset)); // below limit: inside the block
    dropOldest();
    return true;
}

bool EventSchedule::takeAny(MidiMessage& message, Clock::time_point now)
{
    for (const Event* event = oldest(); event; event = oldest()) {
        const bool stale = isStaleNoteOn(*event, now);
        message = event->message;
        dropOldest();
        if (!stale)
            return true;
    }
    return false;
}

bool EventSchedule::pending() const
{
    return m_taken.load(std::memory_order_acquire) != m_written.load(std::memory_order_acquire);
}

EventSchedule::Clock::duration EventSchedule::delay() const
{
    const int largest = std::min(std::max(m_largestNow, m_largestPrevious), m_largestTimed);
    return framesToDuration(largest + m_extraFrames) + m_margin;
}

void EventSchedule::woken(Clock::time_point asked)
{
    m_wokenAt = asked.time_since_epoch().count();
}

void EventSchedule::restart(bool timed, Clock::time_point asked)
{
    m_wokenAt = Clock::time_point::min().time_since_epoch().count();
    m_asked = asked.time_since_epoch().count();
    m_timed = timed;
    m_restart = true;
}
