#include "pulseoutput.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

PulseOutput::PulseOutput(int sampleRate, int periodFrames, int periods, int maxPeriods, int requestFrames,
                         Render render, StillRestful stillRestful)
    : m_rate(sampleRate), m_periodFrames(periodFrames), m_requestFrames(requestFrames),
      m_periods(periods, maxPeriods), m_render(std::move(render)), m_stillRestful(std::move(stillRestful))
{
}

PulseOutput::~PulseOutput()
{
    stop();
}

bool PulseOutput::start(std::string& why)
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) {
        why = "no memory";
        return false;
    }
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tonmira");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "tonmira");
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Tonmira", props);
    pa_proplist_free(props);
    if (!m_context) {
        why = "no memory";
        return false;
    }
    pa_context_set_state_callback(m_context, &PulseOutput::contextState, this);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd >= 0) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
        m_wakeEvent = api->io_new(
            api, m_wakeFd, PA_IO_EVENT_INPUT,
            [](pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
                std::uint64_t count = 0;
                if (::read(fd, &count, sizeof count) == sizeof count)
                    static_cast<PulseOutput*>(self)->endDry();
            },
            this);
    }
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || pa_threaded_mainloop_start(m_loop) < 0) {
        why = pa_strerror(pa_context_errno(m_context));
        stop();
        return false;
    }

    m_watch.woken();
    // Wait for the stream to play, or for a failure; a server that does not
    // answer at all (stopped) gives up after two seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    pa_threaded_mainloop_lock(m_loop);
    while (!m_ready && !m_failed && std::chrono::steady_clock::now() < deadline) {
        pa_threaded_mainloop_unlock(m_loop);
        // Short sleeps rather than a wait: the loop cannot time out a wait.
        struct timespec pause {0, 2'000'000};
        nanosleep(&pause, nullptr);
        pa_threaded_mainloop_lock(m_loop);
    }
    const bool ok = m_ready && !m_failed;
    if (!ok)
        why = m_failed ? pa_strerror(pa_context_errno(m_context)) : "the audio server did not answer";
    pa_threaded_mainloop_unlock(m_loop);
    if (!ok)
        stop();
    return ok;
}

void PulseOutput::stop()
{
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    disconnectStream();
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    if (m_wakeEvent) {
        pa_threaded_mainloop_get_api(m_loop)->io_free(m_wakeEvent);
        m_wakeEvent = nullptr;
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    if (m_loop) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

void PulseOutput::contextState(pa_context* context, void* data)
{
    auto* self = static_cast<PulseOutput*>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        self->connectStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        self->m_failed = true;
        break;
    default:
        break;
    }
}

void PulseOutput::connectStream()
{
    // On the loop's thread, holding its lock. Our own buffer (see
    // bufferAttributes), refilled as soon as a request's worth has played,
    // and playback starts as soon as one period is there.
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(m_rate), 2};
    m_stream = pa_stream_new(m_context, "Built-in synthesizer", &format, nullptr);
    if (!m_stream) {
        m_failed = true;
        return;
    }
    pa_stream_set_state_callback(m_stream, &PulseOutput::streamState, this);
    pa_stream_set_write_callback(m_stream, &PulseOutput::writeRequest, this);
    pa_stream_set_underflow_callback(m_stream, &PulseOutput::ranDry, this);
    const pa_buffer_attr attr = bufferAttributes();
    m_silentRun = 0;
    m_written = 0;
    m_dryAt = -1;
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
        m_failed = true;
}

pa_buffer_attr PulseOutput::bufferAttributes() const
{
    // The server splits what it is asked to hold (latency adjusted) into
    // the sink's latency, half of it less two requests, and the rest
    // queued for the stream: at `periods` periods, the sink runs one
    // period behind and the stream keeps a period and two requests. The
    // sink is not pulled to a request's length, for every stream on it
    // (which early requests would do), and a buffer chosen scales both.
    const uint32_t period = static_cast<uint32_t>(m_periodFrames) * 2 * sizeof(float);
    const uint32_t request = static_cast<uint32_t>(std::min(m_requestFrames, m_periodFrames)) * 2 * sizeof(float);
    pa_buffer_attr attr{};
    attr.tlength = period * static_cast<uint32_t>(m_periods.periods()) + 2 * request;
    attr.maxlength = (period * static_cast<uint32_t>(m_periods.most()) + 2 * request) * 2;
    attr.prebuf = period;
    attr.minreq = request;
    attr.fragsize = static_cast<uint32_t>(-1);
    return attr;
}

