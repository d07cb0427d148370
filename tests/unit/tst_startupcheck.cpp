// The start-up diagnosis: what the toolkit says while it starts is held
// back and said afterwards, every message once, though several threads
// speak at the same time.
#include <lifecycle/startupcheck.h>

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {
std::atomic<int> g_said{0};
void countMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
    ++g_said;
}
} // namespace

class TestStartupCheck : public QObject {
    Q_OBJECT
private slots:
    void messagesFromManyThreadsAreAllSaid();
};

void TestStartupCheck::messagesFromManyThreadsAreAllSaid()
{
    // A platform chosen on purpose needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    constexpr int kThreads = 8;
    constexpr int kEach = 4000;
    const QtMessageHandler testHandler = qInstallMessageHandler(countMessage);
    beginStartupCheck();
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&go, t] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i)
                qWarning("thread %d, message %d", t, i);
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    const int heldBack = g_said;
    endStartupCheck();
    const int said = g_said;
    qInstallMessageHandler(testHandler);
    QCOMPARE(heldBack, 0);
    QCOMPARE(said, kThreads * kEach);
}

QTEST_APPLESS_MAIN(TestStartupCheck)
#include "tst_startupcheck.moc"
