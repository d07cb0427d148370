// When each message sent to the built-in synth sounds: a fixed delay after
// the port took it, at its own frame inside the block being rendered, however
// late or early the audio thread happens to run; the first after a silence
// at once. Where the output's graph tells when each block is heard (PipeWire's
// clock), frames are placed by that; elsewhere by when the blocks come.
#pragma once

#include <midi/midimessage.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <array>
#include <vector>

/// Messages with the time the port took them, and the audio side's clock.
///
/// The audio thread renders blocks of frames; a frame rendered at time T is
/// heard a while later, but by the output's own sample clock, not by when the
/// thread ran. So the earliest a block was ever rendered for its place in the
/// stream (time − frames before it ÷ rate, the least over the last half
/// second) marks where frame 0 lies on the steady clock, and a message taken
/// at `stamp` goes to the frame that lies a fixed delay after it. The delay
/// covers the largest block of the last half second: then a message is in
/// time for its frame however the callbacks fall, and every note waits the
/// same. An output that asks for a few frames at a time (as PulseAudio does,
/// keeping its buffer full) so costs less delay than one that asks for whole
/// periods. The delay keeps notes in time with each other; a message sent
/// into silence has nothing to keep in time with and is due at the start of
/// the next block.
///
/// An output whose graph tells when the block about to be rendered is heard
/// (GraphTime) needs none of that guessing: frame k of the block is heard at
/// `heard` + k ÷ `rate`, and a message goes to the frame heard a fixed delay
/// after its stamp, that delay covering the largest cycle and the way from
/// the cycle's start to the device (the most of either over the last half
/// second). When the thread runs inside its cycle then moves no frame.
class EventSchedule {
public:
    using Clock = std::chrono::steady_clock;

    /// What the output's graph tells of the block about to be rendered: when
    /// its cycle began and when its frame 0 is heard, on the steady clock,
    /// and how many of its frames play in a second of that clock.
    struct GraphTime {
        Clock::time_point cycleStart;
        Clock::time_point heard;
        double rate = 0;
    };
    /// The frame, counted from frame 0 of a block heard at `heard` with
    /// `rate` frames a second, that is heard `delay` after `stamp`: below 0
    /// when that moment lies before the block (the message is late), the
    /// block's length or more when it lies after it.
    static std::int64_t frameHeard(Clock::time_point heard, double rate, Clock::time_point stamp,
                                   Clock::duration delay);

    /// A block larger than `largestTimed` frames (a graph that runs at a
    /// larger quantum than asked for) does not lengthen the delay: messages
    /// that find their frame already rendered then play at once.
    EventSchedule(int sampleRate, Clock::duration margin, int largestTimed);

    /// The sending thread: a message the port took at `stamp`; `intoSilence`
    /// when nothing has sounded for a while (it is then due at the start of
    /// the next block). Returns false when the schedule is full (an output
    /// that stopped calling back long ago); the caller then plays it at once.
    bool push(const MidiMessage& message, Clock::time_point stamp, bool intoSilence = false);

    /// Audio thread: a block of `frames` is about to be rendered, at `now`;
    /// `graph`, where the output's graph tells when it is heard (null: it
    /// does not, or not this cycle).
    void beginBlock(Clock::time_point now, int frames, const GraphTime* graph = nullptr);
    /// Audio thread: takes the next message due before frame `limit` of the
    /// current block and its frame there (and its stamp, if asked); a
    /// message already late is given frame 0. False when none is due.
    bool takeDue(int limit, MidiMessage& message, long& frame, Clock::time_point* stamp = nullptr);
    /// Audio thread: when frame `frame` of the current block is heard, where
    /// its graph told (false otherwise).
    bool heardAt(long frame, Clock::time_point& at) const;

    /// The taking thread: takes the oldest message whatever its time (a
    /// message that must be played at once is preceded by all sent before
    /// it); note-ons sent longer than `kStaleNoteOn` before `now` are
    /// dropped, unless late as takeDue has them (and taps then too).
    bool takeAny(MidiMessage& message, Clock::time_point now);
    /// Whether a message waits.
    bool pending() const;
    /// Audio thread: from a message's stamp to its frame, as of now (by the
    /// graph's clock: to the moment it is heard).
    Clock::duration delay() const;

    /// The output starts again (new stream, or one that rested): the next
    /// block sets the clock again. An output whose callbacks say nothing of
    /// when their frames are heard is not timed: each message is due at the
    /// start of the next block, in the order sent. The keys played from
    /// `asked` (and a moment before) until the new output runs asked for it:
    /// a note-on among them is played however long the output takes to
    /// start, if its key is still held (a tap is dropped, note-on and
    /// note-off, as in a wake); every other note-on played meanwhile is
    /// stale.
    void restart(bool timed = true, Clock::time_point asked = Clock::time_point::min());

