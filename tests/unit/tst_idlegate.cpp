// The gate of the built-in synthesizer's audio thread: silence that lets it
// sleep and the stream rest, a message that wakes it, and an output that
// stopped calling back told from one asleep in the gate.
#include "offlinesynth.h"

#include <synth/idlegate.h>

#include <QtTest>

#include <atomic>
#include <thread>

namespace {
constexpr auto kLimit = std::chrono::milliseconds(300);

// Feeds the gate silent blocks until the audio thread would sleep.
void renderSilence(IdleGate& gate)
{
    for (long f = 0; f < IdleGate::kSilentFramesBeforeSleep; f += 192)
        gate.blockRendered(true, 192);
}
} // namespace

class TestIdleGate : public QObject {
    Q_OBJECT
private slots:
    void gateTellsALostOutputFromASleepingOne();
    void gateJustWokenIsNeverLost();
};

void TestIdleGate::gateTellsALostOutputFromASleepingOne()
{
    FakeClock clock;
    IdleGate gate([&clock] { return clock.now(); });
    gate.reset();
    gate.waitWhileIdle(); // a block: not silent long enough to sleep
    gate.blockRendered(false, 192);
    clock.advance(std::chrono::milliseconds(200));
    QVERIFY(!gate.silentFor(kLimit));
    clock.advance(std::chrono::milliseconds(200)); // no callback for 400 ms
    QVERIFY(gate.silentFor(kLimit));
    gate.blockRendered(false, 192);                // it calls back again
    QVERIFY(!gate.silentFor(kLimit));

    // Silent for half a second: quiet, no rendering needed; for 30 s: the
    // stream may rest; a message ends both.
    for (long f = 0; f < IdleGate::kSilentFramesBeforeSleep - 192; f += 192)
        gate.blockRendered(true, 192);
    QVERIFY(!gate.quiet());
    gate.blockRendered(true, 192);
    QVERIFY(gate.quiet() && !gate.restful());
    for (long f = 0; f < IdleGate::kSilentFramesBeforeRest; f += 4800)
        gate.blockRendered(true, 4800);
    QVERIFY(gate.restful());
    gate.wake();
    QVERIFY(!gate.quiet() && !gate.restful());
    gate.blockRendered(false, 192);

    // Asleep in the gate for a long time is not lost.
    renderSilence(gate);
    std::thread audio([&gate] { gate.waitWhileIdle(); });
    QTRY_VERIFY(gate.sleeping());
    clock.advance(std::chrono::seconds(5));
    QVERIFY(!gate.silentFor(kLimit));
    gate.wake();
    audio.join();
    QVERIFY(!gate.silentFor(kLimit));
}

void TestIdleGate::gateJustWokenIsNeverLost()
{
    // A sender checks while the audio thread wakes from a long sleep: at no
    // moment may the thread look both awake and long unseen.
    FakeClock clock;
    IdleGate gate([&clock] { return clock.now(); });
    gate.reset();
    int lostSeen = 0;
    for (int round = 0; round < 200; ++round) {
        renderSilence(gate);
        std::atomic<bool> done{false};
        std::thread audio([&] {
            gate.waitWhileIdle();
            done = true;
        });
        while (!gate.sleeping())
            std::this_thread::yield();
        clock.advance(std::chrono::seconds(10));
        gate.wake();
        while (!done)
            lostSeen += gate.silentFor(kLimit) ? 1 : 0;
        audio.join();
        gate.blockRendered(false, 192);
    }
    QCOMPARE(lostSeen, 0);
}

QTEST_APPLESS_MAIN(TestIdleGate)
#include "tst_idlegate.moc"
