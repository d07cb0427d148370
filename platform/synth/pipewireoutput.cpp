#include "pipewireoutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include <pipewire/pipewire.h>
#include <pipewire/version.h>
#include <spa/node/io.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

struct PipeWireOutput::Hooks {
    spa_hook coreListener{};
    pw_core_events coreEvents{};
    spa_hook registryListener{};
    pw_registry_events registryEvents{};
    spa_hook streamListener{};
    pw_stream_events streamEvents{};
};

PipeWireOutput::Quanta PipeWireOutput::makeQuanta(int quantumFrames, int longestQuantum)
{
    return PeriodCount(1, std::max(1, longestQuantum / std::max(1, quantumFrames)));
}

PipeWireOutput::PipeWireOutput(int sampleRate, int quantumFrames, Quanta& quanta, Render render,
                               StillRestful stillRestful)
    : m_rate(sampleRate), m_quantum(quantumFrames), m_quanta(quanta),
      m_askedFrames(quantumFrames * m_quanta.periods()), m_askedRate(sampleRate), m_render(std::move(render)),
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

namespace {
// Whether a node of this media class plays what is linked to it: a device's
// sink, a null or virtual sink, a device in its pro-audio profile.
bool playsStreams(const char* mediaClass)
{
    return mediaClass
           && (std::strncmp(mediaClass, "Audio/Sink", 10) == 0 || std::strcmp(mediaClass, "Audio/Duplex") == 0);
}
} // namespace

bool PipeWireOutput::connectCore()
{
    m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
    if (!m_context)
        return false;
    m_core = pw_context_connect(
        m_context,
        pw_properties_new(PW_KEY_APP_NAME, "Tonmira", PW_KEY_APP_ICON_NAME, "tonmira", nullptr), 0);
    if (!m_core)
        return false;
    m_hooks->coreEvents.version = PW_VERSION_CORE_EVENTS;
    m_hooks->coreEvents.done = [](void* self, uint32_t id, int seq) {
        static_cast<PipeWireOutput*>(self)->coreDone(id, seq);
    };
    m_hooks->coreEvents.error = [](void* self, uint32_t id, int, int res, const char* message) {
        static_cast<PipeWireOutput*>(self)->coreError(id, res, message);
    };
    pw_core_add_listener(m_core, &m_hooks->coreListener, &m_hooks->coreEvents, this);
    // The graph's objects as the daemon holds them now: all of them have
    // been told once the sync that follows comes back.
    m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
    if (!m_registry)
        return false;
    m_hooks->registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    m_hooks->registryEvents.global = [](void* self, uint32_t id, uint32_t, const char* type, uint32_t,
                                        const spa_dict* props) {
        static_cast<PipeWireOutput*>(self)->globalAdded(id, type, props);
    };
    m_hooks->registryEvents.global_remove = [](void* self, uint32_t id) {
        static_cast<PipeWireOutput*>(self)->globalRemoved(id);
    };
    pw_registry_add_listener(m_registry, &m_hooks->registryListener, &m_hooks->registryEvents, this);
    m_syncSeq = pw_core_sync(m_core, PW_ID_CORE, 0);
    return m_syncSeq >= 0;
}

