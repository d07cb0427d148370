#include "pipewireoutput.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

struct PipeWireOutput::Hooks {
    spa_hook listener{};
    pw_stream_events events{};
};

PipeWireOutput::PipeWireOutput(int sampleRate, int quantumFrames, int longestQuantum, Render render,
                               StillRestful stillRestful)
    : m_rate(sampleRate), m_quantum(quantumFrames), m_quanta(1, std::max(1, longestQuantum / quantumFrames)),
      m_askedFrames(quantumFrames), m_askedRate(sampleRate), m_render(std::move(render)),
      m_stillRestful(std::move(stillRestful))
{
}

PipeWireOutput::~PipeWireOutput()
{
    stop();
}

namespace {

// Whether a PipeWire server may be listening: its socket is there, or the
// user named another. Where none runs, this says so before the client
// library spends milliseconds on its configuration and modules to find out.
bool serverMayListen()
{
    if (const char* remote = std::getenv("PIPEWIRE_REMOTE"); remote && *remote)
        return true;
    const char* dir = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!dir || !*dir)
        dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir)
        return true; // the library knows other places
    struct stat st {};
    return ::stat((std::string(dir) + "/pipewire-0").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

} // namespace

bool PipeWireOutput::connect()
{
    // Our stream, asking the graph for a small quantum of its own, so that a
    // note waits one short buffer. Only asked: node.force-quantum or
    // node.lock-quantum would impose it on every other program.
    pw_properties* props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Music",
        PW_KEY_APP_NAME, "Tonmira", PW_KEY_APP_ICON_NAME, "tonmira", PW_KEY_NODE_NAME, "tonmira",
        PW_KEY_NODE_DESCRIPTION, "Built-in synthesizer", nullptr);
    pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%d", m_quantum, m_rate);

    pw_thread_loop_lock(m_loop);
    m_stream = pw_stream_new_simple(pw_thread_loop_get_loop(m_loop), "Built-in synthesizer", props,
                                    &m_hooks->events, this);
    bool ok = m_stream != nullptr;
    if (ok) {
        uint8_t buffer[512];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = static_cast<uint32_t>(m_rate);
        info.channels = 2;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS
                                                        | PW_STREAM_FLAG_RT_PROCESS);
        ok = pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) == 0;
    }
    pw_thread_loop_unlock(m_loop);
    return ok;
}

bool PipeWireOutput::start(std::string& why)
{
    if (!serverMayListen()) {
        why = "no PipeWire server";
        return false;
    }
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });

    m_loop = pw_thread_loop_new("tonmira-pipewire", nullptr);
    if (!m_loop) {
        why = "no memory";
        return false;
    }
    m_hooks = new Hooks;
    m_hooks->events.version = PW_VERSION_STREAM_EVENTS;
    m_hooks->events.state_changed = [](void* self, pw_stream_state, pw_stream_state state, const char* error) {
        static_cast<PipeWireOutput*>(self)->stateChanged(state, error);
    };
    m_hooks->events.process = [](void* self) { static_cast<PipeWireOutput*>(self)->process(); };

    bool ok = connect();
    if (!ok || pw_thread_loop_start(m_loop) != 0) {
        why = "no PipeWire daemon";
        stop();
        return false;
    }

    m_watch.woken();
    // Until the stream is set up, or fails; a daemon that does not answer
    // gives up after two seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!m_started && !m_failed && std::chrono::steady_clock::now() < deadline) {
        struct timespec pause {0, 2'000'000};
        nanosleep(&pause, nullptr);
    }
    ok = m_started && !m_failed;
    if (!ok) {
        pw_thread_loop_lock(m_loop);
        why = m_error.empty() ? "the PipeWire daemon did not answer" : m_error;
        pw_thread_loop_unlock(m_loop);
        stop();
    }
    return ok;
}

void PipeWireOutput::stop()
{
    if (m_loop)
        pw_thread_loop_stop(m_loop);
    if (m_stream) {
        pw_stream_destroy(m_stream);
        m_stream = nullptr;
    }
    if (m_loop) {
        pw_thread_loop_destroy(m_loop);
        m_loop = nullptr;
    }
    delete m_hooks;
    m_hooks = nullptr;
}

void PipeWireOutput::stateChanged(int state, const char* error)
{
    // On the loop's thread.
    switch (static_cast<pw_stream_state>(state)) {
    case PW_STREAM_STATE_PAUSED:
    case PW_STREAM_STATE_STREAMING:
        m_started = true;
        break;
    case PW_STREAM_STATE_ERROR:
        m_error = error ? error : "the stream failed";
        m_failed = true;
        break;
    case PW_STREAM_STATE_UNCONNECTED:
        if (m_started)
            m_failed = true; // the daemon went away
        break;
    default:
        break;
    }
}

