// The built-in synthesizer's SoundFont, read on a thread of its own: the
// open answers first, what is sent meanwhile never holds up the sender and
// plays once it is in (keys tapped meanwhile not late), and a file that will
// not load is said with its reason.
#include "../support/audioanalysis.h"
#include "offlinesynth.h"

#include <midi/midiresult.h>

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

class TestSoundFontReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openAnswersBeforeTheSoundFontIsRead();
    void messagesSentDuringTheReadNeverHoldUpTheSender();
    void keysTappedDuringTheReadAreNotPlayedLate_data();
    void keysTappedDuringTheReadAreNotPlayedLate();
    void aSoundFontThatWillNotLoadIsSaidWithItsReason();
};

void TestSoundFontReader::initTestCase()
{
    requireOfflineSynth();
}

void TestSoundFontReader::openAnswersBeforeTheSoundFontIsRead()
{
    // The window waits for the open; the SoundFont, once checked, is read
    // after it. A note sent before the read is done does not hold the sender
    // (the window's thread) until then: it waits on its own, and sounds.
    ReadLatch reads;
    reads.arm();
    BuiltinSynthDevice::Options options;
    options.audioDrivers = {};
    options.beforeSoundFontRead = reads.hook();
    auto synth = std::make_unique<BuiltinSynthDevice>(options);
    std::string detail;
    auto opened = std::async(std::launch::async, [&] { return synth->open(detail); });
    const bool answered = opened.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    QVERIFY(reads.readHeld());
    std::atomic<bool> sent{false};
    std::thread player([&] {
        synth->send(message(0x90, 69, 127));
        sent = true;
    });
    const bool sentDuringTheRead = waitFor([&] { return sent.load(); }); // the read is still held
    reads.letGo();
    player.join();
    QVERIFY2(answered, "the open waited for the SoundFont to be read");
    QCOMPARE(opened.get(), std::uint32_t(MMSYSERR_NOERROR));
    QVERIFY2(sentDuringTheRead, "a note sent during the SoundFont's read waited for the read");
    std::vector<float> left(48000), right(48000);
    for (int done = 0; done < 48000; done += 480)
        synth->render(left.data() + done, right.data() + done, 480);
    const double hz = audio::fundamentalHz(left, 9600, 19200, kRate, 300, 600);
    QVERIFY2(hz > 435 && hz < 445, qPrintable(QStringLiteral("the note sounds at %1 Hz").arg(hz)));
}

void TestSoundFontReader::messagesSentDuringTheReadNeverHoldUpTheSender()
{
    // An instrument change and a note sent during the SoundFont's read wait
    // for it, and are played once it is in: the instrument's samples are
    // read then. However long that takes, the sender (the window's thread)
    // does not wait for it; what it sends meanwhile plays after them, in
    // order.
    BuiltinSynthDevice::Options options;
    options.audioDrivers = {};
    // The reads of a SoundFont and of the instruments the channels start
    // with: the next read is of an instrument chosen during the read.
    const long loadReads = [&options] {
        NumberedReads reads;
        options.beforeSoundFontRead = reads.hook();
        BuiltinSynthDevice synth(options);
        std::string detail;
        std::vector<float> left(256), right(256);
        if (synth.open(detail) != MMSYSERR_NOERROR)
            return -1L;
        synth.render(left.data(), right.data(), 256);
        return reads.count();
    }();
    QVERIFY(loadReads > 0);

    NumberedReads reads;
    reads.holdAt(0);
    options.beforeSoundFontRead = reads.hook();
    BuiltinSynthDevice synth(options);
    const auto letGo = qScopeGuard([&reads] { reads.holdAt(-1); });
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));
    QVERIFY(reads.held(0));
    synth.send(message(0xC0, 19)); // Church Organ: it sounds as long as it is held
    synth.send(message(0x90, 60, 127));
    reads.holdAt(loadReads);
    QVERIFY2(reads.held(loadReads), "the instrument chosen during the read was not read after it");
    std::atomic<bool> sent{false};
    std::thread player([&] {
        synth.send(message(0x80, 60, 64));
        synth.send(message(0x90, 67, 127));
        sent = true;
    });
    const bool sentDuringTheSampleRead = waitFor([&] { return sent.load(); }); // the read is still held
    reads.holdAt(-1);
    player.join();
    QVERIFY2(sentDuringTheSampleRead, "a note sent while the instrument's samples were read waited for them");

    auto render = [&synth](double seconds, std::vector<float>& out) {
        std::vector<float> left(512), right(512);
        for (long done = 0; done < long(seconds * kRate); done += 512) {
            synth.render(left.data(), right.data(), 512);
            out.insert(out.end(), left.begin(), left.end());
        }
    };
    std::vector<float> held;
    render(1.0, held);
    const double hz = audio::fundamentalHz(held, std::size_t(0.2 * kRate), std::size_t(0.8 * kRate), kRate, 300, 500);
    QVERIFY2(std::abs(hz - 392) < 8, qPrintable(QStringLiteral("the note sent last sounds at %1 Hz").arg(hz)));
    synth.send(message(0x80, 67, 64));
    std::vector<float> after;
    render(2.0, after);
    const double level = audio::toDb(audio::rms(after, after.size() - 4800, after.size()));
    QVERIFY2(level < -60, qPrintable(QStringLiteral("still sounding at %1 dBFS after every note-off").arg(level)));
}

