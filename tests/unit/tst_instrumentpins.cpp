// The built-in synthesizer's instruments' pins: whatever thread sees an
// instrument's last note end, its samples are never let go of on the audio
// thread, and once nothing sounds the instruments no channel holds are.
#include "offlinesynth.h"

#include <midi/midiresult.h>

#include <dlfcn.h>

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

class TestInstrumentPins : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void samplesAreNeverFreedOnTheAudioThread_data();
    void samplesAreNeverFreedOnTheAudioThread();
};

void TestInstrumentPins::initTestCase()
{
    requireOfflineSynth();
}

// FluidSynth unlocks a sample's memory (munlock) before it frees it; the test
// executable's own munlock, found before the C library's, counts the calls,
// and those made on the thread that is marked as the audio thread.
namespace {
thread_local bool t_audioThread = false;
std::atomic<int> g_audioThreadUnlocks{0}, g_unlocks{0};
} // namespace

extern "C" int munlock(const void* address, std::size_t length)
{
    using Real = int (*)(const void*, std::size_t);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "munlock"));
    ++g_unlocks;
    if (t_audioThread)
        ++g_audioThreadUnlocks;
    return real ? real(address, length) : 0;
}

void TestInstrumentPins::samplesAreNeverFreedOnTheAudioThread_data()
{
    QTest::addColumn<int>("bank");            // chosen first on channel 1
    QTest::addColumn<QList<int>>("programs"); // chosen in turn on channel 1, the last one kept
    QTest::addColumn<int>("unlocksAtLeast");  // samples let go of once every tail has ended
    // Holding an arrow key in the instrument list: more instruments than
    // there are channels.
    QList<int> forty;
    for (int program = 1; program <= 40; ++program)
        forty.append(program);
    QTest::newRow("forty instruments in turn") << 0 << forty << 30;
    // A few, far fewer than the channels: each of the five left has samples
    // of its own (organ, violin, trumpet, flute, guitar; vibraphone kept).
    const QList<int> six{19, 40, 56, 73, 24, 11};
    QTest::newRow("six instruments in turn") << 0 << six << 5;
    // A bank the SoundFont lacks: FluidSynth plays the program of bank 0 in
    // its place, and those are the samples to keep.
    QTest::newRow("six instruments of a bank the SoundFont lacks") << 9 << six << 5;
}

void TestInstrumentPins::samplesAreNeverFreedOnTheAudioThread()
{
    // Instruments chosen in turn, thirty a second, each with a short note
    // whose tail still sounds when the next ones are chosen. Whatever thread
    // sees an instrument's last note end, its samples must not be let go of
    // there when that is the audio thread; and once nothing sounds, the
    // instruments no channel holds are let go of, however few.
    QFETCH(int, bank);
    QFETCH(QList<int>, programs);
    QFETCH(int, unlocksAtLeast);
    BuiltinSynthDevice::Options options;
    options.audioDrivers = {};
    BuiltinSynthDevice synth(options);
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));
    std::vector<float> left(256), right(256);
    synth.render(left.data(), right.data(), 256); // the SoundFont is read
    std::atomic<bool> done{false};
    std::thread audio([&] {
        // In time, as a stream's thread: the tails last as long as they
        // would be heard.
        t_audioThread = true;
        std::vector<float> l(256), r(256);
        auto next = std::chrono::steady_clock::now();
        const auto block = std::chrono::microseconds(256 * 1000000 / 48000);
        while (!done) {
            synth.render(l.data(), r.data(), 256);
            std::this_thread::sleep_until(next += block);
        }
    });
    synth.send(message(0xB0, 0, std::uint8_t(bank)));
    for (int program : programs) {
        synth.send(message(0xC0, std::uint8_t(program)));
        synth.send(message(0x90, 72, 110));
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
        synth.send(message(0x80, 72, 64));
    }
    // Once every tail has ended, the instruments no channel holds are let
    // go of, off the audio thread.
    const int before = g_unlocks;
    const auto quietFrom = std::chrono::steady_clock::now();
    // (A release can last seconds below what the output shows: here up to 9.)
    bool letGo = false;
    for (int i = 0; i < 2000 && !letGo; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        letGo = g_unlocks - before >= unlocksAtLeast;
    }
    qInfo("%d samples let go of %.1f s after the last note", g_unlocks - before,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - quietFrom).count());
    done = true;
    audio.join();
    QCOMPARE(g_audioThreadUnlocks.load(), 0);
    QVERIFY2(letGo, qPrintable(QStringLiteral("%1 samples let go of after the last note").arg(g_unlocks - before)));
}

QTEST_APPLESS_MAIN(TestInstrumentPins)
#include "tst_instrumentpins.moc"