void PipeWireOutput::followGraph(int frames)
{
    // On the data thread. The graph's clock moves by a whole cycle each
    // cycle; moved by more since this stream's last, it missed cycles: the
    // machine did not run it in time, and the listener heard a gap.
    pw_time time{};
    if (pw_stream_get_time_n(m_stream, &time, sizeof time) < 0 || time.rate.num == 0 || time.rate.denom == 0)
        return;
    const int graphRate = static_cast<int>(time.rate.denom / time.rate.num);
    const auto now = std::chrono::steady_clock::now();
    bool changed = false;
    if (m_clockKnown.exchange(true) && m_lastFrames > 0) {
        const std::uint64_t cycle = std::uint64_t(m_lastFrames) * std::uint64_t(graphRate) / std::uint64_t(m_rate);
        if (time.ticks - m_lastTicks > cycle + cycle / 2)
            changed = m_quanta.ranDry(now);
    }
    changed = m_quanta.filling(now) || changed;
    m_lastTicks = time.ticks;
    m_lastFrames = frames;
    // Frames at the graph's own rate (ours may be resampled to it).
    const int wanted = m_quantum * m_quanta.periods() * graphRate / m_rate;
    if (changed || graphRate != m_askedRate || wanted != m_askedFrames) {
        m_askedFrames = wanted;
        m_askedRate = graphRate;
        const int ask[2] = {wanted, graphRate};
        pw_loop_invoke(pw_thread_loop_get_loop(m_loop),
                       [](spa_loop*, bool, uint32_t, const void* data, size_t, void* self) {
                           const int* ask = static_cast<const int*>(data);
                           static_cast<PipeWireOutput*>(self)->askLatency(ask[0], ask[1]);
                           return 0;
                       },
                       0, ask, sizeof ask, false, this);
    }
}

void PipeWireOutput::askLatency(int frames, int rate)
{
    // On the loop's thread.
    char latency[32];
    std::snprintf(latency, sizeof latency, "%d/%d", frames, rate);
    const spa_dict_item items[] = {SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, latency)};
    const spa_dict dict = SPA_DICT_INIT_ARRAY(items);
    pw_stream_update_properties(m_stream, &dict);
}

void PipeWireOutput::process()
{
    // On PipeWire's data thread: one buffer, as large as the graph asks for.
    const auto quantum = std::chrono::duration_cast<CallbackWatch::Clock::duration>(
        std::chrono::duration<double>(double(m_quantum) / m_rate));
    pw_buffer* b = pw_stream_dequeue_buffer(m_stream);
    if (!b) {
        m_watch.called(quantum);
        return;
    }
    spa_data& data = b->buffer->datas[0];
    auto* out = static_cast<float*>(data.data);
    if (!out) {
        m_watch.called(quantum);
        pw_stream_queue_buffer(m_stream, b);
        return;
    }
    const uint32_t stride = 2 * sizeof(float);
    // As many frames as the graph asks for; a server that does not say
    // gets our quantum, not the whole buffer (which may be far larger).
    const uint32_t asked = b->requested ? static_cast<uint32_t>(b->requested) : static_cast<uint32_t>(m_quantum);
    const uint32_t frames = std::min({asked, data.maxsize / stride, static_cast<uint32_t>(kMaxBlock)});
    m_watch.called(std::chrono::duration_cast<CallbackWatch::Clock::duration>(
        std::chrono::duration<double>(double(frames) / m_rate)));
    followGraph(static_cast<int>(frames));
    const bool idle = m_render(m_left.data(), m_right.data(), static_cast<int>(frames));
    for (uint32_t i = 0; i < frames; ++i) {
        out[2 * i] = m_left[i];
        out[2 * i + 1] = m_right[i];
    }
    data.chunk->offset = 0;
    data.chunk->stride = static_cast<int32_t>(stride);
    data.chunk->size = frames * stride;
    pw_stream_queue_buffer(m_stream, b);
    // The stream may only be paused from the loop's own thread. A request
    // that did not get there is asked again at the next idle block.
    if (idle && !m_restAsked.exchange(true)
        && pw_loop_invoke(pw_thread_loop_get_loop(m_loop),
                          [](spa_loop*, bool, uint32_t, const void*, size_t, void* self) {
                              static_cast<PipeWireOutput*>(self)->rest();
                              return 0;
                          },
                          0, nullptr, 0, false, this)
               < 0)
        m_restAsked = false;
}

void PipeWireOutput::rest()
{
    // On the loop's thread, holding its lock. Resting is set before the
    // gate is asked again, and a sender wakes the gate before it looks
    // whether the stream rests: so either the gate is seen woken here, or
    // the rest is seen by the sender, who ends it.
    m_restAsked = false;
    if (m_resting)
        return;
    m_resting = true;
    if (!m_stillRestful()) {
        m_resting = false;
        return;
    }
    pw_stream_set_active(m_stream, false);
}

void PipeWireOutput::wake()
{
    if (!m_loop || !m_resting)
        return;
    pw_thread_loop_lock(m_loop);
    if (m_resting) {
        m_watch.woken();
        m_clockKnown = false; // the graph's clock moved on while the stream rested
        m_resting = false;
        pw_stream_set_active(m_stream, true);
    }
    pw_thread_loop_unlock(m_loop);
}