void TestSoundFontReader::keysTappedDuringTheReadAreNotPlayedLate_data()
{
    QTest::addColumn<bool>("tapped"); // keys tapped and released during the read
    QTest::addColumn<bool>("held");   // A4 pressed during the read and held
    QTest::newRow("keys tapped") << true << false;
    QTest::newRow("a key held") << false << true;
    QTest::newRow("keys tapped, then a key held") << true << true;
}

void TestSoundFontReader::keysTappedDuringTheReadAreNotPlayedLate()
{
    // Keys played while the SoundFont is read are played once it is in, at
    // once and late, as after a wake: a key tapped and released meanwhile
    // is dropped rather than sounded with the others in one smear; a key
    // still held sounds.
    QFETCH(bool, tapped);
    QFETCH(bool, held);
    FakeClock clock;
    ReadLatch reads;
    reads.arm();
    BuiltinSynthDevice::Options options = offlineAt(clock);
    options.effects = false;
    options.beforeSoundFontRead = reads.hook();
    BuiltinSynthDevice synth(options);
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));
    QVERIFY(reads.readHeld());
    if (tapped)
        for (std::uint8_t note : {48, 52, 55, 60, 64}) {
            synth.send(message(0x90, note, 127));
            clock.advance(std::chrono::milliseconds(60));
            synth.send(message(0x80, note, 64));
            clock.advance(std::chrono::milliseconds(60));
        }
    if (held)
        synth.send(message(0x90, 69, 127));
    clock.advance(std::chrono::milliseconds(300)); // the read goes on
    reads.letGo();
    std::vector<float> sound;
    renderFor(synth, clock, 0.5, sound);
    const double peak = audio::toDb(audio::peak(sound));
    if (!held) {
        QVERIFY2(peak < -70, qPrintable(QStringLiteral("the taps sounded late, at %1 dBFS").arg(peak)));
        return;
    }
    const double hz = audio::fundamentalHz(sound, std::size_t(0.1 * kRate), std::size_t(0.3 * kRate), kRate, 100, 600);
    QVERIFY2(std::abs(hz - 440) < 9, qPrintable(QStringLiteral("the held key sounds at %1 Hz").arg(hz)));
}

void TestSoundFontReader::aSoundFontThatWillNotLoadIsSaidWithItsReason()
{
    // A file that passes the check (a RIFF "sfbk" of the right size) but
    // holds nothing FluidSynth can read: the open succeeds, and once the
    // read has failed every message is refused with the file and
    // FluidSynth's reason.
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("hollow.sf2")).toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        const std::vector<char> body(200, '\0');
        const std::uint32_t size = 4 + std::uint32_t(body.size());
        out.write("RIFF", 4);
        for (int i = 0; i < 4; ++i)
            out.put(char((size >> (8 * i)) & 0xFF));
        out.write("sfbk", 4);
        out.write(body.data(), std::streamsize(body.size()));
    }
    BuiltinSynthDevice::Options options;
    options.audioDrivers = {};
    options.soundFonts = {path};
    BuiltinSynthDevice synth(options);
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));
    std::uint32_t result = MMSYSERR_NOERROR;
    QVERIFY(waitFor([&] { return (result = synth.send(message(0x90, 60, 127))) != MMSYSERR_NOERROR; }));
    QCOMPARE(result, std::uint32_t(MIDIERR_BADSOUNDFONT));
    QCOMPARE(synth.send(message(0xC0, 40)), std::uint32_t(MIDIERR_BADSOUNDFONT));
    const QString said = QString::fromStdString(synth.failureDetail());
    qInfo("%s", qPrintable(said));
    QVERIFY2(said.startsWith(QStringLiteral("SoundFont: %1 could not be loaded: ").arg(QString::fromStdString(path)))
                 && said.size() > int(path.size()) + 40,
             qPrintable(said));
}

QTEST_APPLESS_MAIN(TestSoundFontReader)
#include "tst_soundfontreader.moc"
