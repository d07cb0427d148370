// The built-in synth's output to a PulseAudio server (also PipeWire's
// pipewire-pulse), on the asynchronous libpulse API: the stream's buffer is
// sized by us, the synth renders straight into what the server asks for, a
// note after silence is written over the silence already queued, and the
// stream is let go of while nothing sounds so that the server (and a real
// sound card) can rest. Nothing here ever blocks the caller on the server: a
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

class PulseOutput : public SynthOutput {
public:
    /// The stream starts with `periods` periods in the server and keeps as
    /// many as a PeriodCount says, up to `maxPeriods`: it settles at what
    /// this machine can hold. The server asks for `requestFrames` at a time,
    /// as soon as that much has played (early requests): the sink's own
    /// latency is set to that, not pulled to its least for every stream.
    PulseOutput(int sampleRate, int periodFrames, int periods, int maxPeriods, int requestFrames, Render render,
                StillRestful stillRestful);
    ~PulseOutput() override;

    /// Connects to the server and starts the stream; false with `why` when no
    /// server answers within a second or two.
    bool start(std::string& why) override;
    /// Any thread: sound is coming; a resting stream plays again at once,
    /// and silence already queued in the server is let go of, so that the
    /// sound plays next. Never waits for the loop but to end a rest.
    void wake() override;
    // It rests by being let go of (corked) while nothing sounds; it is lost
    // when the server has gone (quit, restarted, killed) or stopped asking
    // for sound (SynthOutput).

private:
    void stop();
    void fill(std::size_t bytes);
    /// Renders `frames` into the interleaved `out`; whether the stream may rest.
    bool renderInto(float* out, int frames);
    /// On the loop's thread, at a wake: the queued silence is flushed and the
    /// server asks again for the whole buffer, which then starts with the note.
    void dropQueuedSilence();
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
    /// Frames written in a row that were silence (the loop's thread), and
    /// whether they fill all the server may hold: then what is queued is
    /// silence, and a wake may drop it.
    long m_silentRun = 0;
    std::atomic<bool> m_silenceQueued{false};
    /// A wake tells the loop through this (an eventfd), never taking its lock.
    int m_wakeFd = -1;
    pa_io_event* m_wakeEvent = nullptr;
};
