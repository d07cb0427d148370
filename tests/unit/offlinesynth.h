// The built-in synthesizer's tests' helpers: the device rendered offline
// (no output of its own), a clock moved by hand, a latch on the SoundFont's
// reads, and the messages they send.
#pragma once

#include <midi/midiresult.h>
#include <synth/builtinsynth.h>

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline constexpr double kRate = BuiltinSynthDevice::kSampleRate;

class OfflineSynth {
public:
    OfflineSynth()
    {
        BuiltinSynthDevice::Options options;
        options.audioDrivers = {};
        m_synth = std::make_unique<BuiltinSynthDevice>(options);
        std::string detail;
        m_result = m_synth->open(detail);
    }
    std::uint32_t result() const { return m_result; }

    void send(std::uint8_t a, std::uint8_t b, std::uint8_t c = 0)
    {
        const MidiMessage m{{a, b, c}, std::uint8_t((a & 0xF0) == 0xC0 ? 2 : 3)};
        m_synth->send(m);
    }

    // Renders `seconds` of sound and appends the left channel to `out`.
    void render(double seconds, std::vector<float>& out)
    {
        const int frames = int(seconds * kRate);
        std::vector<float> left(frames), right(frames);
        for (int done = 0; done < frames; done += 512) {
            const int n = std::min(512, frames - done);
            m_synth->render(left.data() + done, right.data() + done, n);
        }
        out.insert(out.end(), left.begin(), left.end());
    }

private:
    std::unique_ptr<BuiltinSynthDevice> m_synth;
    std::uint32_t m_result = 1;
};

// A test case's first check: the device opens offline, with a General MIDI
// SoundFont to play (a failure of the test case otherwise).
inline void requireOfflineSynth()
{
    OfflineSynth synth;
    if (synth.result() == MIDIERR_NOSOUNDFONT)
        QFAIL("no General MIDI SoundFont installed: run scripts/setup.sh");
    QCOMPARE(synth.result(), std::uint32_t(MMSYSERR_NOERROR));
}

// A clock the test moves by hand.
struct FakeClock {
    std::atomic<IdleGate::Clock::rep> ticks{0};
    IdleGate::Clock::time_point now() const { return IdleGate::Clock::time_point(IdleGate::Clock::duration(ticks.load())); }
    template <typename D> void advance(D d) { ticks += std::chrono::duration_cast<IdleGate::Clock::duration>(d).count(); }
};

// Waits for `done`, at most ten seconds; whether it came.
template <typename Done> bool waitFor(Done done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

inline BuiltinSynthDevice::Options offlineAt(FakeClock& clock)
{
    BuiltinSynthDevice::Options options;
    options.audioDrivers = {};
    options.clock = [&clock] { return clock.now(); };
    return options;
}

// Renders `seconds` in blocks of `block` frames, the clock moving with the
// stream; appends the left channel to `out`.
inline void renderFor(BuiltinSynthDevice& synth, FakeClock& clock, double seconds, std::vector<float>& out,
               int block = BuiltinSynthDevice::kPipeWireQuantum)
{
    std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
    for (long done = 0; done < long(seconds * kRate); done += block) {
        synth.render(left.data(), right.data(), block);
        out.insert(out.end(), left.begin(), left.end());
        clock.advance(std::chrono::microseconds(long(1e6 * block / kRate)));
    }
}

// Holds the SoundFont reads FluidSynth makes through the options' hook, once
// armed, until let go.
class ReadLatch {
public:
    std::function<void()> hook()
    {
        return [this] {
            std::unique_lock lock(m_mutex);
            if (!m_hold)
                return;
            m_reading = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_letGo; });
        };
    }
    void arm()
    {
        std::lock_guard lock(m_mutex);
        m_hold = true;
    }
    /// Whether a read is held within ten seconds.
    bool readHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_reading; });
    }
    void letGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_hold = false, m_reading = false, m_letGo = false;
};

// Numbers the SoundFont reads FluidSynth makes through the options' hook,
// from 0, and holds the one numbered as asked until it is let go of.
class NumberedReads {
public:
    std::function<void()> hook()
    {
        return [this] {
            std::unique_lock lock(m_mutex);
            const long read = m_reads++;
            if (read != m_holdAt)
                return;
            m_held = read;
            m_changed.notify_all();
            m_changed.wait(lock, [this, read] { return m_holdAt != read; });
        };
    }
    long count()
    {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }
    /// Holds the read numbered `read` (-1: none); lets go of one held now.
    void holdAt(long read)
    {
        {
            std::lock_guard lock(m_mutex);
            m_holdAt = read;
        }
        m_changed.notify_all();
    }
    /// Whether the read numbered `read` is held within ten seconds.
    bool held(long read)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this, read] { return m_held == read; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_reads = 0, m_holdAt = -1, m_held = -1;
};

inline MidiMessage message(std::uint8_t a, std::uint8_t b, std::uint8_t c = 0)
{
    return MidiMessage{{a, b, c}, std::uint8_t((a & 0xF0) == 0xC0 ? 2 : 3)};
}
