#include "eventschedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

EventSchedule::EventSchedule(int sampleRate, Clock::duration margin, int largestTimed)
    : m_rate(sampleRate), m_largestTimed(largestTimed), m_margin(margin)
{
}

EventSchedule::Clock::duration EventSchedule::framesToDuration(std::int64_t frames) const
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frames) / m_rate));
}

bool EventSchedule::push(const MidiMessage& message, Clock::time_point stamp, bool intoSilence)
{
    const std::size_t written = m_written.load(std::memory_order_relaxed);
    if (written - m_taken.load(std::memory_order_acquire) == kCapacity)
        return false;
    // Played in the order sent, even if two threads' clocks were read the
    // other way round.
    m_lastStamp = std::max(m_lastStamp, stamp);
    m_ring[written % kCapacity] = {message, m_lastStamp, intoSilence, false};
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

namespace {
bool isNoteOn(const MidiMessage& m)
{
    return (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] != 0;
}
bool endsNote(const MidiMessage& m, const MidiMessage& noteOn)
{
    const int kind = m.bytes[0] & 0xF0;
    return (kind == 0x80 || (kind == 0x90 && m.bytes[2] == 0)) && (m.bytes[0] & 0x0F) == (noteOn.bytes[0] & 0x0F)
           && m.bytes[1] == noteOn.bytes[1];
}
} // namespace

bool EventSchedule::sentDuringWake(const Event& event) const
{
    const Clock::time_point woken{Clock::duration(m_wokenAt.load())};
    if (woken == Clock::time_point::min())
        return false;
    const Clock::time_point ran{Clock::duration(m_ranAt.load())};
    return event.stamp >= woken - kStaleNoteOn && event.stamp <= std::min(ran, woken + kWakeGrace);
}

bool EventSchedule::askedForOutput(const Event& event) const
{
    const Clock::time_point asked{Clock::duration(m_asked.load())};
    if (asked == Clock::time_point::min())
        return false;
    const Clock::time_point ran{Clock::duration(m_outputRanAt.load())};
    return event.stamp >= asked - kStaleNoteOn && event.stamp <= ran;
}

bool EventSchedule::isStaleNoteOn(const Event& event, Clock::time_point now) const
{
    if (!isNoteOn(event.message) || now - event.stamp <= kStaleNoteOn)
        return false;
    // Sent while a new output was asked for, or from just before a wake
    // until the stream ran: late, not lost.
    return !askedForOutput(event) && !sentDuringWake(event);
}

bool EventSchedule::dropTap(Clock::time_point now)
{
    // A note-on kept through a wake or while an output was asked for, whose
    // note-off waits too: a key tapped and released meanwhile. Played, it
    // would sound late, at once with every other such tap, one smear, or
    // alone long after it was played; it is dropped instead. The messages
    // up to m_written are the taking side's until taken.
    const std::size_t taken = m_taken.load(std::memory_order_relaxed);
    const std::size_t written = m_written.load(std::memory_order_acquire);
    const Event& noteOn = m_ring[taken % kCapacity];
    if (!isNoteOn(noteOn.message) || now - noteOn.stamp <= kStaleNoteOn
        || (!sentDuringWake(noteOn) && !askedForOutput(noteOn)))
        return false;
    for (std::size_t i = taken + 1; i != written; ++i) {
        Event& later = m_ring[i % kCapacity];
        if (!later.dropped && endsNote(later.message, noteOn.message)) {
            later.dropped = true;
            return true;
        }
    }
    return false;
}

std::int64_t EventSchedule::frameHeard(Clock::time_point heard, double rate, Clock::time_point stamp,
                                       Clock::duration delay)
{
    return std::llround(std::chrono::duration<double>(stamp + delay - heard).count() * rate);
}

void EventSchedule::beginBlock(Clock::time_point now, int frames, const GraphTime* graph)
{
    m_byGraph = graph != nullptr;
    if (graph)
        m_graph = *graph;
    const Clock::duration device = graph ? std::max(Clock::duration::zero(), graph->heard - graph->cycleStart)
                                         : Clock::duration::zero();
    // A woken stream runs again at the first block that comes at least half
    // the one before it after it: the device paces it.
    if (m_ranAt.load() == Clock::time_point::max().time_since_epoch().count()
        && m_wokenAt.load() != Clock::time_point::min().time_since_epoch().count()) {
        const Clock::time_point woken{Clock::duration(m_wokenAt.load())};
        if (m_wakeBlocks.fetch_add(1) > 0 && now - m_lastBlock >= framesToDuration(m_blockFrames) / 2)
            m_ranAt = now.time_since_epoch().count();
        else if (now - woken > kWakeGrace)
            m_ranAt = (woken + kWakeGrace).time_since_epoch().count();
    }
    const bool restarted = m_restart.exchange(false);
    if (restarted)
        m_outputRanAt = now.time_since_epoch().count();
    if (restarted || now - m_lastBlock > kStreamBreak) {
        m_frame = 0;
        m_windowStart = now;
        m_zeroNow = m_zeroPrevious = now;
        m_largestNow = m_largestPrevious = frames;
        m_deviceNow = m_devicePrevious = device;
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
            m_devicePrevious = m_deviceNow;
            m_deviceNow = device;
            m_windowStart = now;
        } else {
            m_zeroNow = std::min(m_zeroNow, zero);
            m_largestNow = std::max(m_largestNow, frames);
            m_deviceNow = std::max(m_deviceNow, device);
        }
    }
    m_blockFrames = frames;
    m_lastBlock = now;
}