bool PipeWireOutput::connectStream()
{
    // Our stream, asking the graph for a small quantum of its own, so that a
    // note waits one short buffer. Only asked: node.force-quantum or
    // node.lock-quantum would impose it on every other program.
    pw_properties* props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Music",
        PW_KEY_APP_NAME, "Tonmira", PW_KEY_APP_ICON_NAME, "tonmira", PW_KEY_NODE_NAME, "tonmira",
        PW_KEY_NODE_DESCRIPTION, "Built-in synthesizer", nullptr);
    // What the stream before this one learned is asked for at once.
    pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%d", m_askedFrames, m_askedRate);

    m_stream = pw_stream_new(m_core, "Built-in synthesizer", props);
    if (!m_stream)
        return false;
    m_hooks->streamEvents.version = PW_VERSION_STREAM_EVENTS;
    m_hooks->streamEvents.state_changed = [](void* self, pw_stream_state, pw_stream_state state,
                                             const char* error) {
        static_cast<PipeWireOutput*>(self)->stateChanged(state, error);
    };
    m_hooks->streamEvents.process = [](void* self) { static_cast<PipeWireOutput*>(self)->process(); };
    m_hooks->streamEvents.io_changed = [](void* self, uint32_t id, void* area, uint32_t size) {
        if (id == SPA_IO_Position)
            static_cast<PipeWireOutput*>(self)->m_position =
                size >= sizeof(spa_io_position) ? static_cast<spa_io_position*>(area) : nullptr;
    };
    pw_stream_add_listener(m_stream, &m_hooks->streamListener, &m_hooks->streamEvents, this);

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
    return pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) == 0;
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
    if (!connectCore() || pw_thread_loop_start(m_loop) != 0) {
        why = "no PipeWire daemon";
        stop();
        return false;
    }

    // Each step waits for the loop's word (a signal), until `until`.
    pw_thread_loop_lock(m_loop);
    timespec until{};
    const auto waitFor = [&](const auto& done) {
        while (!done() && !m_failed && pw_thread_loop_timed_wait_full(m_loop, &until) == 0) {
        }
        return done() && !m_failed;
    };
    // A daemon that does not answer gives up after two seconds.
    pw_thread_loop_get_time(m_loop, &until, 2'000'000'000);
    bool ok = waitFor([this] { return m_synced; });
    if (!ok) {
        why = m_error.empty() ? "the PipeWire daemon did not answer" : m_error;
    } else if (!m_sinkSeen) {
        // A PipeWire beside the sound server (for screen capture, say), or
        // one whose session manager never set up its devices: nothing it
        // plays is heard.
        why = "PipeWire has no sink: it is not the sound server here";
        ok = false;
    } else {
        m_watch.woken();
        ok = connectStream() && waitFor([this] { return m_started.load(); });
        if (!ok) {
            why = m_error.empty() ? "the PipeWire daemon did not answer" : m_error;
        } else {
            // Bound, the stream plays nowhere until the session manager
            // links it to a sink; where none does (it died, or never ran),
            // the stream never plays.
            pw_thread_loop_get_time(m_loop, &until,
                                    std::chrono::duration_cast<std::chrono::nanoseconds>(kLinkGrace).count());
            ok = waitFor([this] { return m_linked; });
            if (!ok)
                why = m_error.empty() ? "nothing linked the stream to a PipeWire sink" : m_error;
        }
    }
    // The registry has told what it was asked: the loop hears no more of
    // the graph's comings and goings.
    if (ok)
        dropRegistry();
    pw_thread_loop_unlock(m_loop);
    if (!ok)
        stop();
    return ok;
}

void PipeWireOutput::dropRegistry()
{
    if (!m_registry)
        return;
    spa_hook_remove(&m_hooks->registryListener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
    m_registry = nullptr;
    m_links.clear();
    m_links.shrink_to_fit();
}

void PipeWireOutput::stop()
{
    if (m_loop)
        pw_thread_loop_stop(m_loop);
    if (m_stream) {
        pw_stream_destroy(m_stream);
        m_stream = nullptr;
    }
    dropRegistry();
    if (m_core) {
        spa_hook_remove(&m_hooks->coreListener);
        pw_core_disconnect(m_core);
        m_core = nullptr;
    }
    if (m_context) {
        pw_context_destroy(m_context);
        m_context = nullptr;
    }
    if (m_loop) {
        pw_thread_loop_destroy(m_loop);
        m_loop = nullptr;
    }
    delete m_hooks;
    m_hooks = nullptr;
}

void PipeWireOutput::globalAdded(std::uint32_t id, const char* type, const spa_dict* props)
{
    // On the loop's thread.
    if (!type || !props)
        return;
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
        if (playsStreams(spa_dict_lookup(props, PW_KEY_MEDIA_CLASS)))
            m_sinkSeen = true;
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0) {
        if (const char* node = spa_dict_lookup(props, PW_KEY_LINK_OUTPUT_NODE)) {
            m_links.emplace_back(id, static_cast<std::uint32_t>(std::strtoul(node, nullptr, 10)));
            lookForLink();
        }
    }
}

