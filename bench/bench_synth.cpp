// The built-in synthesizer against a real PulseAudio server: from a note-on
// leaving the MIDI-out layer to its first audible sample at the null sink's
// monitor, with the recording stream's own latency taken off; the time of
// "Stop All Notes" through it; and the SoundFont load. Run it inside
// tests/system/session.sh, which provides the server and the null sink.
#include "stats.h"

#include <synth/builtinsynth.h>
#include <mmsystem/mmsystem.h>

#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
bool g_useServerLatency = true;
using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;

// Reads the monitor continuously and notes when the first audible sample
// after arm() was played, by the server's own account of its latency.
class Listener {
public:
    bool start(const char* monitor)
    {
        pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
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
                zero = std::min(zero, r.at - std::chrono::microseconds(r.endFrame * 1000000LL / kRate));
        return zero + std::chrono::microseconds(frame * 1000000LL / kRate);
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
                    const auto ago = std::chrono::microseconds(g_useServerLatency ? latency : 0) +
                                     std::chrono::microseconds((63 - i) * 1000000LL / kRate);
                    m_heardAt = readAt - ago;
                    m_heardFrame = first + i;
                    m_armed = false;
                    m_heard = true;
                    break;
                }
            }
        }
    }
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

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
} // namespace

// Notes held 5 s on an organ (it keeps its level): any stretch of digital
// silence inside one is a gap the listener hears as a click.
void heldNotes(HMIDIOUT port, Listener& listener, int tries)
{
    midiOutShortMsg(port, 0x13C0); // Church Organ
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int withGaps = 0;
    long longest = 0, gaps = 0;
    std::string which;
    for (int i = 0; i < tries; ++i) {
        listener.keep(true);
        midiOutShortMsg(port, 0x643C90);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        midiOutShortMsg(port, 0x403C80);
        const std::vector<std::int16_t> s = listener.kept();
        listener.keep(false);
        std::size_t start = 0;
        while (start < s.size() && std::abs(s[start]) <= 33) ++start;
        // From 20 ms after the onset to 50 ms before the note-off: runs of
        // samples at or next to zero longer than a waveform's crossing.
        const std::size_t end = s.size() > std::size_t(kRate / 20) ? s.size() - kRate / 20 : 0;
        long run = 0, here = 0, mostHere = 0;
        for (std::size_t k = start + kRate / 50; k < end; ++k) {
            if (std::abs(s[k]) <= 2) {
                ++run;
            } else {
                if (run >= 16) { ++here; mostHere = std::max(mostHere, run); }
                run = 0;
            }
        }
        if (here) {
            ++withGaps;
            which += (which.empty() ? "" : ", ") + std::to_string(i + 1);
        }
        gaps += here;
        longest = std::max(longest, mostHere);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    std::printf("| held 5 s organ notes | notes | with a gap of silence | which | gaps | longest |\n"
                "|---|---|---|---|---|---|\n");
    std::printf("| | %d | %d | %s | %ld | %ld samples |\n\n", tries, withGaps, which.empty() ? "–" : which.c_str(),
                gaps, longest);
    midiOutShortMsg(port, 0x00C0); // the piano again
}
int main(int argc, char** argv)
{
    // pipewire-pulse reports a recording latency that swings from 0 to 8 ms
    // between runs: there the time a sample was read is taken as is.
    int gapTries = 0;
    bool resting = true; // the presses after 35 s without sound
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-server-latency") == 0) g_useServerLatency = false;
        else if (std::strcmp(argv[i], "--gaps") == 0 && i + 1 < argc) gapTries = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--no-resting") == 0) resting = false;
    }
    const char* sink = std::getenv("TONMIRA_TEST_SINK");
    if (!sink) {
        std::fprintf(stderr, "run inside tests/system/session.sh\n");
        return 2;
    }

    std::vector<double> loads;
    for (int i = 0; i < 5; ++i) {
        BuiltinSynthDevice::Options offline;
        offline.audioDrivers = {};
        BuiltinSynthDevice synth(offline);
        std::string detail;
        const auto t0 = Clock::now();
        synth.open(detail);
        loads.push_back(ms(Clock::now() - t0));
    }

    HMIDIOUT port = nullptr;
    const auto openStart = Clock::now();
    if (midiOutOpen(&port, midiOutGetNumDevs() - 1, 0, 0, CALLBACK_NULL) != 0) {
        std::fprintf(stderr, "the built-in synthesizer did not open\n");
        return 1;
    }
    const double openMs = ms(Clock::now() - openStart);

    Listener listener;
    if (!listener.start((std::string(sink) + ".monitor").c_str())) {
        std::fprintf(stderr, "cannot record the monitor\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Held notes first: an output that adapts its buffer to the machine
    // has settled by the time the presses are timed.
    if (gapTries > 0)
        heldNotes(port, listener, gapTries);

    // Each press after `pause` of silence (the synth at rest), or, awake,
    // presses 300 ms apart as someone plays, the last note still fading. The
    // monitor is recorded only while nothing sounds before the press: awake,
    // a quiet note (velocity 1, below the threshold) keeps the synth busy
    // instead of a loud one.
    // Besides the time by each read, each press's sound is placed by the
    // monitor's own sample clock (see heardByMonitorClock): that figure is
    // offset by a constant, so only its spread is shown.
    struct Presses {
        std::vector<double> ms, byMonitorClock;
    };
    auto keyToSound = [&](int presses, std::chrono::milliseconds pause, bool awake) {
        Presses out;
        for (int i = 0; i < presses; ++i) {
            if (awake) {
                midiOutShortMsg(port, 0x013090); // note 48, velocity 1: inaudible, but sounding
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            } else {
                std::this_thread::sleep_for(pause);
            }
            listener.arm();
            const auto t0 = Clock::now();
            midiOutShortMsg(port, 0x7F3C90);
            Clock::time_point heard;
            if (listener.waitHeard(heard, std::chrono::milliseconds(1000))) {
                out.ms.push_back(ms(heard - t0));
                std::this_thread::sleep_for(std::chrono::milliseconds(200)); // reads after it
                out.byMonitorClock.push_back(ms(listener.heardByMonitorClock() - t0));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            midiOutShortMsg(port, 0x7F3C80);
            midiOutShortMsg(port, 0x7F3080);
            if (awake) {
                // Keep the synth sounding, quietly, while the note fades
                // below the threshold before the next press.
                for (int k = 0; k < 15; ++k) {
                    midiOutShortMsg(port, 0x013090);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    midiOutShortMsg(port, 0x013080);
                }
            }
        }
        return out;
    };
    const Presses idle = keyToSound(15, std::chrono::milliseconds(3000), false);
    const Presses awake = keyToSound(15, {}, true);
    const Presses longIdle = resting ? keyToSound(3, std::chrono::milliseconds(35000), false) : Presses{};

    // A program change loads that instrument's samples, on the caller's thread.
    std::vector<double> programChanges;
    for (DWORD program : {19u, 40u, 48u, 56u, 73u, 0u}) {
        const auto t0 = Clock::now();
        midiOutShortMsg(port, 0xC0 | (program << 8));
        programChanges.push_back(ms(Clock::now() - t0));
    }

    // As fast as anyone clicks and faster (every 5 ms): back to back, a
    // thousand of them would only measure a schedule kept full.
    std::vector<double> stopAll;
    for (int i = 0; i < 1000; ++i) {
        const auto t0 = Clock::now();
        for (DWORD note = 0; note <= 96; ++note)
            midiOutShortMsg(port, note == 0 ? 0x7F0080 : (note | 0x7F00));
        stopAll.push_back(microseconds(Clock::now() - t0));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    midiOutClose(port);

    std::printf("| key to sound | presses | median | p10 | p90 | max | p90 − p10 by the monitor's clock |\n"
                "|---|---|---|---|---|---|---|\n");
    auto row = [](const char* what, const Presses& p) {
        const std::vector<double>& v = p.ms;
        std::printf("| %s | %zu | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f ms |\n", what, v.size(), median(v),
                    percentile(v, 10), percentile(v, 90), percentile(v, 100),
                    percentile(p.byMonitorClock, 90) - percentile(p.byMonitorClock, 10));
    };
    row("3 s after the last sound (synth asleep)", idle);
    row("while a note sounds (synth awake)", awake);
    if (resting) row("after 35 s without sound (stream resting)", longIdle);
    std::printf("\n| built-in synthesizer | runs | median | spread |\n|---|---|---|---|\n");
    std::printf("| configured buffer (%d × %d frames at %d Hz) | – | %.1f ms | – |\n",
                BuiltinSynthDevice::kPeriods, BuiltinSynthDevice::kPeriodSize,
                BuiltinSynthDevice::kSampleRate, BuiltinSynthDevice::bufferLatencyMs());
    std::printf("| FluidSynth's default buffer (16 × 64 frames at 44100 Hz) | – | %.1f ms | – |\n",
                1000.0 * 16 * 64 / 44100);
    std::printf("| Stop All Notes, 97 note-offs | %zu | %.1f µs | p99 %.1f µs |\n", stopAll.size(),
                median(stopAll), percentile(stopAll, 99));
    std::printf("| program change, first use of an instrument | %zu | %.2f ms | %.2f–%.2f ms |\n",
                programChanges.size(), median(programChanges), percentile(programChanges, 0),
                percentile(programChanges, 100));
    std::printf("| SoundFont load (%s) | %zu | %.0f ms | %.0f–%.0f ms |\n",
                BuiltinSynthDevice::defaultSoundFontPaths().front().c_str(), loads.size(),
                median(loads), percentile(loads, 0), percentile(loads, 100));
    std::printf("| opening the synth with audio (SoundFont and PulseAudio stream) | 1 | %.0f ms | – |\n",
                openMs);
    return 0;
}
