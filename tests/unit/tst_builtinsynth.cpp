// The built-in synthesizer, rendered offline: pitch, release, instruments,
// loudness, and what happens when its parts are missing.
#include "../common/audioanalysis.h"

#include <synth/builtinsynth.h>
#include <mmsystem/mmsystem.h>

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

namespace {

constexpr double kRate = BuiltinSynthDevice::kSampleRate;

class OfflineSynth {
public:
    OfflineSynth()
    {
        BuiltinSynthDevice::Options options;
        options.audioDrivers = {};
        m_synth = std::make_unique<BuiltinSynthDevice>(options);
        std::string detail;
        m_result = m_synth->open(detail);
    }
    std::uint32_t result() const { return m_result; }

    void send(std::uint8_t a, std::uint8_t b, std::uint8_t c = 0)
    {
        const MidiMessage m{{a, b, c}, std::uint8_t((a & 0xF0) == 0xC0 ? 2 : 3)};
        m_synth->send(m, 0);
    }

    // Renders `seconds` of sound and appends the left channel to `out`.
    void render(double seconds, std::vector<float>& out)
    {
        const int frames = int(seconds * kRate);
        std::vector<float> left(frames), right(frames);
        for (int done = 0; done < frames; done += 512) {
            const int n = std::min(512, frames - done);
            m_synth->render(left.data() + done, right.data() + done, n);
        }
        out.insert(out.end(), left.begin(), left.end());
    }

private:
    std::unique_ptr<BuiltinSynthDevice> m_synth;
    std::uint32_t m_result = 1;
};

} // namespace

class TestBuiltinSynth : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pitch_data();
    void pitch();
    void noteOffReleases();
    void programChangeChangesTheSound();
    void loudWithoutClipping();
    void missingParts_data();
    void missingParts();
    void stampedNotesSoundAtAFixedDelay_data();
    void stampedNotesSoundAtAFixedDelay();
    void messagesKeepTheirOrderWhenTheScheduleIsFull();
    void gateTellsALostOutputFromASleepingOne();
    void gateJustWokenIsNeverLost();
};

void TestBuiltinSynth::initTestCase()
{
    OfflineSynth synth;
    if (synth.result() == MIDIERR_NOSOUNDFONT)
        QFAIL("no General MIDI SoundFont installed: run scripts/setup.sh");
    QCOMPARE(synth.result(), std::uint32_t(MMSYSERR_NOERROR));
}

void TestBuiltinSynth::pitch_data()
{
    QTest::addColumn<int>("note");
    QTest::addColumn<double>("hz");
    QTest::newRow("A4") << 69 << 440.0;
    QTest::newRow("middle C") << 60 << 261.63;
    QTest::newRow("C2, lowest key an octave down") << 36 << 65.41;
    QTest::newRow("C7, highest key an octave up") << 96 << 2093.0;
}

void TestBuiltinSynth::pitch()
{
    QFETCH(int, note);
    QFETCH(double, hz);
    OfflineSynth synth;
    std::vector<float> sound;
    synth.send(0x90, std::uint8_t(note), 127);
    synth.render(0.6, sound);
    const double measured =
        audio::fundamentalHz(sound, std::size_t(0.1 * kRate), std::size_t(0.4 * kRate), kRate,
                             hz / 1.6, std::min(hz * 1.6, 4000.0));
    QVERIFY2(std::abs(measured - hz) / hz < 0.02,
             qPrintable(QStringLiteral("measured %1 Hz, want %2").arg(measured).arg(hz)));
}

void TestBuiltinSynth::noteOffReleases()
{
    OfflineSynth synth;
    std::vector<float> held, released;
    synth.send(0x90, 60, 127);
    synth.render(0.5, held);
    synth.send(0x80, 60, 127); // a real note-off, not a note-on of velocity 0
    synth.render(1.5, released);
    const double before = audio::toDb(audio::rms(held, held.size() - 4800, held.size()));
    const double after = audio::toDb(audio::rms(released, released.size() - 4800, released.size()));
    QVERIFY2(before - after >= 20, qPrintable(QStringLiteral("%1 dB -> %2 dB").arg(before).arg(after)));
}

