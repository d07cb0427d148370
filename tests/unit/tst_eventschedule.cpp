// The schedule of the built-in synthesizer's messages: when a message sent
// at a time is due in the blocks rendered, through a stalled stream and a
// slow wake.
#include <synth/builtinsynth.h>
#include <synth/eventschedule.h>

#include <QtTest>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {
constexpr double kRate = BuiltinSynthDevice::kSampleRate;
} // namespace

class TestEventSchedule : public QObject {
    Q_OBJECT
private slots:
    void scheduleFollowsAStalledStream();
    void notesPlayedWhileAStreamWakesSoundLate_data();
    void notesPlayedWhileAStreamWakesSoundLate();
    void tapsDuringAWakeDoNotSoundAtOnce_data();
    void tapsDuringAWakeDoNotSoundAtOnce();
    void theWakeEndsWhenTheStreamRuns_data();
    void theWakeEndsWhenTheStreamRuns();
    void lateTapsAmongKeptMessagesAreDropped_data();
    void lateTapsAmongKeptMessagesAreDropped();
    void keysDuringAnOutageAskForTheNextOutput_data();
    void keysDuringAnOutageAskForTheNextOutput();
    void notesAreHeardAFixedDelayAfterThemByTheGraphsClock_data();
    void notesAreHeardAFixedDelayAfterThemByTheGraphsClock();
    void aMessageGoesToTheFrameTheGraphHearsItAt_data();
    void aMessageGoesToTheFrameTheGraphHearsItAt();
};

