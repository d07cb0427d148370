// What RTKit's answers allow the audio thread: out-of-range answers allow
// nothing, rather than a priority of 0 or a real-time limit that would end
// the process at once; and a thread already real-time keeps its priority.
#include <synth/builtinsynth.h>
#include <synth/realtime.h>

#include <pthread.h>
#include <sched.h>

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

QTEST_APPLESS_MAIN(TestRealtime)
#include "tst_realtime.moc"
