// The built-in synth's housekeeping: its outputs (which are tried, in which
// order and how, the one that plays) and the thread that replaces one that
// is lost, asks RTKit for the audio thread's priority and tidies the engine,
// all off the audio thread and off the caller's.
#pragma once

#include "periodcount.h"
#include "synthoutput.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SynthEngine;

/// Keeps the engine playing and tidy: starts the first of the drivers that
/// plays, and on its housekeeping thread replaces one that is lost (paced
/// so that a dead server costs next to nothing), asks RTKit for an audio
/// thread the kernel would not make real-time, and lets go of the
/// instruments no channel holds.
///
/// Its locks: the output lock, held while an output is made or replaced
/// (the caller only tries it); the house lock, guarding the thread's stop
/// and pokes, held by anyone only for a moment. The rest is atomic or the
/// housekeeping thread's own.
class Housekeeper {
public:
    using Clock = std::chrono::steady_clock;

    /// The outputs tried when none are chosen, in turn: the table's order.
    static std::vector<std::string> defaultDrivers();

    /// How long an output of ours may go without calling back, while not
    /// resting, before it counts as lost and is replaced.
    static constexpr auto kAudioLostAfter = std::chrono::milliseconds(300);
    /// The pause between one failed attempt to start an output and the next.
    static constexpr auto kRestartEvery = std::chrono::seconds(2);
    /// With no output, a key asks for one at once: no sooner than this after
    /// the last try, so that a dead server is not asked at every key.
    static constexpr auto kRestartAtKey = std::chrono::milliseconds(500);
    /// Keys count as being played for this long after the last, and then
    /// outputs are tried only this often.
    static constexpr auto kKeysRecent = std::chrono::seconds(30);
    static constexpr auto kRestartWhenIdle = std::chrono::seconds(15);

    /// `drivers` are tried in turn (none: no output, the engine is rendered
    /// by its caller); each output renders `engine`, and a new one restarts
    /// its schedule and gate.
    Housekeeper(std::vector<std::string> drivers, SynthEngine& engine);
    ~Housekeeper();

    /// The opener: starts the first output that plays; false with the
    /// drivers tried, and why each did not start, in `tried`.
    bool start(std::string& tried);
    /// Starts the housekeeping thread: once there is a synth to keep (the
    /// SoundFont's reader, when it is in).
    void startHousekeeping();
    /// Ends the housekeeping thread, then the output.
    void stop();

    /// The caller, or the reader with what was sent during the read: sound
    /// is coming; a sleeping gate lets the audio thread go, and a resting
    /// output plays again. An output being replaced is not waited for.
    void wake();
    /// The caller, after each message it sent: a key with no output asks
    /// for one, and a sleeping housekeeping thread looks again.
    void sent();
    /// The caller, after a message kept for the SoundFont's read (the
    /// housekeeping thread has yet to begin its looks).
    void sentEarly() { m_lastSend = Clock::now().time_since_epoch().count(); }

private:
    /// Starts the first output that plays; `afterLoss`: one that replaces
    /// an output that was lost.
    bool startAudio(std::string& tried, bool afterLoss);
    void stopAudio();
    bool audioLost() const;
    void housekeep();
    /// Until the next look is due, or a poke; false once the thread is to end.
    bool houseWait(std::unique_lock<std::mutex>& lock);
    void houseLook();
    /// How long after the last try at an output the next is due.
    Clock::duration retryEvery() const;
    void poke();

    const std::vector<std::string> m_drivers;
    const bool m_offline = m_drivers.empty();
    SynthEngine& m_engine;
    /// The quanta PipeWire's streams ask for, kept from one to the one that
    /// replaces it.
    PeriodCount m_pipeWireQuanta;
    /// Held while an output is made or replaced; the caller only tries it.
    std::mutex m_outputLock;
    /// The output that plays (PipeWire natively, a PulseAudio server, or one
    /// of FluidSynth's drivers); replaced only under m_outputLock.
    std::unique_ptr<SynthOutput> m_output;
    /// How many of the drivers a new output may be sought among: all at
    /// first, then those up to the one that played.
    std::size_t m_driversToTry = 0;
    /// When the caller last sent (steady clock ticks), and whether the
    /// housekeeping thread sleeps until it is poked: only then does a send
    /// take its lock to wake it.
    std::atomic<Clock::rep> m_lastSend{0};
    std::atomic<bool> m_houseAsleep{false};
    /// Whether the last try at an output failed (the housekeeping thread
    /// writes it), and whether a message was sent since (the caller).
    std::atomic<bool> m_noOutput{false};
    std::atomic<bool> m_keyWithoutOutput{false};
    std::thread m_housekeeper;
    std::mutex m_houseMutex;
    std::condition_variable m_houseWake;
    bool m_houseStop = false; // under m_houseMutex
    bool m_poked = false;     // likewise
    Clock::time_point m_lastTry{}; // the housekeeping thread's last try at an output
    /// When the last try that found no output began, by the schedule's clock
    /// (min: an output plays); the opener's and the housekeeping thread's.
    Clock::time_point m_lastTryBegan = Clock::time_point::min();
};
