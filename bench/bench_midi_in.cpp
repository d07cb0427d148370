// Controller to sound, and key to sound, of the whole program: the null
// sink's monitor recorded here, each press the first sample above -60 dBFS
// after it, placed by the server's own account of the recording's latency
// (as bench_synth does). A press is either three bytes written to a raw MIDI
// device (a virtual raw MIDI port that a synth on the sequencer is connected
// to: Tonmira's input, or FluidSynth's), as a USB keyboard's would come, or
// a key pressed on the X server (XTest), as a user's would.
//   bench_midi_in LABEL PRESSES --rawmidi hw:0,0 [16:0] | --key KEYCODE
// Prints one Markdown row: LABEL, presses heard, median, p10, p90, max (ms),
// and with SEQUENCER-PORT (the raw MIDI device's port) when its note-ons
// reached a plain client there: the kernel's share of the way.
#include "listener.h"
#include "stats.h"

#include <alsa/asoundlib.h>
#include <pulse/simple.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;


// XTest from the X libraries themselves, loaded at run time: the machine
// has the libraries (xdotool uses them) without their headers.
class XKeys {
public:
    bool open()
    {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return false;
        auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        m_flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
        m_sync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
        m_fake = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeKeyEvent"));
        if (!openDisplay || !m_flush || !m_sync || !m_fake)
            return false;
        m_display = openDisplay(nullptr);
        return m_display != nullptr;
    }
    void key(unsigned code, bool down)
    {
        m_fake(m_display, code, down, 0);
        m_flush(m_display);
    }
    void sync() { m_sync(m_display, 0); }

private:
    void* m_display = nullptr;
    int (*m_flush)(void*) = nullptr;
    int (*m_sync)(void*, int) = nullptr;
    int (*m_fake)(void*, unsigned, int, unsigned long) = nullptr;
};

// A plain client on the sequencer connected to the controller's port: when
// each note-on reached the sequencer's clients, to tell the kernel's part of
// the way from a synth's.
class SequencerProbe {
public:
    bool start(const char* port)
    {
        snd_seq_addr_t from{};
        if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_INPUT, 0) < 0)
            return false;
        snd_seq_set_client_name(m_seq, "bench probe");
        const int me = snd_seq_create_simple_port(m_seq, "probe", SND_SEQ_PORT_CAP_WRITE, SND_SEQ_PORT_TYPE_APPLICATION);
        if (me < 0 || snd_seq_parse_address(m_seq, &from, port) < 0 || snd_seq_connect_from(m_seq, me, from.client, from.port) < 0)
            return false;
        m_thread = std::thread([this] {
            snd_seq_event_t* event = nullptr;
            while (snd_seq_event_input(m_seq, &event) >= 0 && !m_stop)
                if (event->type == SND_SEQ_EVENT_NOTEON) {
                    std::lock_guard lock(m_mutex);
                    m_arrived = Clock::now();
                    m_got = true;
                }
        });
        return true;
    }
    void arm()
    {
        std::lock_guard lock(m_mutex);
        m_got = false;
    }
    bool arrived(Clock::time_point& at)
    {
        std::lock_guard lock(m_mutex);
        at = m_arrived;
        return m_got;
    }
    ~SequencerProbe()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.detach(); // blocked in its read: the process ends under it
    }

private:
    snd_seq_t* m_seq = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    Clock::time_point m_arrived;
    bool m_got = false;
};

} // namespace

int main(int argc, char** argv)
{
    if ((argc != 5 && argc != 6) || (std::strcmp(argv[3], "--rawmidi") != 0 && std::strcmp(argv[3], "--key") != 0)) {
        std::fprintf(stderr, "usage: bench_midi_in LABEL PRESSES --rawmidi DEVICE [SEQUENCER-PORT] | --key KEYCODE\n");
        return 2;
    }
    const std::string label = argv[1];
    const int presses = std::atoi(argv[2]);
    const bool raw = std::strcmp(argv[3], "--rawmidi") == 0;
    snd_rawmidi_t* out = nullptr;
    XKeys keys;
    unsigned keycode = 0;
    if (raw && snd_rawmidi_open(nullptr, &out, argv[4], 0) < 0) {
        std::fprintf(stderr, "bench_midi_in: %s cannot be opened\n", argv[4]);
        return 1;
    }
    if (!raw) {
        keycode = unsigned(std::atoi(argv[4]));
        if (!keys.open()) {
            std::fprintf(stderr, "bench_midi_in: no X display, or no XTest\n");
            return 1;
        }
    }
    SequencerProbe probe;
    const bool probing = raw && argc == 6 && probe.start(argv[5]);
    std::vector<double> atSequencer;
    Listener listener;
    const char* sink = std::getenv("TONMIRA_TEST_SINK");
    const std::string monitor = std::string(sink ? sink : "tonmira_null") + ".monitor";
    if (!listener.start(monitor.c_str())) {
        std::fprintf(stderr, "bench_midi_in: cannot record %s\n", monitor.c_str());
        return 1;
    }
    const auto press = [&](bool down) {
        if (raw) {
            // Key Q's note (C3), so that both ways sound the same sample.
            const unsigned char note[3] = {static_cast<unsigned char>(down ? 0x90 : 0x80), 48,
                                           static_cast<unsigned char>(down ? 127 : 0)};
            snd_rawmidi_write(out, note, sizeof note);
            snd_rawmidi_drain(out);
        } else {
            keys.key(keycode, down);
        }
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the recording under way
    std::mt19937 random(39);
    std::vector<double> ms;
    for (int i = 0; i < presses; ++i) {
        listener.arm();
        probe.arm();
        const Clock::time_point at = Clock::now();
        press(true);
        Clock::time_point heard;
        if (listener.waitHeard(heard, std::chrono::milliseconds(1000)))
            ms.push_back(std::chrono::duration<double, std::milli>(heard - at).count());
        if (Clock::time_point arrived; probing && probe.arrived(arrived))
            atSequencer.push_back(std::chrono::duration<double, std::milli>(arrived - at).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        press(false);
        // Long enough for the note's release to die away; at a random phase
        // of the output's period.
        std::this_thread::sleep_for(std::chrono::milliseconds(900 + random() % 50));
    }
    if (out)
        snd_rawmidi_close(out);
    std::printf("| %s | %zu of %d | %.1f | %.1f | %.1f | %.1f |", label.c_str(), ms.size(), presses, median(ms),
                percentile(ms, 10), percentile(ms, 90), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
    if (probing)
        std::printf(" %.2f (p90 %.2f) |\n", median(atSequencer), percentile(atSequencer, 90));
    else
        std::printf(" |\n");
    return 0;
}