void PulseOutput::ranDry(pa_stream*, void* data)
{
    // On the loop's thread. The server played all we had: this machine
    // needs a longer buffer (a busy or virtual machine can stall for several
    // milliseconds). A period longer, for this stream and the next, until
    // the stream has gone a while without running dry.
    // The server's silence after a silence of ours, let run dry on purpose,
    // is no gap.
    auto* self = static_cast<PulseOutput*>(data);
    if (self->m_dry || ownSilence(pa_stream_get_underflow_index(self->m_stream), self->m_dryAt, self->m_queuedAtDry))
        return;
    if (self->m_periods.ranDry(std::chrono::steady_clock::now()))
        self->setBufferAttributes();
}

bool PulseOutput::ownSilence(std::int64_t index, std::int64_t dryAt, std::int64_t queued)
{
    // PulseAudio names the byte at which its stream ran out: the dry point
    // itself. pipewire-pulse names where its last whole quantum began: up
    // to what was queued before it, when the quantum does not divide our
    // writes. Reported after the stream was woken, either is still ours.
    return dryAt >= 0 && index <= dryAt && index >= dryAt - queued;
}

void PulseOutput::setBufferAttributes()
{
    if (!m_stream)
        return;
    const pa_buffer_attr attr = bufferAttributes();
    if (pa_operation* op = pa_stream_set_buffer_attr(m_stream, &attr, nullptr, nullptr))
        pa_operation_unref(op);
}

void PulseOutput::disconnectStream()
{
    if (m_dryTimer) {
        pa_threaded_mainloop_get_api(m_loop)->time_free(m_dryTimer);
        m_dryTimer = nullptr;
    }
    m_dry = false;
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulseOutput::streamState(pa_stream* stream, void* data)
{
    auto* self = static_cast<PulseOutput*>(data);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        self->m_ready = true;
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        self->m_failed = true;
        break;
    default:
        break;
    }
}

void PulseOutput::writeRequest(pa_stream*, std::size_t bytes, void* data)
{
    static_cast<PulseOutput*>(data)->fill(bytes);
}

void PulseOutput::fill(std::size_t bytes)
{
    // On the loop's thread, which holds the loop's lock.
    m_watch.called(std::chrono::duration_cast<CallbackWatch::Clock::duration>(
        std::chrono::duration<double>(double(bytes / (2 * sizeof(float))) / m_rate)));
    if (m_dry)
        return; // the timer renders, and a wake or a sound fills it again
    if (m_periods.filling(std::chrono::steady_clock::now()))
        setBufferAttributes();
    while (bytes >= 2 * sizeof(float)) {
        void* buffer = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(m_stream, &buffer, &size) < 0 || !buffer)
            return;
        const int frames = static_cast<int>(size / (2 * sizeof(float)));
        const bool idle = renderInto(static_cast<float*>(buffer), frames);
        pa_stream_write(m_stream, buffer, static_cast<std::size_t>(frames) * 2 * sizeof(float), nullptr, 0,
                        PA_SEEK_RELATIVE);
        m_written += static_cast<std::int64_t>(frames) * 2 * sizeof(float);
        bytes -= static_cast<std::size_t>(frames) * 2 * sizeof(float);
        if (idle) {
            cork(true);
            return;
        }
        if (m_silentRun >= 2L * m_periods.most() * m_periodFrames) {
            runDry();
            return;
        }
    }
}

namespace {
// Below half of a 16-bit step (-96 dBFS): what a note's release fades to
// long before the synth stops rendering it, and what no one hears.
constexpr float kInaudible = 1.5e-5f;
} // namespace

bool PulseOutput::renderInto(float* out, int frames)
{
    // A period at a time, as the synth's schedule expects of a block.
    bool idle = false;
    for (int done = 0; done < frames; done += m_periodFrames) {
        const int n = std::min(m_periodFrames, frames - done);
        idle = m_render(m_left.data(), m_right.data(), n, nullptr);
        bool silent = true;
        for (int i = 0; i < n; ++i) {
            const float l = m_left[static_cast<std::size_t>(i)], r = m_right[static_cast<std::size_t>(i)];
            out[2 * (done + i)] = l;
            out[2 * (done + i) + 1] = r;
            silent = silent && std::fabs(l) < kInaudible && std::fabs(r) < kInaudible;
        }
        m_silentRun = silent ? m_silentRun + n : 0;
    }
    return idle;
}

