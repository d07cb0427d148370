// The built-in synthesizer against a real PulseAudio server: from a note-on
// leaving the MIDI-out layer to its first audible sample at the null sink's
// monitor, with the recording stream's own latency taken off; the time of
// "Stop All Notes" through it; and the SoundFont load. Run it inside
// tests/system/session.sh, which provides the server and the null sink.
#include "stats.h"

#include <mmsystem/builtinsynth.h>
#include <mmsystem/mmsystem.h>

#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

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
            if (!m_armed) continue;
            for (int i = 0; i < 64; ++i) {
                if (std::abs(buf[i]) > 33) { // -60 dBFS
                    // The sample was played `latency` plus the samples after it ago.
                    const auto ago = std::chrono::microseconds(g_useServerLatency ? latency : 0) +
                                     std::chrono::microseconds((63 - i) * 1000000LL / kRate);
                    m_heardAt = readAt - ago;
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
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
} // namespace

int main(int argc, char** argv)
{
    // pipewire-pulse reports a recording latency that swings from 0 to 8 ms
    // between runs: there the time a sample was read is taken as is.
    g_useServerLatency = !(argc > 1 && std::strcmp(argv[1], "--no-server-latency") == 0);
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

    // Each press after `pause` of silence (the synth at rest), or, awake,
    // presses 300 ms apart as someone plays, the last note still fading. The
    // monitor is recorded only while nothing sounds before the press: awake,
    // a quiet note (velocity 1, below the threshold) keeps the synth busy
    // instead of a loud one.
    auto keyToSound = [&](int presses, std::chrono::milliseconds pause, bool awake) {
        std::vector<double> out;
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
            if (listener.waitHeard(heard, std::chrono::milliseconds(1000)))
                out.push_back(ms(heard - t0));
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
    const std::vector<double> idle = keyToSound(15, std::chrono::milliseconds(3000), false);
    const std::vector<double> awake = keyToSound(15, {}, true);
    const std::vector<double> longIdle = keyToSound(3, std::chrono::milliseconds(35000), false);

    // A program change loads that instrument's samples, on the caller's thread.
    std::vector<double> programChanges;
    for (DWORD program : {19u, 40u, 48u, 56u, 73u, 0u}) {
        const auto t0 = Clock::now();
        midiOutShortMsg(port, 0xC0 | (program << 8));
        programChanges.push_back(ms(Clock::now() - t0));
    }

    std::vector<double> stopAll;
    for (int i = 0; i < 1000; ++i) {
        const auto t0 = Clock::now();
        for (DWORD note = 0; note <= 96; ++note)
            midiOutShortMsg(port, note == 0 ? 0x7F0080 : (note | 0x7F00));
        stopAll.push_back(microseconds(Clock::now() - t0));
    }
    midiOutClose(port);

    std::printf("| key to sound | presses | median | p10 | p90 | max |\n|---|---|---|---|---|---|\n");
    auto row = [](const char* what, const std::vector<double>& v) {
        std::printf("| %s | %zu | %.1f ms | %.1f ms | %.1f ms | %.1f ms |\n", what, v.size(), median(v),
                    percentile(v, 10), percentile(v, 90), percentile(v, 100));
    };
    row("3 s after the last sound (synth asleep)", idle);
    row("while a note sounds (synth awake)", awake);
    row("after 35 s without sound (stream resting)", longIdle);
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
