// The built-in synthesizer against a real PulseAudio server: from a note-on
// leaving the MIDI-out layer to its first audible sample at the null sink's
// monitor, with the recording stream's own latency taken off; the time of
// "Stop All Notes" through it; and the SoundFont load. Run it inside
// tests/harness/session.sh, which provides the server and the null sink.
#include "listener.h"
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
using Clock = std::chrono::steady_clock;
constexpr int kRate = kListenRate;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
std::int64_t ns(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
} // namespace

struct HeldRow {
    std::string what;
    int tries = 0, withGaps = 0;
    long gaps = 0, longest = 0;
    void add(const Gaps& g)
    {
        ++tries;
        withGaps += g.count ? 1 : 0;
        gaps += g.count;
        longest = std::max(longest, g.longest);
    }
};

void printHeld(const std::vector<HeldRow>& rows, double seconds)
{
    std::printf("| held %.0f s notes | notes | with a gap of silence | gaps | longest |\n|---|---|---|---|---|\n",
                seconds);
    for (const HeldRow& r : rows)
        std::printf("| %s | %d | %d | %ld | %ld samples |\n", r.what.c_str(), r.tries, r.withGaps, r.gaps, r.longest);
    std::printf("\n");
}

constexpr double kHeldSeconds = 2.0;