void TestBuiltinSynth::programChangeChangesTheSound()
{
    // A piano decays while its key is held; an organ keeps its level.
    auto heldLevelDrop = [](int program) {
        OfflineSynth synth;
        std::vector<float> sound;
        synth.send(0xC0, std::uint8_t(program));
        synth.send(0x90, 60, 127);
        synth.render(3.0, sound);
        const double early = audio::rms(sound, std::size_t(0.2 * kRate), std::size_t(0.4 * kRate));
        const double late = audio::rms(sound, std::size_t(2.6 * kRate), std::size_t(2.8 * kRate));
        return audio::toDb(early) - audio::toDb(late);
    };
    const double piano = heldLevelDrop(0);
    const double organ = heldLevelDrop(19); // Church Organ
    QVERIFY2(piano > 6, qPrintable(QStringLiteral("piano fell %1 dB").arg(piano)));
    QVERIFY2(organ < 3, qPrintable(QStringLiteral("organ fell %1 dB").arg(organ)));
}

void TestBuiltinSynth::loudWithoutClipping()
{
    OfflineSynth single;
    std::vector<float> one;
    single.send(0x90, 60, 127);
    single.render(1.0, one);
    const float singlePeak = audio::peak(one);
    QVERIFY2(singlePeak > 0.15f, qPrintable(QStringLiteral("one note peaks at %1").arg(singlePeak)));

    // Six notes at full velocity on the loudest instruments of the SoundFont
    // (strings, the synth leads) as well as the piano.
    for (std::uint8_t program : {0, 19, 48, 63, 81}) {
        OfflineSynth chord;
        std::vector<float> six;
        chord.send(0xC0, program);
        for (std::uint8_t note : {48, 55, 60, 64, 67, 72})
            chord.send(0x90, note, 127);
        chord.render(1.5, six);
        const float chordPeak = audio::peak(six);
        QVERIFY2(chordPeak < OutputLimiter::kCeiling + 0.01f, qPrintable(QStringLiteral("program %1: six notes peak at %2")
                                                  .arg(program).arg(chordPeak)));
    }
}

void TestBuiltinSynth::missingParts_data()
{
    QTest::addColumn<QString>("soundFont"); // "" none; "empty"; "truncated"; "nonsense"
    QTest::addColumn<QStringList>("drivers");
    QTest::addColumn<uint>("expected");
    QTest::newRow("no SoundFont anywhere") << "" << QStringList{} << uint(MIDIERR_NOSOUNDFONT);
    QTest::newRow("empty SoundFont file") << "empty" << QStringList{} << uint(MIDIERR_BADSOUNDFONT);
    QTest::newRow("truncated SoundFont") << "truncated" << QStringList{} << uint(MIDIERR_BADSOUNDFONT);
    QTest::newRow("not a SoundFont") << "nonsense" << QStringList{} << uint(MIDIERR_BADSOUNDFONT);
    QTest::newRow("no audio server") << "default" << QStringList{"pulseaudio"} << uint(MIDIERR_NOAUDIO);
    QTest::newRow("no driver of that name") << "default" << QStringList{"no-such-driver"}
                                            << uint(MIDIERR_NOAUDIO);
}

void TestBuiltinSynth::missingParts()
{
    QFETCH(QString, soundFont);
    QFETCH(QStringList, drivers);
    QFETCH(uint, expected);

    QTemporaryDir dir;
    BuiltinSynthDevice::Options options;
    options.audioDrivers.clear();
    for (const QString& d : drivers)
        options.audioDrivers.push_back(d.toStdString());
    const std::string path = dir.filePath(QStringLiteral("font.sf2")).toStdString();
    if (soundFont.isEmpty()) {
        options.soundFonts = {dir.filePath(QStringLiteral("missing.sf2")).toStdString()};
    } else if (soundFont == QLatin1String("default")) {
        options.soundFonts = BuiltinSynthDevice::defaultSoundFontPaths();
        qputenv("PULSE_SERVER", "unix:/nonexistent/tonmira-test-socket");
    } else {
        std::ofstream out(path, std::ios::binary);
        if (soundFont == QLatin1String("truncated")) {
            std::ifstream in(BuiltinSynthDevice::defaultSoundFontPaths().front(), std::ios::binary);
            std::vector<char> head(64 * 1024);
            in.read(head.data(), std::streamsize(head.size()));
            out.write(head.data(), in.gcount());
        } else if (soundFont == QLatin1String("nonsense")) {
            out << "<b>not a SoundFont</b>";
        }
        out.close();
        options.soundFonts = {path};
    }

    BuiltinSynthDevice synth(options);
    std::string detail;
    QCOMPARE(uint(synth.open(detail)), expected);
    qunsetenv("PULSE_SERVER");
    // A failed open leaves a device that refuses messages without crashing.
    QCOMPARE(uint(synth.send(MidiMessage{{0x90, 60, 127}, 3}, 0x7F3C90)), uint(MMSYSERR_INVALHANDLE));
    char text[255];
    midiOutGetErrorTextA(expected, text, sizeof text);
    QVERIFY(std::strlen(text) > 20);
}