    /// A resting stream is woken at `asked`: a wake is no outage. The
    /// notes sent from a moment before it until the stream runs again (at
    /// most `kWakeGrace` after it) are played when it runs, late, except a
    /// key tapped and released meanwhile: its note-on and note-off are both
    /// dropped rather than sounded at once with the others. The notes after
    /// them are in time again.
    void woken(Clock::time_point asked);

    /// A message kept, with the time the port took it.
    struct Kept {
        MidiMessage message;
        Clock::time_point stamp;
    };
    /// The wake's rule for messages kept while nothing could play them
    /// (the SoundFont's read), about to be played at once, at `now`: a
    /// note-on sent more than `kStaleNoteOn` before whose note-off is among
    /// them too (a key tapped and released meanwhile) is dropped with that
    /// note-off, rather than sounded with every other tap in one smear.
    /// A key still held sounds, late.
    static void dropLateTaps(std::vector<Kept>& kept, Clock::time_point now);

    /// How many messages may wait.
    static constexpr std::size_t kCapacity = 4096;
    /// A pause in the callbacks longer than this means the stream stopped and
    /// started again (an output that sleeps while silent).
    static constexpr auto kStreamBreak = std::chrono::milliseconds(100);
    /// How long an early block keeps marking frame 0.
    static constexpr auto kWindow = std::chrono::milliseconds(250);
    /// A note-on older than this when its turn comes is dropped: notes played
    /// while the output was gone must not all sound at once when it is back.
    static constexpr auto kStaleNoteOn = std::chrono::milliseconds(100);
    /// The longest a woken stream is waited for as a wake; what comes later
    /// than that is an outage. A stream runs again at the first call back
    /// that comes at least half the one before it after it: paced by its
    /// device, not the buffer or two a server may ask for at once while the
    /// device still wakes.
    static constexpr auto kWakeGrace = std::chrono::seconds(3);
    /// Blocks that each come more than `kStallShift` after frame 0 would have
    /// them, `kStallBlocks` in a row, mean the stream itself moved.
    static constexpr auto kStallShift = std::chrono::milliseconds(3);
    static constexpr int kStallBlocks = 4;

private:
    struct Event {
        MidiMessage message;
        Clock::time_point stamp;
        bool intoSilence = false;
        bool dropped = false; // a tap during a wake, dropped with its note-on (the taking side)
    };
    Clock::duration framesToDuration(std::int64_t frames) const;
    /// The oldest waiting message, if any (the taking thread).
    const Event* oldest() const;
    void dropOldest();
    bool isStaleNoteOn(const Event& event, Clock::time_point now) const;
    /// Whether `event` was sent while a woken stream had not run yet.
    bool sentDuringWake(const Event& event) const;
    /// Whether `event` was sent while a new output was asked for, until it
    /// ran.
    bool askedForOutput(const Event& event) const;
    /// Whether the oldest message is a note-on kept through a wake or while
    /// an output was asked for, whose note-off waits too; that note-off is
    /// then marked dropped.
    bool dropTap(Clock::time_point now);

    const int m_rate;
    const int m_largestTimed;
    const Clock::duration m_margin;

    std::array<Event, kCapacity> m_ring{};
    // Counts of messages ever written and ever taken; each side writes its own.
    std::atomic<std::size_t> m_written{0}, m_taken{0};
    Clock::time_point m_lastStamp{}; // the sending thread

    std::atomic<bool> m_restart{true};
    std::atomic<bool> m_timed{true};
    std::atomic<Clock::rep> m_asked{Clock::time_point::min().time_since_epoch().count()}; // from when an output was asked for
    // When that output ran (max: not yet); written by the audio thread, set
    // back by restart().
    std::atomic<Clock::rep> m_outputRanAt{Clock::time_point::max().time_since_epoch().count()};
    // When a resting stream was last woken (min: not since the output was
    // asked for).
    std::atomic<Clock::rep> m_wokenAt{Clock::time_point::min().time_since_epoch().count()};
    // When the woken stream ran again (max: not yet); written by the audio
    // thread, set back by woken().
    std::atomic<Clock::rep> m_ranAt{Clock::time_point::max().time_since_epoch().count()};
    std::atomic<int> m_wakeBlocks{0}; // blocks since the wake (the audio thread counts, woken() clears)
    // Audio thread only.
    std::int64_t m_frame = 0;  // first frame of the current block (64 bits: hours of frames)
    int m_blockFrames = 0;
    Clock::time_point m_lastBlock{};
    int m_lateBlocks = 0;           // blocks in a row that came after frame 0 would have them
    Clock::time_point m_lateZero{}; // frame 0 as those blocks put it
    Clock::time_point m_windowStart{};
    Clock::time_point m_zeroNow{}, m_zeroPrevious{}; // frame 0, this window and the last
    int m_largestNow = 0, m_largestPrevious = 0;      // the largest block, likewise
    bool m_byGraph = false;                           // this block's time is the graph's
    GraphTime m_graph{};
    // From a cycle's start to its frame 0 heard, the most of this window
    // and the last (blocks timed by the graph only).
    Clock::duration m_deviceNow{}, m_devicePrevious{};
};