// Notes held on sustained instruments (they keep their level): with
// `changes`, each note comes right after a change to an instrument not used
// yet, whose samples are read meanwhile.
HeldRow heldNotes(HMIDIOUT port, Listener& listener, int tries, bool changes)
{
    static const DWORD sustained[] = {16, 17, 18, 19, 20, 21, 48, 49, 50, 51, 52, 53, 54, 80, 81, 82, 87, 89, 90, 91, 94, 95};
    HeldRow row{changes ? "Tonmira, an instrument change before each" : "Tonmira, Church Organ"};
    midiOutShortMsg(port, 0x13C0); // Church Organ
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < tries; ++i) {
        listener.keep(true);
        if (changes)
            midiOutShortMsg(port, 0xC0 | (sustained[std::size_t(i) % std::size(sustained)] << 8));
        midiOutShortMsg(port, 0x643C90);
        std::this_thread::sleep_for(std::chrono::duration<double>(kHeldSeconds));
        midiOutShortMsg(port, 0x403C80);
        row.add(gapsIn(listener.kept(), kRate));
        listener.keep(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    midiOutShortMsg(port, 0x00C0); // the piano again
    return row;
}

// The reference: PulseAudio's own pacat playing a sine with a buffer of
// `ms`, to the same sink, held as long as a note.
HeldRow pacatReference(Listener& listener, int tries, int ms)
{
    HeldRow row{"pacat, a sine, " + std::to_string(ms) + " ms buffer"};
    const std::string file = "/tmp/tonmira-bench-sine.raw";
    {
        std::vector<std::int16_t> sine(std::size_t(kHeldSeconds * kRate) * 2);
        for (std::size_t k = 0; k < sine.size() / 2; ++k)
            sine[2 * k] = sine[2 * k + 1] = std::int16_t(8000 * std::sin(2 * M_PI * 261.63 * double(k) / kRate));
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) return row;
        std::fwrite(sine.data(), sizeof(std::int16_t), sine.size(), f);
        std::fclose(f);
    }
    const std::string command = "pacat --raw --format=s16le --rate=48000 --channels=2 --latency-msec=" +
                                std::to_string(ms) + " " + file + " 2>/dev/null";
    for (int i = 0; i < tries; ++i) {
        listener.keep(true);
        if (std::system(command.c_str()) != 0) {
            listener.keep(false);
            return row;
        }
        std::vector<std::int16_t> s = listener.kept();
        listener.keep(false);
        // The end of the sine, not a gap: the sound ends where the last
        // loud sample is.
        while (!s.empty() && std::abs(s.back()) <= 33) s.pop_back();
        row.add(gapsIn(s, kRate));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    std::remove(file.c_str());
    return row;
}

// Holding an arrow key in the instrument list: 30 instrument changes a second
// for 10 s, each followed by a short note, the notes before still dying away,
// over an organ held on another channel. The audio thread's longest block,
// and the gaps in the organ, beside the same notes on one instrument and
// pacat's sine.
struct SweepRow {
    std::string what;
    double longestMs = 0;
    int frames = 0;
    Gaps gaps;
};
SweepRow instrumentSweep(Listener& listener, bool changes)
{
    SweepRow row;
    row.what = changes ? "Tonmira, 30 instrument changes a second" : "Tonmira, the same notes, no change";
    BuiltinSynthDevice synth;
    std::string detail;
    if (synth.open(detail) != 0)
        return row;
    auto send = [&synth](std::uint8_t a, std::uint8_t b, std::uint8_t c = 0) {
        synth.send(MidiMessage{{a, b, c}, std::uint8_t((a & 0xF0) == 0xC0 ? 2 : 3)});
    };
    send(0xC1, 19); // Church Organ, held throughout
    send(0x91, 60, 90);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    synth.takeLongestRender();
    listener.keep(true);
    int program = 1;
    for (int i = 0; i < 300; ++i) {
        if (changes) {
            program = program % 127 + 1;
            send(0xC0, std::uint8_t(program));
        }
        const std::uint8_t note = std::uint8_t(67 + i % 12);
        send(0x90, note, 100);
        std::this_thread::sleep_for(std::chrono::microseconds(33333));
        send(0x80, note, 64);
    }
    send(0x81, 60, 64);
    std::vector<std::int16_t> s = listener.kept();
    listener.keep(false);
    row.longestMs = std::chrono::duration<double, std::milli>(synth.takeLongestRender(&row.frames)).count();
    row.gaps = gapsIn(s, kRate);
    synth.close();
    return row;
}

// The buffer the server keeps for the program's stream, by pactl (PulseAudio
// only: its "Buffer Latency"), in ms; -1 when not found.
double streamBufferMs()
{
    FILE* p = popen("pactl list sink-inputs 2>/dev/null", "r");
    if (!p) return -1;
    char line[512];
    double found = -1;
    double buffer = -1;
    while (std::fgets(line, sizeof line, p)) {
        if (std::strncmp(line, "Sink Input #", 12) == 0) buffer = -1;
        if (std::strstr(line, "Buffer Latency:")) buffer = std::atof(std::strchr(line, ':') + 1) / 1000.0;
        if (buffer >= 0 && std::strstr(line, "media.name = \"Built-in synthesizer\"")) found = buffer;
    }
    pclose(p);
    return found;
}

// The latency the program's PipeWire node asks for now ("128/48000"), by
// pw-dump; empty when not found (PulseAudio, or no pw-dump).
std::string nodeLatency()
{
    FILE* p = popen("pw-dump 2>/dev/null | python3 -c 'import json, sys\n"
                    "print(\" \".join(o[\"info\"][\"props\"].get(\"node.latency\", \"\") for o in json.load(sys.stdin)"
                    " if o.get(\"type\") == \"PipeWire:Interface:Node\""
                    " and o.get(\"info\", {}).get(\"props\", {}).get(\"node.name\") == \"tonmira\"))' 2>/dev/null",
                    "r");
    if (!p) return {};
    char line[128] = {};
    std::string found = std::fgets(line, sizeof line, p) ? line : "";
    pclose(p);
    while (!found.empty() && (found.back() == '\n' || found.back() == ' ')) found.pop_back();
    return found;
}

// The audio server misbehaves while the caller goes on sending, as a window
// does when keys are pressed and "Stop All Notes" is clicked: how long each
// send and each Stop All takes. The server is stopped, killed, and replaced
// by a socket that takes connections and never answers.
int faults(HMIDIOUT port)
{
    const char* audio = std::getenv("TONMIRA_AUDIO");
    const char* session = std::getenv("TONMIRA_SESSION_DIR");
    const char* pulsePid = std::getenv("TONMIRA_PULSE_PID");
    if (!audio || !session || !pulsePid) {
        std::fprintf(stderr, "run inside tests/system/lib/session.sh\n");
        return 2;
    }
    const bool pipewire = std::strcmp(audio, "pipewire") == 0;
    std::string pid = pulsePid;
    if (pipewire) {
        FILE* f = std::fopen((std::string(session) + "/pipewire.pid").c_str(), "r");
        char buf[32] = {};
        if (f && std::fgets(buf, sizeof buf, f)) pid = std::to_string(std::atol(buf));
        if (f) std::fclose(f);
    }
    const std::string socket = pipewire ? std::string(std::getenv("XDG_RUNTIME_DIR")) + "/pipewire-0"
                                        : std::string(std::getenv("PULSE_RUNTIME_PATH")) + "/native";
    struct Row {
        const char* what;
        std::vector<double> sends, stopAll;
    };
    auto play = [&](const char* what, double seconds) {
        Row row{what, {}, {}};
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        for (int i = 0; Clock::now() < until; ++i) {
            auto t0 = Clock::now();
            midiOutShortMsg(port, 0x7F3C90 + ((i % 25) << 8));
            midiOutShortMsg(port, 0x403C80 + ((i % 25) << 8));
            row.sends.push_back(ms(Clock::now() - t0));
            if (i % 10 == 0) {
                t0 = Clock::now();
                for (DWORD note = 0; note <= 96; ++note) midiOutShortMsg(port, 0x7F0080 | (note << 8));
                row.stopAll.push_back(ms(Clock::now() - t0));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return row;
    };
    std::vector<Row> rows;
    rows.push_back(play("server running", 3));
    std::system(("kill -STOP " + pid).c_str());
    rows.push_back(play("server stopped (SIGSTOP)", 5));
    std::system(("kill -CONT " + pid).c_str());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::system(("kill -9 " + pid).c_str());
    rows.push_back(play("server killed", 5));
    const std::string silent = "rm -f " + socket + "; python3 -c 'import socket, sys\n"
                               "s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(64); t = []\n"
                               "while True: t.append(s.accept()[0])' " + socket + " & echo $! > /tmp/tonmira-bench-silent";
    std::system(silent.c_str());
    rows.push_back(play("a server that takes connections and never answers", 8));
    std::system("kill $(cat /tmp/tonmira-bench-silent); rm -f /tmp/tonmira-bench-silent");
    std::printf("| while the audio server (%s) | sends | note-on and off: median | max | Stop All Notes: median | max |\n"
                "|---|---|---|---|---|---|\n",
                pipewire ? "PipeWire" : "PulseAudio");
    for (const Row& r : rows)
        std::printf("| %s | %zu | %.3f ms | %.3f ms | %.3f ms | %.3f ms |\n", r.what, r.sends.size(), median(r.sends),
                    percentile(r.sends, 100), median(r.stopAll), percentile(r.stopAll, 100));
    midiOutClose(port);
    return 0;
}
int main(int argc, char** argv)
{
    // pipewire-pulse reports a recording latency that swings from 0 to 8 ms
    // between runs: there the time a sample was read is taken as is.
    bool useServerLatency = true;
    int gapTries = 0;
    bool resting = true; // the presses after 35 s without sound
    bool faultsOnly = false;
    bool sweepOnly = false;
    midiOutSetDevices(systemMidiDevices); // as the program does
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-server-latency") == 0) useServerLatency = false;
        else if (std::strcmp(argv[i], "--gaps") == 0 && i + 1 < argc) gapTries = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--no-resting") == 0) resting = false;
        else if (std::strcmp(argv[i], "--faults") == 0) faultsOnly = true;
        else if (std::strcmp(argv[i], "--instrument-sweep") == 0) sweepOnly = true;
        else if (std::strcmp(argv[i], "--buffer") == 0 && i + 1 < argc) midiOutSetSynthBuffer(UINT(std::atoi(argv[++i])));
    }
    const char* sink = std::getenv("TONMIRA_TEST_SINK");
    if (!sink) {
        std::fprintf(stderr, "run inside tests/system/lib/session.sh\n");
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
    if (faultsOnly)
        return faults(port);

    Listener listener(useServerLatency);
    if (!listener.start((std::string(sink) + ".monitor").c_str())) {
        std::fprintf(stderr, "cannot record the monitor\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (sweepOnly) {
        midiOutClose(port); // the sweep plays on a synth of its own
        std::vector<SweepRow> rows;
        for (int run = 0; run < 3; ++run)
            for (bool changes : {false, true})
                rows.push_back(instrumentSweep(listener, changes));
        const HeldRow pacat = pacatReference(listener, 5, 10);
        std::printf("| 10 s: a note every 33 ms over a held organ | audio thread's longest block | gaps in the sound | "
                    "longest gap |\n|---|---|---|---|\n");
        for (const SweepRow& r : rows)
            std::printf("| %s | %.2f ms (%d frames) | %ld | %ld samples |\n", r.what.c_str(), r.longestMs, r.frames,
                        r.gaps.count, r.gaps.longest);
        std::printf("| pacat, a sine, 10 ms buffer (5 × 2 s) | – | %ld | %ld samples |\n\n", pacat.gaps, pacat.longest);
        return 0;
    }
    // Held notes first: an output that adapts its buffer to the machine
    // has settled by the time the presses are timed; beside them, the
    // reference of pacat in the same run.
    std::vector<HeldRow> held;
    double bufferAfterHeld = -1;
    std::string latencyAfterHeld;
    if (gapTries > 0) {
        held.push_back(heldNotes(port, listener, gapTries, false));
        held.push_back(heldNotes(port, listener, gapTries, true));
        bufferAfterHeld = streamBufferMs();
        latencyAfterHeld = nodeLatency();
        for (int ms : {5, 10, 20})
            held.push_back(pacatReference(listener, gapTries, ms));
    }

    // Each press after `pause` of silence (the synth at rest), or, awake,
    // presses 300 ms apart as someone plays, the last note still fading. The
    // monitor is recorded only while nothing sounds before the press: awake,
    // a quiet note (velocity 1, below the threshold) keeps the synth busy
    // instead of a loud one.
    // Besides the time by each read, each press's sound is placed by the
    // monitor's own sample clock (see heardByMonitorClock): that figure is
    // offset by a constant, so only its spread is shown.
    // Where the output's graph tells when each block is heard (PipeWire),
    // the synth knows when each note-on reaches the device: that figure is
    // shown beside the monitor's.
    struct Presses {
        std::vector<double> ms, byMonitorClock, atDevice;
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
                std::int64_t stampNs = 0, heardNs = 0;
                if (midiOutSynthLastNoteOnHeard(stampNs, heardNs) && stampNs >= ns(t0) && heardNs >= stampNs)
                    out.atDevice.push_back(double(heardNs - ns(t0)) / 1e6);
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
    const Presses first = gapTries > 0 ? keyToSound(15, std::chrono::milliseconds(3000), false) : Presses{};
    // The stream gives back what it grew by after a stretch without running
    // dry; the synth kept awake meanwhile (a stream that rests keeps its
    // size until it plays again), looked at every 5 s for two minutes.
    double recoveredAfter = -1, bufferNow = streamBufferMs();
    if (gapTries > 0 && bufferNow >= 0) {
        const auto t0 = Clock::now();
        while (Clock::now() - t0 < std::chrono::minutes(2)) {
            for (int k = 0; k < 50; ++k) {
                midiOutShortMsg(port, 0x013090);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                midiOutShortMsg(port, 0x013080);
            }
            bufferNow = streamBufferMs();
            if (bufferNow >= 0 && bufferNow <= BuiltinSynthDevice::bufferLatencyMs() + 0.5) {
                recoveredAfter = std::chrono::duration<double>(Clock::now() - t0).count();
                break;
            }
        }
    }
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
    const std::string latencyAtEnd = gapTries > 0 ? nodeLatency() : std::string();
    midiOutClose(port);

    std::printf("| key to sound | presses | median | p10 | p90 | max | p90 − p10 by the monitor's clock "
                "| at the device, by the graph's clock: median (p10–p90) |\n"
                "|---|---|---|---|---|---|---|---|\n");
    auto row = [](const char* what, const Presses& p) {
        const std::vector<double>& v = p.ms;
        char device[64] = "–";
        if (!p.atDevice.empty())
            std::snprintf(device, sizeof device, "%.2f ms (%.2f–%.2f), %zu", median(p.atDevice),
                          percentile(p.atDevice, 10), percentile(p.atDevice, 90), p.atDevice.size());
        std::printf("| %s | %zu | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f ms | %s |\n", what, v.size(), median(v),
                    percentile(v, 10), percentile(v, 90), percentile(v, 100),
                    percentile(p.byMonitorClock, 90) - percentile(p.byMonitorClock, 10), device);
    };
    if (gapTries > 0) row("asleep, right after the held notes and instrument changes", first);
    row("3 s after the last sound (synth asleep)", idle);
    row("while a note sounds (synth awake)", awake);
    if (resting) row("after 35 s without sound (stream resting)", longIdle);
    if (!held.empty()) {
        std::printf("\n");
        printHeld(held, kHeldSeconds);
        const char* audio = std::getenv("TONMIRA_AUDIO");
        if (!latencyAfterHeld.empty())
            std::printf("The latency the program's PipeWire node asks for after the held notes: %s; at the end: %s.\n",
                        latencyAfterHeld.c_str(), latencyAtEnd.c_str());
        if (bufferAfterHeld >= 0 && !(audio && std::strcmp(audio, "pipewire") == 0))
            std::printf("The stream's buffer in the server (PulseAudio's \"Buffer Latency\") after the held notes: %.1f ms; "
                        "back at %.1f ms %s.\n",
                        bufferAfterHeld, bufferNow,
                        recoveredAfter >= 0 ? ("after " + std::to_string(int(recoveredAfter)) + " s more").c_str()
                                            : "not within two minutes");
    }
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
