// The built-in synthesizer's outputs on their own: the PulseAudio output's
// buffer, which grows when it runs dry and gives back in time, the watch
// that tells a stream that stalled from one whose device wakes, what a
// PipeWire graph's cycles tell of gaps and of when their blocks are heard,
// the quantum asked of a graph at another rate, and a missing PipeWire server seen at once; stderr kept quiet
// while FluidSynth's JACK driver looks for a server, and given no program
// started meanwhile.
#include <synth/callbackwatch.h>
#include <synth/fluidlog.h>
#include <synth/periodcount.h>
#include <synth/pipewireoutput.h>
#include <synth/pulseoutput.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <fcntl.h>
#include <set>
#include <thread>
#include <unistd.h>

class TestSynthOutputs : public QObject {
    Q_OBJECT
private slots:
    void pulseBufferGrowsAndGivesBack();
    void aStreamStalledAfterItsWakeIsSeen_data();
    void aStreamStalledAfterItsWakeIsSeen();
    void aGraphCycleTellsOfAGap_data();
    void aGraphCycleTellsOfAGap();
    void theQuantumIsAskedAtTheGraphsRate_data();
    void theQuantumIsAskedAtTheGraphsRate();
    void aCycleTellsWhenItsBlockIsHeard_data();
    void aCycleTellsWhenItsBlockIsHeard();
    void noPipeWireServerIsSeenAtOnce();
    void pulseSilenceLetRunDryIsNoGap_data();
    void pulseSilenceLetRunDryIsNoGap();
    void quietStderrLeavesNoDescriptorToInherit();
};

void TestSynthOutputs::pulseBufferGrowsAndGivesBack()
{
    using namespace std::chrono;
    const auto t0 = PeriodCount::Clock::time_point(hours(1));
    PeriodCount count(2, 4);
    QCOMPARE(count.periods(), 2);
    QVERIFY(!count.filling(t0));
    // Runs dry three times: up to the most, no further.
    QVERIFY(count.ranDry(t0));
    QVERIFY(count.ranDry(t0 + seconds(1)));
    QVERIFY(!count.ranDry(t0 + seconds(2)));
    QCOMPARE(count.periods(), 4);
    // A stretch without running dry gives one back, the next another, never
    // below the least.
    const auto first = PeriodCount::kFirstStretch;
    QVERIFY(!count.filling(t0 + seconds(2) + first - seconds(1)));
    QVERIFY(count.filling(t0 + seconds(2) + first));
    QCOMPARE(count.periods(), 3);
    QVERIFY(!count.filling(t0 + seconds(2) + first + seconds(1)));
    QVERIFY(count.filling(t0 + seconds(2) + 2 * first));
    QCOMPARE(count.periods(), 2);
    QVERIFY(!count.filling(t0 + hours(1)));
    QCOMPARE(count.periods(), 2);

    // Given back and dry again soon after: the machine needs it; the next
    // stretch is twice as long, up to a most.
    auto t = t0 + hours(2);
    QVERIFY(count.ranDry(t));
    QVERIFY(count.filling(t + first));
    QVERIFY(count.ranDry(t + first + seconds(3)));
    QCOMPARE(count.stretch(), 2 * first);
    QVERIFY(!count.filling(t + first + seconds(3) + first));
    QVERIFY(count.filling(t + first + seconds(3) + 2 * first));
    for (int i = 0; i < 10; ++i) {
        t += hours(1);
        count.ranDry(t);
        count.filling(t + count.stretch());
        count.ranDry(t + count.stretch() + seconds(1));
    }
    QCOMPARE(count.stretch(), PeriodCount::kLongestStretch);
}

void TestSynthOutputs::aStreamStalledAfterItsWakeIsSeen_data()
{
    QTest::addColumn<int>("atOnce"); // calls right at the wake, before any pause
    QTest::addColumn<int>("paced");  // calls after them, each 5 ms after the last
    QTest::addColumn<bool>("stalled");
    QTest::newRow("nothing since the wake: the device still wakes") << 0 << 0 << false;
    QTest::newRow("two buffers at once, then nothing: the device still wakes") << 2 << 0 << false;
    QTest::newRow("running, then nothing: stalled") << 0 << 4 << true;
    QTest::newRow("two buffers at once, running, then nothing: stalled") << 2 << 4 << true;
}

