// The built-in synthesizer's outputs on their own: the PulseAudio output's
// buffer, which grows when it runs dry and gives back in time, and a missing
// PipeWire server seen at once.
#include <synth/periodcount.h>
#include <synth/pipewireoutput.h>

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>

class TestSynthOutputs : public QObject {
    Q_OBJECT
private slots:
    void pulseBufferGrowsAndGivesBack();
    void noPipeWireServerIsSeenAtOnce();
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
    PipeWireOutput output(48000, 256, [](float*, float*, int) { return false; }, [] { return false; });
    std::string why;
    const bool started = output.start(why);
    qputenv("XDG_RUNTIME_DIR", saved);
    if (!remote.isEmpty())
        qputenv("PIPEWIRE_REMOTE", remote);
    QVERIFY(!started);
    QCOMPARE(QString::fromStdString(why), QStringLiteral("no PipeWire server"));
}

QTEST_APPLESS_MAIN(TestSynthOutputs)
#include "tst_synthoutputs.moc"