void PipeWireOutput::globalRemoved(std::uint32_t id)
{
    // On the loop's thread.
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(), [id](const auto& link) { return link.first == id; }),
                  m_links.end());
    lookForLink();
}

void PipeWireOutput::lookForLink()
{
    // On the loop's thread. Our node's id is known once the stream is bound.
    const std::uint32_t node = m_stream ? pw_stream_get_node_id(m_stream) : SPA_ID_INVALID;
    const bool linked = node != SPA_ID_INVALID
                        && std::any_of(m_links.begin(), m_links.end(),
                                       [node](const auto& link) { return link.second == node; });
    if (linked != m_linked) {
        m_linked = linked;
        pw_thread_loop_signal(m_loop, false);
    }
}

void PipeWireOutput::coreDone(std::uint32_t id, int seq)
{
    // On the loop's thread.
    if (id == PW_ID_CORE && seq == m_syncSeq && !m_synced) {
        m_synced = true;
        pw_thread_loop_signal(m_loop, false);
    }
}

void PipeWireOutput::coreError(std::uint32_t id, int res, const char* message)
{
    // On the loop's thread. The connection itself failed (the daemon went);
    // the stream's own errors come as its state.
    if (id != PW_ID_CORE || res != -EPIPE)
        return;
    if (m_error.empty())
        m_error = message && *message ? message : "the PipeWire daemon went away";
    m_failed = true;
    pw_thread_loop_signal(m_loop, false);
}

void PipeWireOutput::stateChanged(int state, const char* error)
{
    // On the loop's thread.
    switch (static_cast<pw_stream_state>(state)) {
    case PW_STREAM_STATE_PAUSED:
    case PW_STREAM_STATE_STREAMING:
        m_started = true;
        lookForLink();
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
    pw_thread_loop_signal(m_loop, false);
}

namespace {
// The frames a device lost to running dry, where this PipeWire's clock
// tells them (1.x); none told otherwise.
template <typename Clock>
auto deviceXrun(const Clock& clock, int) -> decltype(std::uint64_t(clock.xrun))
{
    return clock.xrun;
}
template <typename Clock>
std::uint64_t deviceXrun(const Clock&, long)
{
    return 0;
}
} // namespace

namespace {
// The frames a stream's resampler holds, where this PipeWire tells them
// (0.3.50 and later); none told otherwise.
template <typename Time>
auto resamplerFrames(const Time& time, int) -> decltype(std::uint64_t(time.buffered))
{
    return time.buffered;
}
template <typename Time>
std::uint64_t resamplerFrames(const Time&, long)
{
    return 0;
}
} // namespace

bool PipeWireOutput::blockHeard(const CycleTime& cycle, std::uint64_t lastNsec, int streamRate,
                                EventSchedule::GraphTime& time)
{
    if (cycle.nsec == 0 || cycle.nsec <= lastNsec || streamRate <= 0)
        return false;
    using Clock = EventSchedule::Clock;
    const auto seconds = [](double s) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
    };
    double rate = streamRate;
    // The device's frames against the steady clock: the cycle's length in
    // frames over the time to the next, where that is told and plausible
    // (within 1 %; a clock that is off by more is not believed).
    if (cycle.graphRate > 0 && cycle.duration > 0 && cycle.nextNsec > cycle.nsec) {
        const double nominal = double(cycle.duration) / cycle.graphRate;
        const double actual = double(cycle.nextNsec - cycle.nsec) * 1e-9;
        if (std::abs(actual / nominal - 1.0) < 0.01)
            rate = streamRate * nominal / actual;
    }
    const double delay = cycle.delayRate > 0 ? double(std::max<std::int64_t>(0, cycle.delay)) / cycle.delayRate : 0.0;
    time.cycleStart = Clock::time_point(std::chrono::nanoseconds(cycle.nsec));
    time.heard = time.cycleStart + seconds(delay + double(cycle.queued + cycle.buffered) / rate);
    time.rate = rate;
    return true;
}