void PulseOutput::runDry()
{
    // Asked for before the last look at what is pending: a note sent from
    // here on wakes the loop; one sent before is rendered at the first tick.
    m_wakeWanted = true;
    m_dry = true;
    m_dryAt = m_written;
    m_queuedAtDry = static_cast<std::int64_t>(bufferAttributes().tlength);
    m_drySince = std::chrono::steady_clock::now();
    m_dryFrames = 0;
    const pa_usec_t tick = pa_rtclock_now() + dryTickUsec();
    if (m_dryTimer)
        pa_context_rttime_restart(m_context, m_dryTimer, tick);
    else
        m_dryTimer = pa_context_rttime_new(
            m_context, tick,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
                static_cast<PulseOutput*>(self)->dryTick();
            },
            this);
}

std::uint64_t PulseOutput::dryTickUsec() const
{
    // Four periods (10.7 ms at 128 frames): a note sent just as the stream
    // ran dry waits at most that; any other wakes the loop at once.
    return std::uint64_t(1'000'000) * 4 * std::uint64_t(m_periodFrames) / std::uint64_t(m_rate);
}

void PulseOutput::dryTick()
{
    // On the loop's thread: the periods due since the stream ran dry, each
    // rendered and let go of while silent.
    if (!m_dry || !m_stream)
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_drySince).count();
    while (m_dryFrames + m_periodFrames <= static_cast<long>(elapsed * m_rate)) {
        const bool idle = renderInto(m_dryBlock.data(), m_periodFrames);
        m_dryFrames += m_periodFrames;
        if (m_silentRun == 0) {
            // Sound: it goes first, the rest as the server asks.
            m_dry = false;
            pa_stream_write(m_stream, m_dryBlock.data(), m_dryBlock.size() * sizeof(float), nullptr, 0,
                            PA_SEEK_RELATIVE);
            m_written += static_cast<std::int64_t>(m_dryBlock.size() * sizeof(float));
            fillAgain();
            return;
        }
        if (idle) {
            m_dry = false;
            cork(true);
            if (!m_resting)
                runDry();
            return;
        }
    }
    pa_context_rttime_restart(m_context, m_dryTimer, pa_rtclock_now() + dryTickUsec());
}

void PulseOutput::endDry()
{
    // On the loop's thread, at a wake.
    m_wakeWanted = false;
    if (m_stream && m_dry.exchange(false))
        fillAgain();
}

void PulseOutput::fillAgain()
{
    // The server asked all along: it is given all it asked for at once, and
    // mixes it in where it can still take its own silence back.
    if (m_dryTimer)
        pa_threaded_mainloop_get_api(m_loop)->time_restart(m_dryTimer, nullptr);
    m_watch.woken();
    const std::size_t writable = pa_stream_writable_size(m_stream);
    if (writable != static_cast<std::size_t>(-1))
        fill(writable);
}

void PulseOutput::cork(bool on)
{
    // Called with the loop's lock held. Resting lets go of the server
    // altogether: it keeps its sink as quick as its quickest stream, corked
    // or not, so only a stream that is gone lets it (and a sound card) rest.
    if (m_resting == on)
        return;
    m_resting = on;
    if (on) {
        // Resting is set before the gate is asked again, and a sender wakes
        // the gate before it looks whether the stream rests: so either the
        // gate is seen woken here, or the rest is seen by the sender, who
        // ends it.
        if (!m_stillRestful()) {
            m_resting = false;
            return;
        }
        disconnectStream();
    } else {
        m_watch.woken();
        if (!m_stream && m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
            connectStream();
    }
}

void PulseOutput::wake()
{
    // The lock only to end a rest. The loop's own thread holds it only while
    // it renders a request, whatever the server does: requests to the server
    // are queued, never waited for.
    if (!m_loop)
        return;
    if (!m_resting) {
        if (m_wakeWanted.exchange(false) && m_wakeFd >= 0) {
            const std::uint64_t one = 1;
            (void)!::write(m_wakeFd, &one, sizeof one);
        }
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    cork(false);
    pa_threaded_mainloop_unlock(m_loop);
}
