// The benchmarks' ear: the null sink's monitor (mono, 48 kHz) read all along
// in 64-frame reads, and when the first audible sample (above -60 dBFS)
// after arm() was played, by the server's own account of its latency; what
// was read while keeping, and when the last sound heard was played by the
// monitor's own clock.
#pragma once

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

constexpr int kListenRate = 48000;

class Listener {
public:
    using Clock = std::chrono::steady_clock;
    /// Without the server's latency (`false`), a sound counts as played when
    /// it was read.
    explicit Listener(bool useServerLatency = true) : m_useServerLatency(useServerLatency) {}
    bool start(const char* monitor)
    {
        pa_sample_spec format{PA_SAMPLE_S16LE, kListenRate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = 64 * 2; // 64 frames a read, 1.3 ms
        int error = 0;
        m_stream = pa_simple_new(nullptr, "tonmira-bench", PA_STREAM_RECORD, monitor, "listen", &format,
                                 nullptr, &attr, &error);
        if (!m_stream) return false;
        m_thread = std::thread([this] { run(); });
        return true;
    }
    ~Listener()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_stream) pa_simple_free(m_stream);
    }
    void arm()
    {
        m_heard = false;
        m_armed = true;
    }
    /// Keeps every sample read from now on (held notes), or stops keeping.
    void keep(bool on)
    {
        std::lock_guard lock(m_keptMutex);
        m_keeping = on;
        if (on) m_kept.clear();
    }
    std::vector<std::int16_t> kept()
    {
        std::lock_guard lock(m_keptMutex);
        return m_kept;
    }
    /// When the last sound heard was played by the monitor's own sample
    /// clock: its frame, placed by the quickest read within 200 ms of it
    /// (each read's time less the frames read until then is the time of
    /// frame 0 plus that read's delay; the least delay is nearly constant).
    /// Offset by a constant, but free of the jitter of any one read; a
    /// monitor that loses or suspends data only moves frame 0 for later.
    Clock::time_point heardByMonitorClock()
    {
        std::lock_guard lock(m_keptMutex);
        const long frame = m_heardFrame;
        Clock::time_point zero = Clock::time_point::max();
        Clock::time_point near{};
        for (const Read& r : m_reads)
            if (r.endFrame > frame) { near = r.at; break; }
        for (const Read& r : m_reads)
            if (r.at > near - std::chrono::milliseconds(200) && r.at < near + std::chrono::milliseconds(200))
                zero = std::min(zero, r.at - std::chrono::microseconds(r.endFrame * 1000000LL / kListenRate));
        return zero + std::chrono::microseconds(frame * 1000000LL / kListenRate);
    }
    bool waitHeard(Clock::time_point& when, std::chrono::milliseconds timeout)
    {
        const auto until = Clock::now() + timeout;
        while (!m_heard && Clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
        when = m_heardAt;
        return m_heard;
    }

private:
    void run()
    {
        std::int16_t buf[64];
        int error = 0;
        while (!m_stop) {
            if (pa_simple_read(m_stream, buf, sizeof buf, &error) < 0) return;
            const Clock::time_point readAt = Clock::now();
            const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
            const long first = m_frames;
            m_frames += 64;
            {
                std::lock_guard lock(m_keptMutex);
                if (m_keeping) m_kept.insert(m_kept.end(), buf, buf + 64);
                m_reads.push_back({m_frames, readAt});
                if (m_reads.size() > 1500) m_reads.pop_front();
            }
            if (!m_armed) continue;
            for (int i = 0; i < 64; ++i) {
                if (std::abs(buf[i]) > 33) { // -60 dBFS
                    // The sample was played `latency` plus the samples after it ago.
                    const auto ago = std::chrono::microseconds(m_useServerLatency ? latency : 0) +
                                     std::chrono::microseconds((63 - i) * 1000000LL / kListenRate);
                    m_heardAt = readAt - ago;
                    m_heardFrame = first + i;
                    m_armed = false;
                    m_heard = true;
                    break;
                }
            }
        }
    }
    const bool m_useServerLatency;
    pa_simple* m_stream = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_armed{false}, m_heard{false};
    Clock::time_point m_heardAt;
    long m_frames = 0;
    std::atomic<long> m_heardFrame{0};
    std::mutex m_keptMutex;
    bool m_keeping = false;
    std::vector<std::int16_t> m_kept;
    struct Read {
        long endFrame;
        Clock::time_point at;
    };
    std::deque<Read> m_reads;
};
