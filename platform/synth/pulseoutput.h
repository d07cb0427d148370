// The built-in synth's output to a PulseAudio server (also PipeWire's
// pipewire-pulse), on the asynchronous libpulse API: the stream's buffer is
// sized by us, the synth renders straight into what the server asks for, and
// the stream is let go of while nothing sounds so that the server (and a
// real sound card) can rest. Nothing here ever blocks the caller on the server: a
// server that stops answering leaves the window responsive.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

class PulseOutput {
public:
    /// Renders `frames` stereo frames; returns whether they were silence long
    /// enough that the stream may rest. Runs on the output's own thread.
    using Render = std::function<bool(float* left, float* right, int frames)>;

    /// The stream starts with `periods` periods in the server; each time it
    /// runs dry (a gap the listener hears) it keeps one more, up to
    /// `maxPeriods`, so that it settles at what this machine can hold.
    PulseOutput(int sampleRate, int periodFrames, int periods, int maxPeriods, Render render);
    ~PulseOutput();

    /// Connects to the server and starts the stream; false with `why` when no
    /// server answers within a second or two.
    bool start(std::string& why);
    /// Any thread: sound is coming; a resting stream plays again at once.
    void wake();
    /// Whether the server has gone (quit, restarted, killed).
    bool failed() const { return m_failed; }

private:
    void stop();
    void fill(std::size_t bytes);
    void cork(bool on);
    void connectStream();
    void disconnectStream();
    static void contextState(pa_context* context, void* self);
    static void streamState(pa_stream* stream, void* self);
    static void writeRequest(pa_stream* stream, std::size_t bytes, void* self);
    static void ranDry(pa_stream* stream, void* self);
    struct pa_buffer_attr bufferAttributes() const;

    const int m_rate;
    const int m_periodFrames;
    // One period, rendered and copied out at a time: the loop's thread
    // allocates nothing.
    std::vector<float> m_left = std::vector<float>(static_cast<std::size_t>(m_periodFrames));
    std::vector<float> m_right = std::vector<float>(static_cast<std::size_t>(m_periodFrames));
    int m_periods; // under the loop's lock
    const int m_maxPeriods;
    Render m_render;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::atomic<bool> m_failed{false};
    bool m_resting = false; // under the loop's lock
    bool m_ready = false;
};