bool EventSchedule::takeDue(int limit, MidiMessage& message, long& frame, Clock::time_point* stamp)
{
    const Event* event = oldest();
    while (event && (event->dropped || isStaleNoteOn(*event, m_lastBlock) || dropTap(m_lastBlock))) {
        dropOldest();
        event = oldest();
    }
    if (!event)
        return false;
    std::int64_t offset = 0;
    if (m_timed && !event->intoSilence && m_byGraph) {
        // Heard where the graph says the block is: when the callback came
        // does not matter.
        offset = frameHeard(m_graph.heard, m_graph.rate, event->stamp, delay());
        if (offset >= limit)
            return false;
    } else if (m_timed && !event->intoSilence) {
        const Clock::time_point zero = std::min(m_zeroNow, m_zeroPrevious);
        const double at = std::chrono::duration<double>(event->stamp + delay() - zero).count() * m_rate;
        offset = std::llround(at) - m_frame;
        if (offset >= limit)
            return false;
    }
    message = event->message;
    frame = static_cast<long>(std::max<std::int64_t>(0, offset)); // below limit: inside the block
    if (stamp)
        *stamp = event->stamp;
    dropOldest();
    return true;
}

bool EventSchedule::heardAt(long frame, Clock::time_point& at) const
{
    if (!m_byGraph)
        return false;
    at = m_graph.heard
         + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frame) / m_graph.rate));
    return true;
}

void EventSchedule::dropLateTaps(std::vector<Kept>& kept, Clock::time_point now)
{
    std::vector<bool> dropped(kept.size(), false);
    for (std::size_t on = 0; on < kept.size(); ++on) {
        if (dropped[on] || !isNoteOn(kept[on].message) || now - kept[on].stamp <= kStaleNoteOn)
            continue;
        for (std::size_t off = on + 1; off < kept.size(); ++off) {
            if (!dropped[off] && endsNote(kept[off].message, kept[on].message)) {
                dropped[on] = dropped[off] = true;
                break;
            }
        }
    }
    std::size_t left = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!dropped[i])
            kept[left++] = kept[i];
    kept.resize(left);
}

bool EventSchedule::takeAny(MidiMessage& message, Clock::time_point now)
{
    for (const Event* event = oldest(); event; event = oldest()) {
        const bool stale = event->dropped || isStaleNoteOn(*event, now) || dropTap(now);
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
    // By the graph, the message is heard this long after its stamp; a cycle
    // covers when it was sent within the cycle, the way to the device the
    // rest.
    if (m_byGraph)
        return framesToDuration(largest) + std::max(m_deviceNow, m_devicePrevious) + m_margin;
    return framesToDuration(largest) + m_margin;
}

void EventSchedule::woken(Clock::time_point asked)
{
    m_wakeBlocks = 0;
    m_ranAt = Clock::time_point::max().time_since_epoch().count();
    m_wokenAt = asked.time_since_epoch().count();
}

void EventSchedule::restart(bool timed, Clock::time_point asked)
{
    m_wokenAt = Clock::time_point::min().time_since_epoch().count();
    m_ranAt = Clock::time_point::max().time_since_epoch().count();
    m_asked = asked.time_since_epoch().count();
    m_outputRanAt = Clock::time_point::max().time_since_epoch().count();
    m_timed = timed;
    m_restart = true;
}
