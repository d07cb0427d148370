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
struct spa_io_position;

class PipeWireOutput : public SynthOutput {
public:
    /// How many quanta the streams ask for, one to as many as make the
    /// longest: what they learned of this machine, kept (by their maker)
    /// from one stream to the one that replaces it. One stream at a time
    /// uses it, on its data thread (the next starts once the last has
    /// stopped).
    using Quanta = PeriodCount;
    /// A count of quanta for streams of `quantumFrames`, up to `longestQuantum`.
    static Quanta makeQuanta(int quantumFrames, int longestQuantum);

    /// The stream asks for `quantumFrames` at `sampleRate`, as the graph's
    /// rate has it (graphFrames). Where a cycle tells of a gap the listener
    /// heard (missedCycles), it asks for one more quantum's worth at a time,
    /// up to the most of `quanta`, and for one fewer again after a while
    /// without one (a PeriodCount). It never forces the graph's quantum:
    /// other programs keep theirs. `render` runs on PipeWire's data thread.
    /// `quanta` outlives the stream.
    PipeWireOutput(int sampleRate, int quantumFrames, Quanta& quanta, Render render, StillRestful stillRestful);
    ~PipeWireOutput() override;

    /// What one cycle of the graph tells of the stream's timing, read from
    /// the graph's clock: which driver's it is, where the clock stands and
    /// how far the cycle takes it (in the graph's ticks), and the frames
    /// the device has lost to running dry (PipeWire 1.x; 0 where not told).
    struct GraphCycle {
        std::uint32_t clock = 0;
        std::uint64_t position = 0;
        std::uint64_t duration = 0;
        std::uint64_t deviceXrun = 0;
    };
    /// What a stream keeps of its cycles: the last, and whether one, or
    /// more than one, came since it started or woke.
    struct CycleHistory {
        GraphCycle last;
        int sinceWake = 0; // 0, 1, or 2 for more
    };
    /// Whether `cycle` comes after a gap the listener heard: the graph's
    /// clock moved by more than one and a half of the last cycle since the
    /// stream's last (it missed cycles: the machine did not run it in time),
    /// or the device ran dry meanwhile. Never across a start, a wake or a
    /// change of driver (the clock moved on without the stream), nor from
    /// the first cycle after one to the next (a device that resumes is slow
    /// to begin); the clock is compared signed, so that one set back is no
    /// miss. Notes `cycle` in `history`.
    static bool missedCycles(CycleHistory& history, const GraphCycle& cycle);
    /// The frames to ask a graph running at `graphRate` for, for `frames`
    /// at `rate`: the power of two nearest the same time at the graph's
    /// rate. The graph rounds what it is asked down to a power of two:
    /// 128 frames at 48 kHz asked as 117 at 44.1 kHz would be 64.
    static int graphFrames(int frames, int rate, int graphRate);

    /// What a cycle tells of when its block is heard: the graph's clock
    /// (`nsec`, CLOCK_MONOTONIC at the cycle's start; `nextNsec`, when the
    /// next is due; `duration` of the cycle at `graphRate`) and the stream's
    /// time (`delay` to the device in ticks of `delayRate` ticks a second,
    /// and frames `queued` ahead of this block and `buffered` in the
    /// resampler).
    struct CycleTime {
        std::uint64_t nsec = 0;
        std::uint64_t nextNsec = 0;
        std::uint64_t duration = 0;
        int graphRate = 0;
        std::int64_t delay = 0;
        double delayRate = 0;
        std::uint64_t queued = 0;
        std::uint64_t buffered = 0;
    };
    /// When frame 0 of this cycle's block of frames at `streamRate` is heard
    /// (the cycle's start, the delay and the frames ahead of it), and how
    /// many of its frames play in a second of CLOCK_MONOTONIC (by the time
    /// to the next cycle, where that is told and near the cycle's length).
    /// False where the clock says nothing: `nsec` 0 (a driver that does not
    /// fill it) or not past `lastNsec`, the cycle before (a clock that
    /// stands); then the schedule times blocks by when they come.
    static bool blockHeard(const CycleTime& cycle, std::uint64_t lastNsec, int streamRate,
                           EventSchedule::GraphTime& time);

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
    /// The data thread: whether this cycle comes after a gap, and what the
    /// stream asks for next.
    void followGraph();
    /// The data thread: when this cycle's block is heard (false: not told).
    bool readHeard(EventSchedule::GraphTime& time);
    /// The loop's thread: asks the graph for `frames` at `rate`.
    void askLatency(int frames, int rate);

    /// The most frames rendered into one buffer; the data thread allocates
    /// nothing, so its blocks are made ready here.
    static constexpr int kMaxBlock = 8192;

    const int m_rate;
    const int m_quantum;
    /// Quanta asked for (the data thread's while it plays).
    Quanta& m_quanta;
    /// What the stream asked for last (frames at a rate), as the data thread
    /// last asked the loop to say it.
    int m_askedFrames = 0, m_askedRate = 0;
    /// The graph's position, as PipeWire hands it to the stream.
    std::atomic<spa_io_position*> m_position{nullptr};
    /// The cycles seen (the data thread), to be forgotten at its next cycle
    /// after a wake (set on the loop's thread).
    CycleHistory m_cycles;
    std::atomic<bool> m_forgetCycles{false};
    /// The graph clock's time at the last cycle (the data thread; 0 after a
    /// start or a wake).
    std::uint64_t m_lastNsec = 0;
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
