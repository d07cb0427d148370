// The schedule of the built-in synthesizer's messages: when a message sent
// at a time is due in the blocks rendered, through a stalled stream and a
// slow wake.
#include <synth/builtinsynth.h>
#include <synth/eventschedule.h>

#include <QtTest>

#include <chrono>

namespace {
constexpr double kRate = BuiltinSynthDevice::kSampleRate;
} // namespace

class TestEventSchedule : public QObject {
    Q_OBJECT
private slots:
    void scheduleFollowsAStalledStream();
    void notesPlayedWhileAStreamWakesSoundLate_data();
    void notesPlayedWhileAStreamWakesSoundLate();
};

void TestEventSchedule::scheduleFollowsAStalledStream()
{
    // The stream stalls for 40 ms (less than a stream break) and then runs
    // on, later than before: what is rendered now is heard 40 ms later than
    // the blocks before said. A note sent after a few blocks must be as
    // quick as before the stall, not 40 ms slower.
    using namespace std::chrono;
    constexpr int block = BuiltinSynthDevice::kPipeWireQuantum;
    EventSchedule schedule(int(kRate), BuiltinSynthDevice::kSynthStep / 2, BuiltinSynthDevice::kEventMargin, block);
    const auto start = EventSchedule::Clock::time_point(seconds(100));
    auto blockTime = [&](long k, milliseconds stall) {
        return start + duration_cast<EventSchedule::Clock::duration>(duration<double>(k * block / kRate)) + stall;
    };
    // From the stamp of a note sent at block `sentAt` to the moment its frame
    // is heard (a block is heard as it is rendered, plus a constant).
    auto latency = [&](long& k, milliseconds stall) {
        const auto stamp = blockTime(k, stall);
        schedule.push(MidiMessage{{0x90, 60, 127}, 3}, stamp);
        for (;; ++k) {
            schedule.beginBlock(blockTime(k, stall), block);
            MidiMessage m;
            long frame = 0;
            if (schedule.takeDue(block, m, frame))
                return duration<double, std::milli>(blockTime(k, stall) + microseconds(long(1e6 * frame / kRate)) - stamp)
                    .count();
            if (k > 100000)
                return -1.0;
        }
    };
    long k = 0;
    for (; k < long(kRate) / block; ++k)
        schedule.beginBlock(blockTime(k, milliseconds(0)), block);
    const double before = latency(k, milliseconds(0));
    for (const long end = k + 10; k < end; ++k)
        schedule.beginBlock(blockTime(k, milliseconds(0)), block);
    const long stalledAt = k;
    for (const long end = k + 8; k < end; ++k)
        schedule.beginBlock(blockTime(k, milliseconds(40)), block);
    const double after = latency(k, milliseconds(40));
    qInfo("from sending to sound: %.1f ms before the stall, %.1f ms %.0f ms after it", before, after,
          1000.0 * (k - stalledAt) * block / kRate);
    QVERIFY(before > 0);
    QVERIFY2(after <= before + 1.0, qPrintable(QStringLiteral("%1 ms after the stall, %2 ms before").arg(after).arg(before)));
}

void TestEventSchedule::notesPlayedWhileAStreamWakesSoundLate_data()
{
    QTest::addColumn<bool>("woken");
    QTest::addColumn<int>("firstBlockMs");
    QTest::addColumn<int>("played"); // of the three notes sent before the first block
    QTest::newRow("a wake, first block after 0.2 s") << true << 200 << 3;
    QTest::newRow("a wake, first block after 1.5 s") << true << 1500 << 3;
    QTest::newRow("a wake, first block after 5 s: the note past the grace is lost") << true << 5000 << 2;
    QTest::newRow("no wake: an outage") << false << 500 << 0;
}

void TestEventSchedule::notesPlayedWhileAStreamWakesSoundLate()
{
    // A resting stream is woken by a key, and its device takes a while to
    // run: that key and the two played meanwhile sound when it does, and
    // the next key is in time again. A stream that stopped without a wake,
    // or stays away past the wake's grace, is an outage: what was played
    // meanwhile stays silent.
    QFETCH(bool, woken);
    QFETCH(int, firstBlockMs);
    QFETCH(int, played);
    using namespace std::chrono;
    constexpr int block = BuiltinSynthDevice::kPipeWireQuantum;
    EventSchedule schedule(int(kRate), BuiltinSynthDevice::kSynthStep / 2, BuiltinSynthDevice::kEventMargin, block);
    auto t = EventSchedule::Clock::time_point(seconds(100));
    const auto blockTime = duration_cast<EventSchedule::Clock::duration>(duration<double>(block / kRate));
    for (int k = 0; k < 100; ++k, t += blockTime)
        schedule.beginBlock(t, block);
    t += seconds(20); // resting
    const auto pressed = t;
    schedule.push(MidiMessage{{0x90, 60, 100}, 3}, pressed);
    if (woken)
        schedule.woken(pressed);
    schedule.push(MidiMessage{{0x90, 64, 100}, 3}, pressed + milliseconds(firstBlockMs / 3));
    schedule.push(MidiMessage{{0x90, 67, 100}, 3}, pressed + milliseconds(2 * firstBlockMs / 3));
    t = pressed + milliseconds(firstBlockMs);
    int taken = 0;
    MidiMessage m;
    long frame = 0;
    for (int k = 0; k < 10; ++k, t += blockTime) {
        schedule.beginBlock(t, block);
        while (schedule.takeDue(block, m, frame))
            ++taken;
    }
    QCOMPARE(taken, played);
    // The next key, with the stream running: due a fixed delay after it.
    const auto next = t;
    schedule.push(MidiMessage{{0x90, 72, 100}, 3}, next);
    double latencyMs = -1;
    for (int k = 0; k < 20 && latencyMs < 0; ++k, t += blockTime) {
        schedule.beginBlock(t, block);
        if (schedule.takeDue(block, m, frame))
            latencyMs = duration<double, std::milli>(t - next).count() + 1000.0 * frame / kRate;
    }
    QVERIFY2(latencyMs > 0 && latencyMs < 15, qPrintable(QStringLiteral("the next key after %1 ms").arg(latencyMs)));
}

QTEST_APPLESS_MAIN(TestEventSchedule)
#include "tst_eventschedule.moc"
