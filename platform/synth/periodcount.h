// How much sound an output of ours keeps ahead of the listener: the periods
// a PulseAudio stream keeps queued in the server, the quanta a PipeWire
// stream asks the graph for.
#pragma once

#include <algorithm>
#include <chrono>

/// Periods in the server's buffer (or quanta asked of the graph): one more
/// each time the stream runs dry (a gap the listener hears: this machine
/// stalls for longer than the buffer lasts), up to `most`; one fewer after
/// each stretch without running dry, down to `least`, so that one stall or
/// one slow start does not cost a period for the rest of the session. A period given back that runs dry
/// again within its stretch makes the next stretch twice as long (up to
/// `kLongestStretch`): a machine that needs the longer buffer keeps it.
class PeriodCount {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kFirstStretch = std::chrono::seconds(15);
    static constexpr Clock::duration kLongestStretch = std::chrono::minutes(4);

    PeriodCount(int least, int most) : m_least(least), m_most(most), m_periods(least) {}

    int periods() const { return m_periods; }
    int most() const { return m_most; }

    /// The stream ran dry at `now`; returns whether the count changed.
    bool ranDry(Clock::time_point now)
    {
        if (m_gaveBack && now - m_lastChange < m_stretch)
            m_stretch = std::min(2 * m_stretch, kLongestStretch);
        m_gaveBack = false;
        m_lastDry = now;
        if (m_periods >= m_most)
            return false;
        ++m_periods;
        m_lastChange = now;
        return true;
    }

    /// The stream is being filled at `now`; returns whether the count changed
    /// (one period given back).
    bool filling(Clock::time_point now)
    {
        if (m_periods <= m_least || now - std::max(m_lastDry, m_lastChange) < m_stretch)
            return false;
        --m_periods;
        m_lastChange = now;
        m_gaveBack = true;
        return true;
    }

    Clock::duration stretch() const { return m_stretch; }

private:
    const int m_least, m_most;
    int m_periods;
    Clock::duration m_stretch = kFirstStretch;
    Clock::time_point m_lastDry{}, m_lastChange{};
    bool m_gaveBack = false;
};