namespace {
// A clock the test moves by hand.
struct FakeClock {
    std::atomic<IdleGate::Clock::rep> ticks{0};
    IdleGate::Clock::time_point now() const { return IdleGate::Clock::time_point(IdleGate::Clock::duration(ticks.load())); }
    void advance(std::chrono::milliseconds d) { ticks += std::chrono::duration_cast<IdleGate::Clock::duration>(d).count(); }
};
constexpr auto kLimit = std::chrono::milliseconds(300);

// Feeds the gate silent blocks until the audio thread would sleep.
void renderSilence(IdleGate& gate)
{
    for (long f = 0; f < IdleGate::kSilentFramesBeforeSleep; f += 192)
        gate.blockRendered(true, 192);
}
} // namespace

void TestBuiltinSynth::stampedNotesSoundAtAFixedDelay_data()
{
    QTest::addColumn<int>("block");      // frames the output asks for at a time
    QTest::addColumn<int>("lateUpToUs"); // how late a callback may come
    QTest::newRow("periods, on time") << BuiltinSynthDevice::kPeriodSize << 0;
    QTest::newRow("periods, up to 1.5 ms late") << BuiltinSynthDevice::kPeriodSize << 1500;
    QTest::newRow("a few frames at a time, as PulseAudio asks") << 12 << 100;
}