bool PipeWireOutput::readHeard(EventSchedule::GraphTime& time)
{
    // On the data thread.
    const spa_io_position* position = m_position.load();
    if (!position)
        return false;
    const spa_io_clock& clock = position->clock;
    CycleTime cycle;
    cycle.nsec = clock.nsec;
    cycle.nextNsec = clock.next_nsec;
    cycle.duration = clock.duration;
    cycle.graphRate = clock.rate.num ? static_cast<int>(clock.rate.denom / clock.rate.num) : 0;
    pw_time told{};
#if PW_CHECK_VERSION(0, 3, 50)
    const bool timed = pw_stream_get_time_n(m_stream, &told, sizeof told) == 0;
#else
    const bool timed = pw_stream_get_time(m_stream, &told) == 0;
#endif
    if (timed) {
        cycle.delay = told.delay;
        cycle.delayRate = told.rate.num ? double(told.rate.denom) / told.rate.num : 0.0;
        cycle.queued = told.queued; // in frames: each buffer's size is set so
        cycle.buffered = resamplerFrames(told, 0);
    }
    const std::uint64_t last = m_lastNsec;
    m_lastNsec = std::max(last, clock.nsec);
    return blockHeard(cycle, last, m_rate, time);
}

bool PipeWireOutput::missedCycles(CycleHistory& history, const GraphCycle& cycle)
{
    const CycleHistory before = history;
    history.last = cycle;
    if (before.sinceWake == 0 || cycle.clock != before.last.clock) {
        history.sinceWake = 1;
        return false;
    }
    history.sinceWake = 2;
    if (before.sinceWake == 1)
        return false;
    const auto moved = static_cast<std::int64_t>(cycle.position - before.last.position);
    const auto expected = static_cast<std::int64_t>(before.last.duration);
    const bool missed = expected > 0 && moved > expected + expected / 2;
    const bool ranDry = static_cast<std::int64_t>(cycle.deviceXrun - before.last.deviceXrun) > 0;
    return missed || ranDry;
}

int PipeWireOutput::graphFrames(int frames, int rate, int graphRate)
{
    if (graphRate <= 0 || rate <= 0 || graphRate == rate || frames <= 0)
        return frames;
    const double wanted = double(frames) * graphRate / rate;
    int power = 1;
    while (power <= (1 << 20) && 2.0 * power <= wanted)
        power *= 2;
    // Between `power` and twice it: the nearer, as a ratio.
    return wanted * wanted < 2.0 * power * power ? power : 2 * power;
}

void PipeWireOutput::followGraph()
{
    // On the data thread.
    const spa_io_position* position = m_position.load();
    if (!position)
        return;
    const spa_io_clock& clock = position->clock;
    if (clock.rate.num == 0 || clock.rate.denom == 0)
        return;
    const int graphRate = static_cast<int>(clock.rate.denom / clock.rate.num);
    if (m_forgetCycles.exchange(false)) {
        m_cycles = {}; // the graph's clock moved on while the stream rested
        m_lastNsec = 0;
    }
    const auto now = std::chrono::steady_clock::now();
    bool changed = false;
    if (missedCycles(m_cycles, {clock.id, clock.position, clock.duration, deviceXrun(clock, 0)}))
        changed = m_quanta.ranDry(now);
    changed = m_quanta.filling(now) || changed;
    const int wanted = graphFrames(m_quantum * m_quanta.periods(), m_rate, graphRate);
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
    followGraph();
    EventSchedule::GraphTime heard;
    const bool told = readHeard(heard);
    const bool idle = m_render(m_left.data(), m_right.data(), static_cast<int>(frames), told ? &heard : nullptr);
    for (uint32_t i = 0; i < frames; ++i) {
        out[2 * i] = m_left[i];
        out[2 * i + 1] = m_right[i];
    }
    data.chunk->offset = 0;
    data.chunk->stride = static_cast<int32_t>(stride);
    data.chunk->size = frames * stride;
    b->size = frames; // the stream's time counts what is queued in these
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
        m_forgetCycles = true;
        m_resting = false;
        pw_stream_set_active(m_stream, true);
    }
    pw_thread_loop_unlock(m_loop);
}