void TestSynthOutputs::aStreamStalledAfterItsWakeIsSeen()
{
    // A server that hangs just after the stream woke and ran is a stall as
    // any, seen 0.3 s after its last call, not only once the wake's grace
    // of 3 s is over; a device that has not run yet is given that grace,
    // even after the one buffer or two a server asks for at once.
    QFETCH(int, atOnce);
    QFETCH(int, paced);
    QFETCH(bool, stalled);
    using namespace std::chrono;
    CallbackWatch watch;
    watch.woken();
    for (int i = 0; i < atOnce; ++i)
        watch.called(seconds(1)); // far longer than the time between them
    for (int i = 0; i < paced; ++i) {
        std::this_thread::sleep_for(milliseconds(5));
        watch.called(milliseconds(2));
    }
    std::this_thread::sleep_for(milliseconds(500));
    QCOMPARE(watch.stalled(milliseconds(300)), stalled);
}

void TestSynthOutputs::aGraphCycleTellsOfAGap_data()
{
    // The cycles one by one: "wake" (the stream started or woke), or the
    // clock's position@duration, with +XRUN for the device's lost frames
    // and /ID for a driver other than the first. `gaps` marks each cycle:
    // "!" told of a gap, "." did not.
    QTest::addColumn<QString>("cycles");
    QTest::addColumn<QString>("gaps");
    QTest::newRow("cycle after cycle") << "wake 0@128 128@128 256@128 384@128" << "....";
    QTest::newRow("a cycle missed") << "wake 0@128 128@128 256@128 512@128 640@128" << "...!.";
    QTest::newRow("the graph's quantum grows: no miss") << "wake 0@128 128@256 384@256 640@256" << "....";
    QTest::newRow("the graph's quantum shrinks, then a miss") << "wake 0@256 256@128 384@128 640@128" << "...!";
    QTest::newRow("the first cycle after a wake is slow") << "wake 0@128 9000@128 9128@128 9512@128" << "...!";
    QTest::newRow("the clock moved on while the stream rested")
        << "wake 0@128 128@128 256@128 wake 90000@128 90128@128 90256@128" << "......";
    QTest::newRow("the clock set back: no miss") << "wake 9000@128 9128@128 9256@128 1000@128 1128@128" << ".....";
    QTest::newRow("the clock wraps") << "wake 18446744073709551232@128 18446744073709551360@128 "
                                        "18446744073709551488@128 0@128 128@128 384@128"
                                     << ".....!";
    QTest::newRow("the device ran dry") << "wake 0@128 128@128 256@128 384@128+300 512@128+300 640@128+700"
                                        << "...!.!";
    QTest::newRow("the device ran dry while the stream rested")
        << "wake 0@128 128@128 256@128 wake 9000@128+500 9128@128+500 9256@128+500" << "......";
    QTest::newRow("another driver") << "wake 0@128 128@128 256@128 5000@128/7 5128@128/7 5384@128/7" << ".....!";
}

void TestSynthOutputs::aGraphCycleTellsOfAGap()
{
    QFETCH(QString, cycles);
    QFETCH(QString, gaps);
    PipeWireOutput::CycleHistory history;
    QString told;
    for (const QString& word : cycles.split(' ')) {
        if (word == QLatin1String("wake")) {
            history = {};
            continue;
        }
        static const QRegularExpression form(QStringLiteral("^(\\d+)@(\\d+)(?:\\+(\\d+))?(?:/(\\d+))?$"));
        const QRegularExpressionMatch m = form.match(word);
        QVERIFY2(m.hasMatch(), qPrintable(word));
        PipeWireOutput::GraphCycle cycle;
        cycle.position = m.captured(1).toULongLong();
        cycle.duration = m.captured(2).toULongLong();
        cycle.deviceXrun = m.captured(3).toULongLong();
        cycle.clock = m.captured(4).toUInt();
        told += PipeWireOutput::missedCycles(history, cycle) ? '!' : '.';
    }
    QCOMPARE(told, gaps);
}

void TestSynthOutputs::theQuantumIsAskedAtTheGraphsRate_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("graphRate");
    QTest::addColumn<int>("asked");
    QTest::newRow("48 kHz: as it is") << 128 << 48000 << 128;
    QTest::newRow("48 kHz, stepped back") << 256 << 48000 << 256;
    QTest::newRow("44.1 kHz: 128, not 117 (64)") << 128 << 44100 << 128;
    QTest::newRow("44.1 kHz, stepped back") << 256 << 44100 << 256;
    QTest::newRow("44.1 kHz, the shortest") << 64 << 44100 << 64;
    QTest::newRow("44.1 kHz, the longest") << 512 << 44100 << 512;
    QTest::newRow("96 kHz") << 128 << 96000 << 256;
    QTest::newRow("88.2 kHz") << 128 << 88200 << 256;
    QTest::newRow("192 kHz") << 128 << 192000 << 512;
    QTest::newRow("32 kHz: 85, nearer 64") << 128 << 32000 << 64;
    QTest::newRow("22.05 kHz: 59, nearer 64") << 128 << 22050 << 64;
}