void TestBuiltinSynth::stampedNotesSoundAtAFixedDelay()
{
    // An output calls back for a block at irregular times; notes are sent at
    // any phase against the blocks. Each must sound the same time after it
    // was sent, to within the synth's step, and a note sent when the output
    // starts again after a long pause must not wait for the time that passed.
    QFETCH(int, block);
    QFETCH(int, lateUpToUs);
    FakeClock clock;
    auto setTime = [&clock](double seconds) {
        clock.ticks = std::chrono::duration_cast<IdleGate::Clock::duration>(std::chrono::duration<double>(seconds)).count();
    };
    BuiltinSynthDevice::Options options;
    options.audioDrivers = {};
    options.clock = [&clock] { return clock.now(); };
    BuiltinSynthDevice synth(options);
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));

    std::vector<float> left, right;
    auto renderAt = [&](double when) {
        setTime(when);
        left.resize(left.size() + block);
        right.resize(right.size() + block);
        synth.render(left.data() + left.size() - block, right.data() + right.size() - block, block);
    };
    auto sendAt = [&](double when, MidiMessage message) {
        setTime(when);
        synth.send(message, 0);
    };

    // Dry: no reverb or chorus tail either.
    sendAt(0, MidiMessage{{0xB0, 91, 0}, 3});
    sendAt(0, MidiMessage{{0xB0, 93, 0}, 3});
    std::mt19937 random(7);
    std::uniform_real_distribution<double> late(0, lateUpToUs * 1e-6);
    std::vector<double> stamps;
    for (int i = 0; i < 25; ++i)
        stamps.push_back(0.05 + i * 0.2113); // every phase against the blocks
    std::size_t next = 0; // index into the note-ons and note-offs, in time order
    auto sendUntil = [&](double t) {
        while (next < 2 * stamps.size()) {
            const double when = stamps[next / 2] + (next % 2 ? 0.03 : 0.0);
            if (when > t) break;
            // Each note is cut off short ("all sound off"), so that no tail
            // is left when the next begins.
            sendAt(when, next % 2 ? MidiMessage{{0xB0, 120, 0}, 3} : MidiMessage{{0x90, 60, 127}, 3});
            ++next;
        }
    };
    const long blocks = long(5.6 * kRate) / block;
    for (long k = 0; k < blocks; ++k) {
        const double at = double(k * block) / kRate + late(random);
        sendUntil(at);
        renderAt(at);
    }

    // The output stops calling back for 3 s, as one that sleeps while
    // silent; a note comes just before it runs again.
    const double pause = double(blocks * block) / kRate + 3.0;
    stamps.push_back(pause);
    sendUntil(pause);
    const long resumed = long(left.size());
    for (long k = 0; k < 40 * BuiltinSynthDevice::kPeriodSize / block; ++k)
        renderAt(pause + 0.001 + double(k * block) / kRate + late(random));
    sendUntil(1e9);

    auto onsetFrom = [&](long from, long length) {
        for (long f = std::max(0L, from); f < std::min<long>(long(left.size()), from + length); ++f)
            if (std::fabs(left[std::size_t(f)]) > 0.01f) return f;
        return -1L;
    };
    std::vector<long> delays;
    for (std::size_t i = 0; i + 1 < stamps.size(); ++i) {
        const long sent = std::lround(stamps[i] * kRate);
        const long onset = onsetFrom(sent, long(0.02 * kRate));
        QVERIFY2(onset >= 0, qPrintable(QStringLiteral("note %1 not heard").arg(i)));
        delays.push_back(onset - sent);
    }
    const auto [fewest, most] = std::minmax_element(delays.begin(), delays.end());
    // The delay covers a block and half a step.
    const long delayFrames = block + BuiltinSynthDevice::kSynthStep / 2
                             + long(BuiltinSynthDevice::kEventMargin.count() * kRate / 1e6);
    qInfo("delay from sending to sound: %ld to %ld frames (the fixed delay: %ld)", *fewest, *most, delayFrames);
    QVERIFY2(*most - *fewest <= BuiltinSynthDevice::kSynthStep + 1,
             qPrintable(QStringLiteral("delays spread over %1 frames").arg(*most - *fewest)));
    QVERIFY(*fewest >= delayFrames - BuiltinSynthDevice::kSynthStep / 2 - 1);
    QVERIFY(*most <= delayFrames + BuiltinSynthDevice::kSynthStep / 2 + long(0.004 * kRate)); // and the piano's attack

    const long afterPause = onsetFrom(resumed, 40 * BuiltinSynthDevice::kPeriodSize);
    QVERIFY2(afterPause >= 0, "the note after the pause was not heard");
    QVERIFY2(afterPause - resumed <= delayFrames + BuiltinSynthDevice::kSynthStep + long(0.004 * kRate),
             qPrintable(QStringLiteral("the note after the pause came %1 frames into the stream").arg(afterPause - resumed)));
}

void TestBuiltinSynth::messagesKeepTheirOrderWhenTheScheduleIsFull()
{
    // An output that stops calling back (a stopped audio server) while
    // playing goes on: more messages wait than the schedule holds. The note-off
    // that finds it full must not overtake its own note-on, or the note
    // sounds for ever.
    OfflineSynth synth;
    std::vector<float> sound;
    synth.send(0xC0, 19); // Church Organ: it sounds as long as it is held
    synth.send(0x90, 60, 127);
    for (std::size_t i = 0; i < EventSchedule::kCapacity; ++i)
        synth.send(0xB0, 1, std::uint8_t(i % 2)); // the modulation wheel, back and forth
    synth.send(0x80, 60, 127);
    synth.render(2.0, sound);
    const double level = audio::toDb(audio::rms(sound, sound.size() - 4800, sound.size()));
    QVERIFY2(level < -60, qPrintable(QStringLiteral("still sounding at %1 dBFS after its note-off").arg(level)));
}

void TestBuiltinSynth::gateTellsALostOutputFromASleepingOne()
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

void TestBuiltinSynth::gateJustWokenIsNeverLost()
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

QTEST_APPLESS_MAIN(TestBuiltinSynth)
#include "tst_builtinsynth.moc"
