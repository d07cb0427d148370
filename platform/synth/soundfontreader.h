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

class Housekeeper;
class SynthEngine;

/// The SoundFont is read on a thread of its own once the file has been
/// checked and the output is playing, so that the opener learns at once
/// whether there is sound. Messages sent meanwhile are kept here and are
/// played once it is read, by the reading thread, outside the reader's
/// lock: the sender never waits for the read, nor for the samples of an
/// instrument chosen meanwhile.
///
/// The reading thread makes FluidSynth's synth and reads the file under the
/// engine's lock, and plays what was kept under it too. The reader's own lock
/// guards what is kept and the failure, and is held by anyone only for a
/// moment; its state is atomic, and written under that lock.
class SoundFontReader {
public:
    /// Where a General MIDI SoundFont is looked for, in turn.
    static std::vector<std::string> defaultPaths();

    /// Makes `engine`'s synth and reads into it; once the SoundFont is in,
    /// wakes `keeper` for what was sent meanwhile and starts its
    /// housekeeping. `beforeRead` is called before each read from the file,
    /// on the reading thread (tests hold a read there).
    SoundFontReader(SynthEngine& engine, Housekeeper& keeper, std::function<void()> beforeRead);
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
    SynthEngine& m_engine;
    Housekeeper& m_keeper;
    const std::function<void()> m_beforeRead;
    std::string m_path;
    std::atomic<int> m_state{kLoading};
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_done;
    std::vector<EventSchedule::Kept> m_early; // under m_lock
    std::string m_failure;            // likewise
};
