// The built-in synth's SoundFont: where it is looked for, and its read on a
// thread of its own, with what was sent meanwhile played once it is in.
#pragma once

#include "eventschedule.h"

#include <midi/midimessage.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FluidParts;

/// The SoundFont is read on a thread of its own once the file has been
/// checked and the output is playing, so that the opener learns at once
/// whether there is sound. Messages sent meanwhile are kept here and are
/// played once it is read, by the reading thread, outside the reader's
/// lock: the sender never waits for the read, nor for the samples of an
/// instrument chosen meanwhile.
///
/// The reading thread makes FluidSynth's synth and reads the file under the
/// synth's lock, and plays what was kept under it too. The reader's own lock
/// guards what is kept and the failure, and is held by anyone only for a
/// moment; its state is atomic, and written under that lock.
class SoundFontReader {
public:
    /// What the reading thread does to the synth it made.
    struct Synth {
        /// Held by whoever calls FluidSynth: for the read, and while what
        /// was sent meanwhile is played.
        std::mutex& lock;
        /// Under the lock, once the SoundFont is in: the channels hold
        /// their instruments.
        std::function<void()> loaded;
        /// Under the lock: plays a message sent during the read.
        std::function<void(const MidiMessage&)> play;
        /// Once the lock is let go, when messages were played: they are to
        /// be heard.
        std::function<void()> played;
    };

    /// Where a General MIDI SoundFont is looked for, in turn.
    static std::vector<std::string> defaultPaths();

    /// `beforeRead` is called before each read from the file, on the
    /// reading thread (tests hold a read there); `clock` is the one that
    /// stamps messages.
    SoundFontReader(FluidParts& fluid, Synth synth, std::function<void()> beforeRead,
                    std::function<EventSchedule::Clock::time_point()> clock);
    ~SoundFontReader();

    /// Makes the synth with FluidSynth's settings, and reads `path` into it,
    /// on a thread of its own.
    void start(std::string path);
    /// Until the reading thread has ended.
    void join();
    /// After join(): loading again, with nothing kept and no failure.
    void reset();

    /// Any thread: whether the SoundFont is in, and the synth with it.
    bool loaded() const { return m_state.load(std::memory_order_acquire) == kLoaded; }
    bool loading() const { return m_state.load(std::memory_order_acquire) == kLoading; }
    /// The sender, while the SoundFont is not in: `message`, taken at
    /// `stamp`, is kept for the reading thread to play (kept), or not (the
    /// SoundFont is in: play it; or it failed). What is kept plays at once
    /// when the SoundFont is in, by the wake's rule: a key tapped and
    /// released meanwhile is not played late.
    enum class Sent { kKept, kLoaded, kFailed };
    Sent keep(const MidiMessage& message, EventSchedule::Clock::time_point stamp);
    /// Until the read has ended; whether the SoundFont is in.
    bool wait();
    /// After a SoundFont that would not load: the file, and FluidSynth's reason.
    std::string failure() const;

private:
    void read();
    void clearReadHook();

    enum State { kLoading, kLoaded, kLoadFailed };
    FluidParts& m_fluid;
    const Synth m_synth;
    const std::function<void()> m_beforeRead;
    const std::function<EventSchedule::Clock::time_point()> m_clock;
    std::string m_path;
    std::atomic<int> m_state{kLoading};
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_done;
    std::vector<EventSchedule::Kept> m_early; // under m_lock
    std::string m_failure;            // likewise
};
