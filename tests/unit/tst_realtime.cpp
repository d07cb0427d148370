// What RTKit's answers allow the audio thread: out-of-range answers allow
// nothing, rather than a priority of 0 or a real-time limit that would end
// the process at once; and a thread already real-time keeps its priority.
#include <synth/builtinsynth.h>
#include <synth/realtime.h>

#include <midi/midiresult.h>

#include <pthread.h>
#include <sched.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using Optional = std::optional<std::int64_t>;
Q_DECLARE_METATYPE(Optional)

class TestRealtime : public QObject {
    Q_OBJECT
private slots:
    void grant_data();
    void grant();
    void aThreadAlreadyRealtimeIsLeftAlone();
    void fluidSynthsAlsaThreadRunsRealtime();
};

void TestRealtime::grant_data()
{
    QTest::addColumn<Optional>("maxPriority");
    QTest::addColumn<Optional>("rttimeMax");
    QTest::addColumn<int>("priority");
    QTest::addColumn<qint64>("rttime");
    QTest::addColumn<QString>("why");
    const Optional none;
    QTest::newRow("RTKit's usual answers") << Optional(20) << Optional(200000) << 4 << qint64(200000) << "";
    QTest::newRow("a lower highest priority") << Optional(2) << Optional(50000) << 2 << qint64(50000) << "";
    QTest::newRow("properties not answered") << none << none << 4 << qint64(200000) << "";
    QTest::newRow("highest priority 0") << Optional(0) << Optional(200000) << 0 << qint64(0) << "MaxRealtimePriority 0";
    QTest::newRow("highest priority negative") << Optional(-5) << none << 0 << qint64(0) << "MaxRealtimePriority -5";
    QTest::newRow("no real-time time") << Optional(20) << Optional(0) << 0 << qint64(0) << "RTTimeUSecMax 0";
    QTest::newRow("negative real-time time") << none << Optional(-1) << 0 << qint64(0) << "RTTimeUSecMax -1";
}

void TestRealtime::grant()
{
    QFETCH(Optional, maxPriority);
    QFETCH(Optional, rttimeMax);
    QFETCH(int, priority);
    QFETCH(qint64, rttime);
    QFETCH(QString, why);
    const realtime::RealtimeGrant grant = realtime::realtimeGrant(maxPriority, rttimeMax, 4);
    QCOMPARE(grant.priority, priority);
    QCOMPARE(qint64(grant.rttimeUsec), rttime);
    if (why.isEmpty())
        QCOMPARE(QString::fromStdString(grant.why), QString());
    else
        QVERIFY2(QString::fromStdString(grant.why).contains(why), grant.why.c_str());
}

void TestRealtime::aThreadAlreadyRealtimeIsLeftAlone()
{
    // PipeWire makes its data thread real-time at a priority of its own,
    // above ours: asking for ours there must not lower it.
    int policy = -1, priority = -1;
    bool made = false;
    std::thread audio([&] {
        sched_param param{};
        param.sched_priority = 40;
        if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) != 0)
            return;
        made = realtime::makeCurrentThreadRealtime(BuiltinSynthDevice::kRealtimePriority);
        pthread_getschedparam(pthread_self(), &policy, &param);
        priority = param.sched_priority;
    });
    audio.join();
    if (policy == -1)
        QSKIP("real-time scheduling is not allowed here");
    QVERIFY(made);
    QCOMPARE(policy, SCHED_RR);
    QCOMPARE(priority, 40);
}

// The threads of this process that run SCHED_FIFO at `priority`.
static int threadsRealtimeAt(int priority)
{
    int found = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        sched_param param{};
        const pid_t tid = pid_t(task.toInt());
        if ((sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK) == SCHED_FIFO && sched_getparam(tid, &param) == 0
            && param.sched_priority == priority)
            ++found;
    }
    return found;
}

void TestRealtime::fluidSynthsAlsaThreadRunsRealtime()
{
    // Where there is no sound server, FluidSynth's ALSA driver plays, from a
    // thread of its own that must run real-time as our outputs' do. Its
    // device here is ALSA's null one.
    sched_param probe{};
    probe.sched_priority = BuiltinSynthDevice::kRealtimePriority;
    bool allowed = false;
    std::thread([&] { allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &probe) == 0; }).join();
    if (!allowed)
        QSKIP("real-time scheduling is not allowed here");
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("asound.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("pcm.!default { type null }\n");
    config.close();
    qputenv("ALSA_CONFIG_PATH", config.fileName().toLocal8Bit());
    BuiltinSynthDevice::Options options;
    options.audioDrivers = {"alsa"};
    BuiltinSynthDevice synth(options);
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));
    QCOMPARE(synth.send(MidiMessage{{0x90, 69, 100}, 3}), std::uint32_t(MMSYSERR_NOERROR));
    bool realtime = false;
    for (int i = 0; i < 1000 && !(realtime = threadsRealtimeAt(BuiltinSynthDevice::kRealtimePriority) == 1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    synth.send(MidiMessage{{0x80, 69, 64}, 3});
    synth.close();
    qunsetenv("ALSA_CONFIG_PATH");
    QVERIFY2(realtime, "no thread of FluidSynth's ALSA driver runs real-time");
}

QTEST_APPLESS_MAIN(TestRealtime)
#include "tst_realtime.moc"