void TestSynthOutputs::theQuantumIsAskedAtTheGraphsRate()
{
    // Our frames are at 48 kHz; the graph rounds what it is asked for down
    // to a power of two.
    QFETCH(int, frames);
    QFETCH(int, graphRate);
    QFETCH(int, asked);
    QCOMPARE(PipeWireOutput::graphFrames(frames, 48000, graphRate), asked);
}

void TestSynthOutputs::aCycleTellsWhenItsBlockIsHeard_data()
{
    // Cycles of 128 frames at 48 kHz (2666666 ns), the cycle before 2.67 ms
    // earlier, unless told otherwise; our stream at 48 kHz.
    QTest::addColumn<qint64>("nsec");
    QTest::addColumn<qint64>("lastNsec");
    QTest::addColumn<qint64>("toNextNs"); // next_nsec − nsec; 0: next_nsec not told
    QTest::addColumn<int>("graphRate");
    QTest::addColumn<qint64>("delay");
    QTest::addColumn<double>("delayRate");
    QTest::addColumn<int>("queued");
    QTest::addColumn<int>("buffered");
    QTest::addColumn<bool>("told");
    QTest::addColumn<double>("heardMs"); // after nsec
    QTest::addColumn<double>("rate");
    const qint64 t = 5'000'000'000'000;
    const qint64 cycle = 2'666'666;
    QTest::newRow("a null sink: heard as the cycle starts")
        << t << t - cycle << cycle << 48000 << qint64(0) << 48000.0 << 0 << 0 << true << 0.0 << 48000.0;
    QTest::newRow("a card 256 frames behind") << t << t - cycle << cycle << 48000 << qint64(256) << 48000.0 << 0 << 0
                                              << true << 5.333 << 48000.0;
    QTest::newRow("a delay at 44.1 kHz") << t << t - cycle << qint64(2'902'494) << 44100 << qint64(441) << 44100.0 << 0
                                         << 0 << true << 10.0 << 48000.0;
    QTest::newRow("a buffer queued before ours and frames in the resampler")
        << t << t - cycle << cycle << 48000 << qint64(96) << 48000.0 << 128 << 16 << true << 5.0 << 48000.0;
    QTest::newRow("the first cycle") << t << qint64(0) << cycle << 48000 << qint64(0) << 48000.0 << 0 << 0 << true
                                     << 0.0 << 48000.0;
    QTest::newRow("a device 0.5 % slow") << t << t - cycle << qint64(2'680'000) << 48000 << qint64(0) << 48000.0 << 0
                                         << 0 << true << 0.0 << 48000.0 * 2'666'666.67 / 2'680'000;
    QTest::newRow("next cycle not told: the stream's rate")
        << t << t - cycle << qint64(0) << 48000 << qint64(0) << 48000.0 << 0 << 0 << true << 0.0 << 48000.0;
    QTest::newRow("next cycle far off: not believed")
        << t << t - cycle << 2 * cycle << 48000 << qint64(0) << 48000.0 << 0 << 0 << true << 0.0 << 48000.0;
    QTest::newRow("a negative delay is none") << t << t - cycle << cycle << 48000 << qint64(-64) << 48000.0 << 0 << 0
                                              << true << 0.0 << 48000.0;
    QTest::newRow("the clock not filled") << qint64(0) << qint64(0) << qint64(0) << 48000 << qint64(0) << 48000.0 << 0
                                          << 0 << false << 0.0 << 0.0;
    QTest::newRow("the clock stands") << t << t << cycle << 48000 << qint64(0) << 48000.0 << 0 << 0 << false << 0.0
                                      << 0.0;
    QTest::newRow("the clock went back") << t << t + cycle << cycle << 48000 << qint64(0) << 48000.0 << 0 << 0 << false
                                         << 0.0 << 0.0;
}

