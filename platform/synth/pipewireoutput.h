// The built-in synth's output to PipeWire, natively (pw_stream): the stream
// asks the graph for a small quantum of its own (and a larger one while the
// machine cannot hold it), the synth renders straight into each buffer
// PipeWire hands out, and the stream is made inactive while nothing sounds.
// Nothing here blocks the caller on the daemon.
#pragma once

#include "periodcount.h"
#include "synthoutput.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct pw_context;
struct pw_core;
struct pw_registry;
struct pw_thread_loop;
struct pw_stream;
struct spa_dict;

class PipeWireOutput : public SynthOutput {
public:
    /// The stream asks for `quantumFrames` at the graph's rate. Where the
    /// graph's clock shows cycles this stream missed (a gap the listener
    /// hears), it asks for one more quantum's worth at a time, up to
    /// `longestQuantum`, and for one fewer again after a while without a
    /// miss (a PeriodCount of quanta). It never forces the graph's quantum:
    /// other programs keep theirs. `render` runs on PipeWire's data thread.
    PipeWireOutput(int sampleRate, int quantumFrames, int longestQuantum, Render render, StillRestful stillRestful);
    ~PipeWireOutput() override;

    /// Connects to the PipeWire daemon and starts the stream; false with
    /// `why` when there is no daemon, it does not answer in two seconds, its
    /// graph has no sink (PipeWire is not the sound server: PulseAudio is),
    /// or nothing links the stream to one within `kLinkGrace` (no session
    /// manager): then the next output is tried.
    bool start(std::string& why) override;
    /// How long a stream may wait for the session manager to link it: the
    /// grace any stream has to run after a start (a machine under load).
    static constexpr auto kLinkGrace = EventSchedule::kWakeGrace;
    /// Any thread: sound is coming; a resting stream plays again at once.
    void wake() override;
    // It rests by being made inactive while nothing sounds; it is lost when
    // the daemon has gone, the stream failed, or it stopped asking for
    // buffers (SynthOutput).

    struct Hooks; // PipeWire's listener, kept out of this header

private:
    /// Connects to the daemon and asks for its registry, then a sync; the
    /// loop is not running yet.
    bool connectCore();
    /// Makes the stream and connects it (the loop's lock held).
    bool connectStream();
    void stop();
    /// Lets go of the registry (the loop stopped, or its lock held).
    void dropRegistry();
    /// The loop's thread: what the registry tells of the graph's objects.
    void globalAdded(std::uint32_t id, const char* type, const spa_dict* props);
    void globalRemoved(std::uint32_t id);
    void coreDone(std::uint32_t id, int seq);
    void coreError(std::uint32_t id, int res, const char* message);
    /// Whether a link leaves the stream's node (the loop's thread).
    void lookForLink();
    void process();
    void rest();
    void stateChanged(int state, const char* error);
    /// The data thread: whether this cycle comes after cycles the stream
    /// missed (by the graph's clock), and what the stream asks for next.
    void followGraph(int frames);
    /// The loop's thread: asks the graph for `frames` at `rate`.
    void askLatency(int frames, int rate);

    /// The most frames rendered into one buffer; the data thread allocates
    /// nothing, so its blocks are made ready here.
    static constexpr int kMaxBlock = 8192;

    const int m_rate;
    const int m_quantum;
    /// Quanta asked for, one to as many as make the longest (data thread).
    PeriodCount m_quanta;
    /// What the stream asked for last (frames at a rate), as the data thread
    /// last asked the loop to say it.
    int m_askedFrames = 0, m_askedRate = 0;
    /// The graph's clock at the last cycle, and the frames rendered then;
    /// none after a start or wake (the data thread; set back on the loop's).
    std::uint64_t m_lastTicks = 0;
    int m_lastFrames = 0;
    std::atomic<bool> m_clockKnown{false};
    std::vector<float> m_left = std::vector<float>(kMaxBlock);
    std::vector<float> m_right = std::vector<float>(kMaxBlock);
    Render m_render;
    StillRestful m_stillRestful;
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    /// The graph's objects, looked at while the stream starts.
    pw_registry* m_registry = nullptr;
    pw_stream* m_stream = nullptr;
    Hooks* m_hooks = nullptr;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_restAsked{false};
    /// While the stream starts (the loop's thread, read under its lock):
    /// the registry's first sync came back, a sink was seen, the links seen
    /// (their ids and output nodes), and one of them leaves our node.
    int m_syncSeq = -1;
    bool m_synced = false, m_sinkSeen = false, m_linked = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_links;
    std::string m_error;
};