void TestEventSchedule::scheduleFollowsAStalledStream()
{
    // The stream stalls for 40 ms (less than a stream break) and then runs
    // on, later than before: what is rendered now is heard 40 ms later than
    // the blocks before said. A note sent after a few blocks must be as
    // quick as before the stall, not 40 ms slower.
    using namespace std::chrono;
    constexpr int block = BuiltinSynthDevice::kPipeWireQuantum;
    EventSchedule schedule(int(kRate), BuiltinSynthDevice::kEventMargin, block);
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
    EventSchedule schedule(int(kRate), BuiltinSynthDevice::kEventMargin, block);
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

void TestEventSchedule::tapsDuringAWakeDoNotSoundAtOnce_data()
{
    QTest::addColumn<bool>("timed");
    QTest::addColumn<int>("wakeMs");
    QTest::addColumn<int>("taps");      // keys tapped 200 ms apart from the wake on, each held 100 ms
    QTest::addColumn<bool>("lastHeld"); // the last still held when the stream runs
    QTest::addColumn<int>("noteOns");   // sounding when the stream runs
    QTest::newRow("15 taps in a 2.9 s wake, the last held") << true << 2900 << 15 << true << 1;
    QTest::newRow("the same, an output that says nothing of its timing") << false << 2900 << 15 << true << 1;
    QTest::newRow("3 taps in a 0.7 s wake, all released") << true << 700 << 3 << false << 0;
    QTest::newRow("the key that woke it, held") << true << 1500 << 1 << true << 1;
}

void TestEventSchedule::tapsDuringAWakeDoNotSoundAtOnce()
{
    // A device slow to wake: keys tapped and released meanwhile would all
    // sound in the first block, one smear. Those already released are
    // dropped, note-on and note-off; a key still held sounds, and its
    // note-off comes when it is released.
    QFETCH(bool, timed);
    QFETCH(int, wakeMs);
    QFETCH(int, taps);
    QFETCH(bool, lastHeld);
    QFETCH(int, noteOns);
    using namespace std::chrono;
    constexpr int block = BuiltinSynthDevice::kPipeWireQuantum;
    EventSchedule schedule(int(kRate), BuiltinSynthDevice::kEventMargin, block);
    schedule.restart(timed);
    auto t = EventSchedule::Clock::time_point(seconds(100));
    const auto blockTime = duration_cast<EventSchedule::Clock::duration>(duration<double>(block / kRate));
    for (int k = 0; k < 100; ++k, t += blockTime)
        schedule.beginBlock(t, block);
    t += seconds(20); // resting
    const auto pressed = t;
    for (int i = 0; i < taps; ++i) {
        const auto down = pressed + milliseconds(200 * i);
        const std::uint8_t note = std::uint8_t(48 + i);
        schedule.push(MidiMessage{{0x90, note, 100}, 3}, down);
        if (i == 0)
            schedule.woken(pressed);
        if (i + 1 < taps || !lastHeld)
            schedule.push(MidiMessage{{0x80, note, 64}, 3}, down + milliseconds(100));
    }
    t = pressed + milliseconds(wakeMs);
    int ons = 0, offs = 0;
    MidiMessage m;
    long frame = 0;
    schedule.beginBlock(t, block);
    while (schedule.takeDue(block, m, frame))
        ++((m.bytes[0] & 0xF0) == 0x90 ? ons : offs);
    QCOMPARE(ons, noteOns);
    QCOMPARE(offs, 0);
    // The held key's release, played in time.
    if (lastHeld) {
        t += blockTime;
        schedule.push(MidiMessage{{0x80, std::uint8_t(48 + taps - 1), 64}, 3}, t);
        int released = 0;
        for (int k = 0; k < 10; ++k, t += blockTime) {
            schedule.beginBlock(t, block);
            while (schedule.takeDue(block, m, frame))
                released += (m.bytes[0] & 0xF0) == 0x80 && m.bytes[1] == 48 + taps - 1;
        }
        QCOMPARE(released, 1);
    }
}

void TestEventSchedule::theWakeEndsWhenTheStreamRuns_data()
{
    QTest::addColumn<int>("burst");    // blocks the server asks for at once at the wake
    QTest::addColumn<int>("runsAtMs"); // when the device runs, paced from then on
    QTest::addColumn<int>("stopsAtMs"); // when the stream stops again (0: never)
    QTest::addColumn<int>("sentAtMs"); // a note-on, held
    QTest::addColumn<int>("backAtMs"); // when the stream calls back again
    QTest::addColumn<bool>("played");
    QTest::newRow("sent while the device wakes, after the server's buffers at once")
        << 2 << 2000 << 0 << 1000 << 2000 << true;
    QTest::newRow("sent during an outage right after the wake")
        << 0 << 200 << 400 << 600 << 1600 << false;
    QTest::newRow("sent during an outage after the buffers at once and the run")
        << 2 << 300 << 500 << 700 << 2500 << false;
}

void TestEventSchedule::theWakeEndsWhenTheStreamRuns()
{
    // The notes played while a woken stream's device wakes are late, not
    // lost. Once the device runs, a stream that stops is an outage as any,
    // however soon after the wake: what was played meanwhile stays silent.
    // The buffers a server may ask for at once, before the device runs, are
    // not the device running.
    QFETCH(int, burst);
    QFETCH(int, runsAtMs);
    QFETCH(int, stopsAtMs);
    QFETCH(int, sentAtMs);
    QFETCH(int, backAtMs);
    QFETCH(bool, played);
    using namespace std::chrono;
    constexpr int block = BuiltinSynthDevice::kPipeWireQuantum;
    EventSchedule schedule(int(kRate), BuiltinSynthDevice::kEventMargin, block);
    auto t = EventSchedule::Clock::time_point(seconds(100));
    const auto blockTime = duration_cast<EventSchedule::Clock::duration>(duration<double>(block / kRate));
    for (int k = 0; k < 100; ++k, t += blockTime)
        schedule.beginBlock(t, block);
    const auto woken = t + seconds(20);
    schedule.woken(woken);
    MidiMessage m;
    long frame = 0;
    int sounded = 0;
    bool sent = false;
    auto blockAt = [&](EventSchedule::Clock::time_point at) {
        if (!sent && at >= woken + milliseconds(sentAtMs)) {
            schedule.push(MidiMessage{{0x90, 60, 100}, 3}, woken + milliseconds(sentAtMs));
            sent = true;
        }
        schedule.beginBlock(at, block);
        while (schedule.takeDue(block, m, frame))
            ++sounded;
    };
    for (int k = 0; k < burst; ++k)
        blockAt(woken + milliseconds(1));
    const auto stops = stopsAtMs ? woken + milliseconds(stopsAtMs) : EventSchedule::Clock::time_point::max();
    for (t = woken + milliseconds(runsAtMs); t < stops && t < woken + milliseconds(runsAtMs + 500); t += blockTime)
        blockAt(t);
    if (stopsAtMs)
        for (t = woken + milliseconds(backAtMs); t < woken + milliseconds(backAtMs + 100); t += blockTime)
            blockAt(t);
    QVERIFY(sent);
    QCOMPARE(sounded, played ? 1 : 0);
}


void TestEventSchedule::lateTapsAmongKeptMessagesAreDropped_data()
{
    // Messages kept while nothing could play them, as "on/off/other note,
    // milliseconds before they are played" (on 0: a note-on at velocity 0);
    // what is left of them, by index.
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QList<int>>("left");
    QTest::newRow("a tap long ago") << QStringList{"on 60 500", "off 60 450"} << QList<int>{};
    QTest::newRow("a tap a moment ago") << QStringList{"on 60 80", "off 60 20"} << QList<int>{0, 1};
    QTest::newRow("a key held") << QStringList{"on 60 500"} << QList<int>{0};
    QTest::newRow("released by a note-on at velocity 0") << QStringList{"on 60 500", "on0 60 450"} << QList<int>{};
    QTest::newRow("another key's release ends no tap")
        << QStringList{"on 60 500", "off 62 450", "cc 7 400"} << QList<int>{0, 1, 2};
    QTest::newRow("a key tapped twice, then held")
        << QStringList{"on 60 500", "off 60 450", "on 60 400", "off 60 350", "on 60 300"} << QList<int>{4};
    QTest::newRow("an instrument change between stays")
        << QStringList{"on 60 500", "pc 19 480", "off 60 450"} << QList<int>{1};
}

void TestEventSchedule::lateTapsAmongKeptMessagesAreDropped()
{
    QFETCH(QStringList, kept);
    QFETCH(QList<int>, left);
    const auto now = EventSchedule::Clock::time_point(std::chrono::seconds(100));
    std::vector<EventSchedule::Kept> messages;
    for (const QString& text : kept) {
        const QStringList part = text.split(' ');
        const std::uint8_t data = std::uint8_t(part[1].toInt());
        const MidiMessage m = part[0] == "on"    ? MidiMessage{{0x90, data, 100}, 3}
                              : part[0] == "on0" ? MidiMessage{{0x90, data, 0}, 3}
                              : part[0] == "off" ? MidiMessage{{0x80, data, 64}, 3}
                              : part[0] == "pc"  ? MidiMessage{{0xC0, data, 0}, 2}
                                                 : MidiMessage{{0xB0, data, 100}, 3};
        messages.push_back({m, now - std::chrono::milliseconds(part[2].toInt())});
    }
    const std::vector<EventSchedule::Kept> before = messages;
    EventSchedule::dropLateTaps(messages, now);
    QCOMPARE(int(messages.size()), int(left.size()));
    for (int i = 0; i < left.size(); ++i)
        QVERIFY2(messages[std::size_t(i)].stamp == before[std::size_t(left[i])].stamp
                     && messages[std::size_t(i)].message.bytes == before[std::size_t(left[i])].message.bytes,
                 qPrintable(QStringLiteral("message %1 left is not message %2 kept").arg(i).arg(left[i])));
}

void TestEventSchedule::keysDuringAnOutageAskForTheNextOutput_data()
{
    // Times from the start of the first try at an output after a loss; where
    // it fails (a server that does not answer for 2 s), the next begins at
    // 2500 ms.
    QTest::addColumn<bool>("firstFails");
    QTest::addColumn<int>("downMs");
    QTest::addColumn<int>("upMs"); // -1: still held
    QTest::addColumn<int>("runsAtMs"); // the stream of the try that plays, from then on
    QTest::addColumn<int>("stallMs"); // with a stall of that long from 100 ms after it runs (0: none)
    QTest::addColumn<int>("noteOns");
    QTest::newRow("pressed while a try fails, held: it asked for the next, which is waited for")
        << true << 1500 << -1 << 2510 << 0 << 1;
    QTest::newRow("the same, a server that answers the next try a second late")
        << true << 1500 << -1 << 3500 << 0 << 1;
    QTest::newRow("pressed just before the next try, held, a second late") << true << 2450 << -1 << 3500 << 0 << 1;
    QTest::newRow("pressed just before the first try, held, a second late") << false << -50 << -1 << 1000 << 0 << 1;
    QTest::newRow("tapped while a try fails") << true << 1500 << 1600 << 2510 << 0 << 0;
    QTest::newRow("tapped just before the next try, a server that answers a second late")
        << true << 2450 << 2550 << 3500 << 0 << 0;
    QTest::newRow("tapped just before the first try, a server that answers a second late")
        << false << -50 << 50 << 1000 << 0 << 0;
    QTest::newRow("pressed before the try that failed, held") << true << -500 << -1 << 2510 << 0 << 0;
    QTest::newRow("pressed while the stream that is back stalls, held") << true << 2700 << -1 << 2510 << 300 << 0;
}

void TestEventSchedule::keysDuringAnOutageAskForTheNextOutput()
{
    // While there is no output, a key asks for one and is played when it
    // plays, however long it takes to come, if it is still held: nothing
    // else played meanwhile sounds when the output is back (a tap that
    // asked included: released long ago, it would sound late and alone).
    // The keys that asked are those since the last try began (the output
    // keeper tells the schedule at each try), not only those of a moment
    // before the try that plays: a key played while a try failed asked for
    // the next, which comes up to half a second later and may be answered a
    // second after that.
    QFETCH(bool, firstFails);
    QFETCH(int, downMs);
    QFETCH(int, upMs);
    QFETCH(int, runsAtMs);
    QFETCH(int, stallMs);
    QFETCH(int, noteOns);
    using namespace std::chrono;
    constexpr int block = BuiltinSynthDevice::kPipeWireQuantum;
    EventSchedule schedule(int(kRate), BuiltinSynthDevice::kEventMargin, block);
    const auto blockTime = duration_cast<EventSchedule::Clock::duration>(duration<double>(block / kRate));
    auto t = EventSchedule::Clock::time_point(seconds(100));
    schedule.restart(true, t);
    for (int k = 0; k < 100; ++k, t += blockTime)
        schedule.beginBlock(t, block);
    const auto tried = t + milliseconds(300); // the output lost, and the first try
    const auto at = [&](int ms) { return tried + milliseconds(ms); };
    const std::uint8_t note = 60;
    bool down = false, up = false;
    auto keysUntil = [&](EventSchedule::Clock::time_point now) {
        if (!down && at(downMs) <= now) {
            schedule.push(MidiMessage{{0x90, note, 100}, 3}, at(downMs));
            down = true;
        }
        if (upMs >= 0 && !up && at(upMs) <= now) {
            schedule.push(MidiMessage{{0x80, note, 64}, 3}, at(upMs));
            up = true;
        }
    };
    keysUntil(tried);
    schedule.restart(true, tried);
    if (firstFails) {
        keysUntil(at(2000));
        schedule.restart(true, tried); // it failed
        keysUntil(at(2500));
        schedule.restart(true, tried); // the next try: asked for since the last began
    }
    int ons = 0;
    MidiMessage m;
    long frame = 0;
    for (t = at(runsAtMs); t < at(runsAtMs + 1000); t += blockTime) {
        if (stallMs && t >= at(runsAtMs + 100) && t < at(runsAtMs + 100 + stallMs))
            continue;
        keysUntil(t);
        schedule.beginBlock(t, block);
        while (schedule.takeDue(block, m, frame))
            ons += (m.bytes[0] & 0xF0) == 0x90;
    }
    QVERIFY(down);
    QCOMPARE(ons, noteOns);
}

void TestEventSchedule::notesAreHeardAFixedDelayAfterThemByTheGraphsClock_data()
{
    QTest::addColumn<int>("quantum");
    QTest::addColumn<double>("deviceMs");  // from a cycle's start to its first frame heard
    QTest::addColumn<double>("jitter");    // callbacks late by up to this much of a cycle, at random
    QTest::addColumn<int>("stallFrom");    // from this cycle on,
    QTest::addColumn<int>("stallCycles");  // this many callbacks come
    QTest::addColumn<double>("stallMs");   // this much later again
    QTest::addColumn<int>("moveAt");       // from this cycle on, the cycles lie
    QTest::addColumn<double>("moveMs");    // this much later (the device lost time)
    QTest::newRow("callbacks early in their cycles") << 128 << 0.0 << 0.05 << 0 << 0 << 0.0 << 0 << 0.0;
    QTest::newRow("callbacks anywhere in their cycles") << 128 << 0.0 << 0.9 << 0 << 0 << 0.0 << 0 << 0.0;
    QTest::newRow("5.3 ms to the device, callbacks anywhere") << 128 << 5.333 << 0.9 << 0 << 0 << 0.0 << 0 << 0.0;
    QTest::newRow("the thread late by 4 ms for 6 cycles of 1024") << 1024 << 2.0 << 0.05 << 20 << 6 << 4.0 << 0 << 0.0;
    QTest::newRow("the device's cycles move 5 ms later") << 128 << 0.0 << 0.05 << 0 << 0 << 0.0 << 200 << 5.0;
    QTest::newRow("256 frames, first callback late, then anywhere") << 256 << 1.0 << 0.9 << 0 << 1 << 3.0 << 0 << 0.0;
}

void TestEventSchedule::notesAreHeardAFixedDelayAfterThemByTheGraphsClock()
{
    // Keys 10 ms apart over a second; the graph tells when each cycle starts
    // and when its first frame is heard. Each note must be heard the same
    // delay after it was sent (one cycle, the way to the device and the
    // margin), however late in its cycle the audio thread ran: placed by
    // when the callbacks come, they would move with them.
    QFETCH(int, quantum);
    QFETCH(double, deviceMs);
    QFETCH(double, jitter);
    QFETCH(int, stallFrom);
    QFETCH(int, stallCycles);
    QFETCH(double, stallMs);
    QFETCH(int, moveAt);
    QFETCH(double, moveMs);
    using namespace std::chrono;
    using Clock = EventSchedule::Clock;
    const auto span = [](double ms) { return duration_cast<Clock::duration>(duration<double, std::milli>(ms)); };
    EventSchedule schedule(int(kRate), BuiltinSynthDevice::kEventMargin, quantum);
    const Clock::time_point start(seconds(100));
    const double cycleMs = 1000.0 * quantum / kRate;
    const Clock::duration expected = span(cycleMs + deviceMs) + BuiltinSynthDevice::kEventMargin;
    QRandomGenerator random(42);
    std::vector<Clock::time_point> stamps;
    for (int j = 0; j < 100; ++j)
        stamps.push_back(start + milliseconds(50 + 10 * j));
    const Clock::time_point movedAt = start + span(moveAt * cycleMs);
    std::size_t pushed = 0, taken = 0;
    double lowest = 1e9, highest = -1e9;
    const int cycles = int(1200 / cycleMs);
    for (int n = 0; n < cycles && taken < stamps.size(); ++n) {
        const double moved = moveAt > 0 && n >= moveAt ? moveMs : 0.0;
        EventSchedule::GraphTime graph;
        graph.cycleStart = start + span(n * cycleMs + moved);
        graph.heard = graph.cycleStart + span(deviceMs);
        graph.rate = kRate;
        double lateMs = jitter * cycleMs * random.generateDouble();
        if (n >= stallFrom && n < stallFrom + stallCycles)
            lateMs += stallMs;
        const Clock::time_point now = graph.cycleStart + span(lateMs);
        // What was sent before the callback ran is there for it.
        for (; pushed < stamps.size() && stamps[pushed] <= now; ++pushed)
            QVERIFY(schedule.push(MidiMessage{{0x90, quint8(40 + pushed % 40), 100}, 3}, stamps[pushed]));
        schedule.beginBlock(now, quantum, &graph);
        MidiMessage m;
        long frame = 0;
        while (schedule.takeDue(quantum, m, frame)) {
            const Clock::time_point stamp = stamps[taken++];
            QVERIFY(frame >= 0 && frame < quantum);
            // A note in flight when the device lost time is late: no other.
            if (moveAt > 0 && stamp > movedAt - 2 * expected && stamp < movedAt + expected)
                continue;
            const double heardMs = duration<double, std::milli>(graph.heard - stamp).count() + 1000.0 * frame / kRate;
            lowest = std::min(lowest, heardMs);
            highest = std::max(highest, heardMs);
        }
    }
    QCOMPARE(taken, stamps.size());
    const double expectedMs = duration<double, std::milli>(expected).count();
    const double frameMs = 1000.0 / kRate;
    QVERIFY2(highest - lowest <= 1.01 * frameMs && lowest >= expectedMs - frameMs && highest <= expectedMs + frameMs,
             qPrintable(QStringLiteral("heard %1 to %2 ms after they were sent, %3 ms expected")
                            .arg(lowest, 0, 'f', 3)
                            .arg(highest, 0, 'f', 3)
                            .arg(expectedMs, 0, 'f', 3)));
    QCOMPARE(duration_cast<microseconds>(schedule.delay()).count(), duration_cast<microseconds>(expected).count());
}

void TestEventSchedule::aMessageGoesToTheFrameTheGraphHearsItAt_data()
{
    // One block of 128 frames whose cycle starts at 0 and is heard 5 ms
    // later: a message is heard 128 frames + 5 ms + the margin (7.917 ms)
    // after it was sent.
    QTest::addColumn<int>("stampUs"); // from the cycle's start
    QTest::addColumn<bool>("intoSilence");
    QTest::addColumn<int>("frame"); // -1: not due in this block
    QTest::newRow("sent 2 ms before the cycle") << -2000 << false << 44;
    QTest::newRow("sent right after the cycle before began") << -2600 << false << 15;
    QTest::newRow("sent during the cycle: the next block's") << 500 << false << -1;
    QTest::newRow("late: sent before the cycle before") << -3000 << false << 0;
    QTest::newRow("long late") << -50000 << false << 0;
    QTest::newRow("into silence: at the block's start") << -2000 << true << 0;
}

void TestEventSchedule::aMessageGoesToTheFrameTheGraphHearsItAt()
{
    QFETCH(int, stampUs);
    QFETCH(bool, intoSilence);
    QFETCH(int, frame);
    using namespace std::chrono;
    constexpr int block = BuiltinSynthDevice::kPipeWireQuantum;
    EventSchedule schedule(int(kRate), BuiltinSynthDevice::kEventMargin, block);
    EventSchedule::GraphTime graph;
    graph.cycleStart = EventSchedule::Clock::time_point(seconds(100));
    graph.heard = graph.cycleStart + milliseconds(5);
    graph.rate = kRate;
    schedule.push(MidiMessage{{0x90, 60, 100}, 3}, graph.cycleStart + microseconds(stampUs), intoSilence);
    // The callback runs 1.9 ms into its cycle: that moves no frame.
    schedule.beginBlock(graph.cycleStart + microseconds(1900), block, &graph);
    MidiMessage m;
    long at = -1;
    const bool due = schedule.takeDue(block, m, at);
    QCOMPARE(due ? int(at) : -1, frame);
    EventSchedule::Clock::time_point heard;
    QVERIFY(schedule.heardAt(44, heard));
    QCOMPARE(duration_cast<microseconds>(heard - graph.cycleStart).count(), 5916); // 5 ms and 44 frames
}

QTEST_APPLESS_MAIN(TestEventSchedule)
#include "tst_eventschedule.moc"