void TestSynthOutputs::aCycleTellsWhenItsBlockIsHeard()
{
    QFETCH(qint64, nsec);
    QFETCH(qint64, lastNsec);
    QFETCH(qint64, toNextNs);
    QFETCH(int, graphRate);
    QFETCH(qint64, delay);
    QFETCH(double, delayRate);
    QFETCH(int, queued);
    QFETCH(int, buffered);
    QFETCH(bool, told);
    QFETCH(double, heardMs);
    QFETCH(double, rate);
    PipeWireOutput::CycleTime cycle;
    cycle.nsec = std::uint64_t(nsec);
    cycle.nextNsec = toNextNs ? std::uint64_t(nsec + toNextNs) : 0;
    cycle.graphRate = graphRate;
    cycle.duration = 128;
    cycle.delay = delay;
    cycle.delayRate = delayRate;
    cycle.queued = std::uint64_t(queued);
    cycle.buffered = std::uint64_t(buffered);
    EventSchedule::GraphTime time;
    QCOMPARE(PipeWireOutput::blockHeard(cycle, std::uint64_t(lastNsec), 48000, time), told);
    if (!told)
        return;
    QCOMPARE(time.cycleStart.time_since_epoch().count(), std::chrono::nanoseconds(nsec).count());
    const double ms = std::chrono::duration<double, std::milli>(time.heard - time.cycleStart).count();
    QVERIFY2(std::abs(ms - heardMs) < 0.001, qPrintable(QStringLiteral("heard %1 ms after the cycle's start").arg(ms)));
    QVERIFY2(std::abs(time.rate - rate) < 0.5, qPrintable(QStringLiteral("%1 frames a second").arg(time.rate)));
}

void TestSynthOutputs::noPipeWireServerIsSeenAtOnce()
{
    // Where no PipeWire server runs, that is known without the client
    // library's set-up (its configuration, its modules).
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray remote = qgetenv("PIPEWIRE_REMOTE");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qunsetenv("PIPEWIRE_REMOTE");
    qunsetenv("PIPEWIRE_RUNTIME_DIR");
    PipeWireOutput::Quanta quanta = PipeWireOutput::makeQuanta(128, 256);
    PipeWireOutput output(48000, 128, quanta, [](float*, float*, int, const EventSchedule::GraphTime*) { return false; }, [] { return false; });
    std::string why;
    const bool started = output.start(why);
    qputenv("XDG_RUNTIME_DIR", saved);
    if (!remote.isEmpty())
        qputenv("PIPEWIRE_REMOTE", remote);
    QVERIFY(!started);
    QCOMPARE(QString::fromStdString(why), QStringLiteral("no PipeWire server"));
}

void TestSynthOutputs::pulseSilenceLetRunDryIsNoGap_data()
{
    // A stream let run dry at byte 80384 with at most 9216 bytes (two
    // 512-frame periods and two requests) in the server then; where the
    // server says it ran out.
    QTest::addColumn<qint64>("index");
    QTest::addColumn<qint64>("dryAt");
    QTest::addColumn<bool>("ours");
    QTest::newRow("PulseAudio: at the dry point") << qint64(80384) << qint64(80384) << true;
    // Seen on pipewire-pulse 0.3.65: a 64-frame request short of it.
    QTest::newRow("pipewire-pulse: at the quantum before it") << qint64(79872) << qint64(80384) << true;
    QTest::newRow("after the wake, past the dry point: a gap") << qint64(80896) << qint64(80384) << false;
    QTest::newRow("long before the dry point: a gap") << qint64(40000) << qint64(80384) << false;
    QTest::newRow("never let run dry") << qint64(0) << qint64(-1) << false;
}

void TestSynthOutputs::pulseSilenceLetRunDryIsNoGap()
{
    // The server's report of the silence the stream was let run into, come
    // after the stream was woken again, must not grow its buffer by a
    // period at every silence.
    QFETCH(qint64, index);
    QFETCH(qint64, dryAt);
    QFETCH(bool, ours);
    QCOMPARE(PulseOutput::ownSilence(index, dryAt, 9216), ours);
}

// The descriptors a program started now would inherit.
static std::set<int> inheritable()
{
    std::set<int> fds;
    for (int fd = 0; fd < 1024; ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            fds.insert(fd);
    }
    return fds;
}

void TestSynthOutputs::quietStderrLeavesNoDescriptorToInherit()
{
    const std::set<int> before = inheritable();
    {
        QuietStderr quiet;
        QCOMPARE(inheritable(), before);
    }
    QCOMPARE(inheritable(), before);
}

QTEST_APPLESS_MAIN(TestSynthOutputs)
#include "tst_synthoutputs.moc"
