// The built-in synth's output to a PulseAudio server (also PipeWire's
// pipewire-pulse), on the asynchronous libpulse API: the stream's buffer is
// sized by us, the synth renders straight into what the server asks for, a
// stream that has played silence for a while is let run dry so that the next
// note is mixed in at once, and the stream is let go of while nothing sounds
// so that the server (and a real sound card) can rest. Nothing here ever blocks the caller on the server: a
// server that stops answering leaves the window responsive.
#pragma once

#include "synthoutput.h"
#include "periodcount.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_io_event;
struct pa_time_event;

class PulseOutput : public SynthOutput {
public:
    /// The stream starts with `periods` periods in the server and keeps as
    /// many as a PeriodCount says, up to `maxPeriods`: it settles at what
    /// this machine can hold. Half of them are the sink's latency (one
    /// period at the start), the rest the stream's queue, which the server
    /// refills `requestFrames` at a time.
    PulseOutput(int sampleRate, int periodFrames, int periods, int maxPeriods, int requestFrames, Render render,
                StillRestful stillRestful);
    ~PulseOutput() override;

    /// Connects to the server and starts the stream; false with `why` when no
    /// server answers within a second or two.
    bool start(std::string& why) override;
    /// Any thread: sound is coming; a resting stream plays again at once,
    /// and one let run dry is filled again at once. Never waits for the loop
    /// but to end a rest.
    void wake() override;
    // It rests by being let go of (corked) while nothing sounds; it is lost
    // when the server has gone (quit, restarted, killed) or, neither resting
    // nor let run dry, stopped asking for sound (SynthOutput).
    bool lost(std::chrono::steady_clock::duration limit) const override
    {
        return m_failed || (!m_resting && !m_dry && m_watch.stalled(limit));
    }
    /// Whether the server's report that the stream ran out at byte `index`
    /// is of the silence it was let run into on purpose at byte `dryAt`
    /// (-1: none yet), with at most `queued` bytes in the server then:
    /// no gap, and no reason to grow the buffer.
    static bool ownSilence(std::int64_t index, std::int64_t dryAt, std::int64_t queued);

private:
    void stop();
    void fill(std::size_t bytes);
    /// Renders `frames` into the interleaved `out`; whether the stream may rest.
    bool renderInto(float* out, int frames);
    /// On the loop's thread. After a long enough silence nothing more is
    /// written: the server plays what it has and then silence of its own
    /// (an underrun), which it takes back from the sink's buffer as soon as
    /// sound comes (a rewind), so the next note plays after only what the
    /// sink cannot take back. Sound already queued there would play first:
    /// a sound card's sink holds up to its whole buffer of it (100 ms in a
    /// virtual machine, where the sink cannot be given a shorter one).
    /// Meanwhile the synth is rendered by a timer at the device's pace and
    /// its silence left out, until it sounds or may rest.
    void runDry();
    void dryTick();
    std::uint64_t dryTickUsec() const;
    /// At a wake; fillAgain also with the first sound the timer rendered.
    void endDry();
    void fillAgain();
    void cork(bool on);
    void connectStream();
    void disconnectStream();
    static void contextState(pa_context* context, void* self);
    static void streamState(pa_stream* stream, void* self);
    static void writeRequest(pa_stream* stream, std::size_t bytes, void* self);
    static void ranDry(pa_stream* stream, void* self);
    struct pa_buffer_attr bufferAttributes() const;
    void setBufferAttributes();

    const int m_rate;
    const int m_periodFrames;
    const int m_requestFrames;
    // One period, rendered and copied out at a time: the loop's thread
    // allocates nothing.
    std::vector<float> m_left = std::vector<float>(static_cast<std::size_t>(m_periodFrames));
    std::vector<float> m_right = std::vector<float>(static_cast<std::size_t>(m_periodFrames));
    PeriodCount m_periods; // under the loop's lock
    Render m_render;
    StillRestful m_stillRestful;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    bool m_ready = false;
    /// Frames rendered in a row that were silence (the loop's thread).
    long m_silentRun = 0;
    /// The stream is let run dry (set on the loop's thread, read anywhere);
    /// whether a wake must still tell the loop.
    std::atomic<bool> m_dry{false};
    std::atomic<bool> m_wakeWanted{false};
    /// Bytes written to this stream, and the count at which it was let run
    /// dry: the server's report of that underrun names it.
    std::int64_t m_written = 0;
    std::int64_t m_dryAt = -1;
    std::int64_t m_queuedAtDry = 0; // the most the server held for it then
    /// While dry: the timer, when it began and the frames rendered since, and
    /// a period's interleaved frames rendered (written when they sound).
    pa_time_event* m_dryTimer = nullptr;
    std::chrono::steady_clock::time_point m_drySince{};
    long m_dryFrames = 0;
    std::vector<float> m_dryBlock = std::vector<float>(2 * static_cast<std::size_t>(m_periodFrames));
    /// A wake tells the loop through this (an eventfd), never taking its lock.
    int m_wakeFd = -1;
    pa_io_event* m_wakeEvent = nullptr;
};
