// The built-in synthesizer's device, rendered offline: pitch, release,
// instruments, loudness, timing, and what happens when its parts are
// missing; its engine called back as by a driver's thread. The SoundFont's
// read and the instruments' pins have tests of their own.
#include "../support/audioanalysis.h"
#include "offlinesynth.h"

#include <midi/midiresult.h>

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

class TestBuiltinSynth : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pitch_data();
    void pitch();
    void noteOffReleases();
    void programChangeChangesTheSound();
    void channelTenPlaysDrums();
    void loudWithoutClipping();
    void missingParts_data();
    void missingParts();
    void stampedNotesSoundAtAFixedDelay_data();
    void stampedNotesSoundAtAFixedDelay();
    void aNoteIntoSilenceSoundsInTheNextBlock_data();
    void aNoteIntoSilenceSoundsInTheNextBlock();
    void messagesKeepTheirOrderWhenTheScheduleIsFull();
    void instrumentChangeNeverHoldsUpRendering();
    void notesPlayedWhileTheOutputWasGoneStaySilent();
    void streamRestsAndWakesForTheNextNote();
    void renderingAlongsideSends();
    void aDriverThreadThatMayNotSleepSkipsTheSynthWhileQuiet();
    void everyMessageThatComesAtOnceIsPlayed_data();
    void everyMessageThatComesAtOnceIsPlayed();
};

void TestBuiltinSynth::initTestCase()
{
    requireOfflineSynth();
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

void TestBuiltinSynth::channelTenPlaysDrums()
{
    // Note 42 is F sharp 2 on the piano and, on General MIDI's drum channel,
    // the closed hi-hat: a noise that is over within half a second.
    auto play = [](std::uint8_t channel) {
        OfflineSynth synth;
        std::vector<float> sound;
        synth.send(0x90 | channel, 42, 127);
        synth.render(1.0, sound);
        return sound;
    };
    auto crossingsPerSecond = [](const std::vector<float>& s, std::size_t begin, std::size_t end) {
        int n = 0;
        for (std::size_t i = begin + 1; i < end; ++i)
            n += (s[i - 1] < 0) != (s[i] < 0);
        return n * kRate / double(end - begin);
    };
    const std::size_t from = std::size_t(0.01 * kRate), to = std::size_t(0.11 * kRate);
    const std::vector<float> piano = play(0), drum = play(9);

    const double pianoHz = audio::fundamentalHz(piano, from, std::size_t(0.3 * kRate), kRate, 60, 150);
    QVERIFY2(std::abs(pianoHz - 92.5) < 2, qPrintable(QStringLiteral("channel 1: %1 Hz").arg(pianoHz)));
    const double pianoCrossings = crossingsPerSecond(piano, from, to);
    const double drumCrossings = crossingsPerSecond(drum, from, to);
    const double drumStart = audio::toDb(audio::rms(drum, from, to));
    const double drumLate = audio::toDb(audio::rms(drum, std::size_t(0.6 * kRate), std::size_t(0.8 * kRate)));
    const QString measured = QStringLiteral("channel 10: %1 dB, %2 dB after 0.6 s, %3 crossings/s (piano %4)")
                                 .arg(drumStart).arg(drumLate).arg(drumCrossings).arg(pianoCrossings);
    QVERIFY2(drumStart > -50, qPrintable(measured)); // silence renders as none at all
    QVERIFY2(drumCrossings > 4000 && pianoCrossings < 2000, qPrintable(measured));
    QVERIFY2(drumStart - drumLate > 30, qPrintable(measured));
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
        QVERIFY2(chordPeak < Limiter::kCeiling + 0.01f, qPrintable(QStringLiteral("program %1: six notes peak at %2")
                                                  .arg(program).arg(chordPeak)));
    }
}

void TestBuiltinSynth::missingParts_data()
{
    QTest::addColumn<QString>("soundFont"); // "" none; "empty"; "truncated"; "nonsense"
    QTest::addColumn<QStringList>("drivers");
    QTest::addColumn<uint>("expected");
    QTest::addColumn<QString>("said"); // what the open's detail must match ("" none)
    QTest::newRow("no SoundFont anywhere") << "" << QStringList{} << uint(MIDIERR_NOSOUNDFONT) << "";
    QTest::newRow("empty SoundFont file") << "empty" << QStringList{} << uint(MIDIERR_BADSOUNDFONT)
                                          << "^SoundFont: .*font\\.sf2 .+\\.$";
    QTest::newRow("truncated SoundFont") << "truncated" << QStringList{} << uint(MIDIERR_BADSOUNDFONT)
                                         << "^SoundFont: .*font\\.sf2 .+\\.$";
    QTest::newRow("not a SoundFont") << "nonsense" << QStringList{} << uint(MIDIERR_BADSOUNDFONT)
                                     << "^SoundFont: .*font\\.sf2 .+\\.$";
    // Each output tried is said with its own reason, shortly.
    QTest::newRow("no audio server") << "default" << QStringList{"pulseaudio"} << uint(MIDIERR_NOAUDIO)
                                     << "^Tried: pulseaudio \\([a-z][^()]{3,59}\\)\\.$";
    QStringList every;
    for (const std::string& driver : BuiltinSynthDevice::defaultAudioDrivers())
        every.append(QString::fromStdString(driver));
    QTest::newRow("no output of any kind") << "default" << every << uint(MIDIERR_NOAUDIO)
        << "^Tried: pipewire \\(no PipeWire server\\), pulseaudio \\([a-z][^()]{3,59}\\), "
           "alsa \\([^()]{4,60}\\), jack \\([^()]{4,60}\\)\\.$";
    QTest::newRow("no driver of that name") << "default" << QStringList{"no-such-driver"}
                                            << uint(MIDIERR_NOAUDIO) << "^Tried: no-such-driver \\([^()]*no-such-driver[^()]*\\)\\.$";
}

namespace {
// Environment variables set for a while, and put back as they were.
class EnvironmentFor {
public:
    void set(const char* name, const QByteArray& value)
    {
        m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value);
    }
    void unset(const char* name)
    {
        m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qunsetenv(name);
    }
    ~EnvironmentFor()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            it->wasSet ? qputenv(it->name, it->value) : qunsetenv(it->name);
    }

private:
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};
} // namespace

void TestBuiltinSynth::missingParts()
{
    QFETCH(QString, soundFont);
    QFETCH(QStringList, drivers);
    QFETCH(uint, expected);
    QFETCH(QString, said);

    QTemporaryDir dir;
    BuiltinSynthDevice::Options options;
    options.audioDrivers.clear();
    for (const QString& d : drivers)
        options.audioDrivers.push_back(d.toStdString());
    const std::string path = dir.filePath(QStringLiteral("font.sf2")).toStdString();
    EnvironmentFor environment;
    if (soundFont.isEmpty()) {
        options.soundFonts = {dir.filePath(QStringLiteral("missing.sf2")).toStdString()};
    } else if (soundFont == QLatin1String("default")) {
        options.soundFonts = BuiltinSynthDevice::defaultSoundFontPaths();
        // No server of any kind, whatever runs on this machine: no PipeWire
        // socket where it is looked for, a PulseAudio socket that is not
        // there, a JACK server of a name nobody runs (and none started for
        // us), and an ALSA with no devices (an empty configuration).
        environment.set("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
        environment.unset("PIPEWIRE_REMOTE");
        environment.unset("PIPEWIRE_RUNTIME_DIR");
        environment.set("PULSE_SERVER", "unix:/nonexistent/tonmira-test-socket");
        environment.set("JACK_DEFAULT_SERVER", "tonmira-test-no-such-server");
        environment.set("JACK_NO_START_SERVER", "1");
        std::ofstream(dir.filePath(QStringLiteral("asound.conf")).toStdString()).close();
        environment.set("ALSA_CONFIG_PATH", dir.filePath(QStringLiteral("asound.conf")).toLocal8Bit());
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
    qInfo("%s", detail.c_str());
    if (!said.isEmpty())
        QVERIFY2(QRegularExpression(said).match(QString::fromStdString(detail)).hasMatch(), detail.c_str());
    // A failed open leaves a device that refuses messages without crashing.
    QCOMPARE(uint(synth.send(MidiMessage{{0x90, 60, 127}, 3})), uint(MMSYSERR_INVALHANDLE));
    const char* text = midiResultText(expected);
    QVERIFY(text && std::strlen(text) > 20);
}

namespace {
// Frames from a note's start in the synth to its first sample above 0.01:
// the same for every start of that note, dry, at that velocity.
long attackFrames()
{
    BuiltinSynthDevice::Options options;
    options.audioDrivers = {};
    options.effects = false;
    BuiltinSynthDevice synth(options);
    std::string detail;
    synth.open(detail);
    // Sent before the stream's first block: it starts at frame 0.
    synth.send(MidiMessage{{0x90, 60, 127}, 3});
    std::vector<float> left(4800), right(4800);
    synth.render(left.data(), right.data(), int(left.size()));
    for (std::size_t f = 0; f < left.size(); ++f)
        if (std::fabs(left[f]) > 0.01f)
            return long(f);
    return -1;
}
} // namespace

void TestBuiltinSynth::stampedNotesSoundAtAFixedDelay_data()
{
    QTest::addColumn<int>("block");      // frames the output asks for at a time
    QTest::addColumn<int>("lateUpToUs"); // how late a callback may come
    QTest::newRow("periods, on time") << BuiltinSynthDevice::kPeriodSize << 0;
    QTest::newRow("periods, up to 1.5 ms late") << BuiltinSynthDevice::kPeriodSize << 1500;
    QTest::newRow("a longer quantum, as PipeWire may run, up to 3 ms late")
        << BuiltinSynthDevice::kPipeWireLongestQuantum << 3000;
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
    // Dry: each note starts in silence, with no reverb or chorus tail of
    // the note before (controllers 91 and 93 at 0 do not silence those).
    options.effects = false;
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
        synth.send(message);
    };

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
    // The delay covers a block; each note starts on the synth's step at or
    // before its frame, never after it.
    const long delayFrames = block + long(BuiltinSynthDevice::kEventMargin.count() * kRate / 1e6);
    const long attack = attackFrames();
    QVERIFY(attack >= 0);
    qInfo("delay from sending to sound: %ld to %ld frames (the fixed delay: %ld, and %ld of the note's attack)",
          *fewest, *most, delayFrames, attack);
    QVERIFY2(*most - *fewest <= BuiltinSynthDevice::kSynthStep + 1,
             qPrintable(QStringLiteral("delays spread over %1 frames").arg(*most - *fewest)));
    QVERIFY2(*fewest >= delayFrames + attack - BuiltinSynthDevice::kSynthStep - 1,
             qPrintable(QStringLiteral("a note sounded %1 frames after it was sent").arg(*fewest)));
    QVERIFY2(*most <= delayFrames + attack + 1,
             qPrintable(QStringLiteral("a note sounded %1 frames after it was sent, after its frame").arg(*most)));

    const long afterPause = onsetFrom(resumed, 40 * BuiltinSynthDevice::kPeriodSize);
    QVERIFY2(afterPause >= 0, "the note after the pause was not heard");
    QVERIFY2(afterPause - resumed <= delayFrames + BuiltinSynthDevice::kSynthStep + long(0.004 * kRate),
             qPrintable(QStringLiteral("the note after the pause came %1 frames into the stream").arg(afterPause - resumed)));
}

void TestBuiltinSynth::aNoteIntoSilenceSoundsInTheNextBlock_data()
{
    QTest::addColumn<int>("block");
    QTest::newRow("periods") << BuiltinSynthDevice::kPeriodSize;
    QTest::newRow("a longer quantum") << BuiltinSynthDevice::kPipeWireLongestQuantum;
}

void TestBuiltinSynth::aNoteIntoSilenceSoundsInTheNextBlock()
{
    // The fixed delay keeps notes in time with each other; a note after a
    // silence has nothing to keep in time with and sounds in the next
    // block, the block's length sooner than a note played while one
    // sounds. The note after it, while it sounds, waits the delay again.
    QFETCH(int, block);
    FakeClock clock;
    BuiltinSynthDevice::Options options = offlineAt(clock);
    options.effects = false;
    BuiltinSynthDevice synth(options);
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));
    std::vector<float> sound;
    const long attack = attackFrames();
    // Sent as the next block is due: with no delay, it starts that block.
    auto latencyOf = [&](std::uint8_t note) {
        const long sent = long(sound.size());
        synth.send(message(0x90, note, 127));
        renderFor(synth, clock, 0.1, sound, block);
        for (long f = sent; f < long(sound.size()); ++f)
            if (std::fabs(sound[std::size_t(f)]) > 0.01f)
                return f - sent - attack;
        return -1L;
    };
    renderFor(synth, clock, 1.0, sound, block); // silence, long enough to be quiet
    const long intoSilence = latencyOf(60);
    synth.send(message(0xB0, 120, 0)); // cut short, no tail; the synth still awake
    renderFor(synth, clock, 0.1, sound, block);
    const long whileAwake = latencyOf(60);
    qInfo("from sending to sound: %ld frames into silence, %ld while awake", intoSilence, whileAwake);
    QVERIFY(intoSilence >= 0 && whileAwake >= 0);
    QVERIFY2(intoSilence <= BuiltinSynthDevice::kSynthStep,
             qPrintable(QStringLiteral("%1 frames into silence").arg(intoSilence)));
    QVERIFY2(whileAwake >= block - BuiltinSynthDevice::kSynthStep,
             qPrintable(QStringLiteral("%1 frames while awake").arg(whileAwake)));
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

void TestBuiltinSynth::instrumentChangeNeverHoldsUpRendering()
{
    // A new instrument's samples are read from the SoundFont when it is
    // chosen, on the sender's thread. However long that read takes (a cold
    // disk, a large file), blocks must go on being rendered meanwhile, with
    // the note that sounds in them.
    ReadLatch reads;
    BuiltinSynthDevice::Options options;
    options.audioDrivers = {};
    options.beforeSoundFontRead = reads.hook();
    BuiltinSynthDevice synth(options);
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));
    std::vector<float> left(256), right(256);
    synth.send(message(0x90, 60, 127));
    for (int i = 0; i < 20; ++i)
        synth.render(left.data(), right.data(), 256);

    reads.arm();
    std::thread chooser([&] { synth.send(message(0xC0, 40)); }); // Violin: not loaded yet
    QVERIFY(reads.readHeld());
    std::atomic<int> blocks{0};
    std::atomic<float> loudest{0};
    std::thread audio([&] {
        std::vector<float> l(256), r(256);
        for (int i = 0; i < 100; ++i) {
            synth.render(l.data(), r.data(), 256);
            for (float v : l)
                loudest = std::max(loudest.load(), std::fabs(v));
            ++blocks;
        }
    });
    const bool rendered = waitFor([&] { return blocks == 100; });
    reads.letGo();
    chooser.join();
    audio.join();
    QVERIFY2(rendered, qPrintable(QStringLiteral("%1 of 100 blocks rendered while the instrument's samples were read")
                                      .arg(blocks.load())));
    QVERIFY2(loudest > 0.01f, "the held note was not in the blocks rendered meanwhile");
}

void TestBuiltinSynth::notesPlayedWhileTheOutputWasGoneStaySilent()
{
    // The output stops calling back for 3 s (its server stopped or
    // restarting); thirty short notes are played meanwhile. When it calls back
    // again, none of them may sound: only the next note pressed.
    FakeClock clock;
    BuiltinSynthDevice synth(offlineAt(clock));
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));
    std::vector<float> sound;
    synth.send(message(0xB0, 91, 0)); // dry: no reverb tail
    renderFor(synth, clock, 0.2, sound);
    for (int i = 0; i < 30; ++i) {
        synth.send(message(0x90, std::uint8_t(60 + i % 12), 127));
        clock.advance(std::chrono::milliseconds(50));
        synth.send(message(0x80, std::uint8_t(60 + i % 12), 64));
        clock.advance(std::chrono::milliseconds(50));
    }
    clock.advance(std::chrono::milliseconds(200)); // the last one is no news either
    std::vector<float> after;
    renderFor(synth, clock, 1.0, after);
    QVERIFY2(audio::toDb(audio::peak(after)) < -70,
             qPrintable(QStringLiteral("%1 dBFS after the output came back").arg(audio::toDb(audio::peak(after)))));

    std::vector<float> next;
    synth.send(message(0x90, 69, 127));
    renderFor(synth, clock, 0.6, next);
    const double hz = audio::fundamentalHz(next, std::size_t(0.1 * kRate), std::size_t(0.4 * kRate), kRate, 300, 600);
    QVERIFY2(std::abs(hz - 440) < 9, qPrintable(QStringLiteral("the next note sounds at %1 Hz").arg(hz)));
}

void TestBuiltinSynth::streamRestsAndWakesForTheNextNote()
{
    // The live path of an output of ours: a note dies away, the blocks turn
    // to silence without the synth's work, and after the rest time the
    // stream may rest. A note ends the rest at once and sounds in the next
    // block: nothing sounds that it must keep in time with.
    FakeClock clock;
    BuiltinSynthDevice synth(offlineAt(clock));
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));
    constexpr int block = BuiltinSynthDevice::kPipeWireQuantum;
    std::vector<float> left(block), right(block);
    auto blockAt = [&](bool& restful) {
        restful = synth.render(left.data(), right.data(), block);
        clock.advance(std::chrono::microseconds(long(1e6 * block / kRate)));
        return audio::peak(left);
    };
    auto firstOnset = [&](int blocks) {
        bool restful = false;
        for (int k = 0; k < blocks; ++k)
            if (blockAt(restful) > 0.01f)
                return k;
        return -1;
    };
    // The first note once the SoundFont is read, as the note after the rest
    // will be.
    QCOMPARE(firstOnset(1), -1);
    synth.send(message(0x90, 60, 127));
    const int firstDelay = firstOnset(10);
    QVERIFY(firstDelay >= 0);
    synth.send(message(0x80, 60, 64));

    bool restful = false;
    long blocksToRest = 0;
    while (!restful && blocksToRest < long(30 * kRate / block))
        (void)blockAt(restful), ++blocksToRest;
    QVERIFY2(restful, "the stream never may rest");
    const double restAfter = double(blocksToRest * block) / kRate;
    QVERIFY2(restAfter >= 10 && restAfter < 15, qPrintable(QStringLiteral("may rest after %1 s").arg(restAfter)));
    QVERIFY2(audio::peak(left) == 0.0f, "the last block before the rest is not silence");

    // The stream rested: no callbacks for 20 s. The note sent into that
    // silence sounds in the next block, a block sooner than one that keeps
    // the delay.
    clock.advance(std::chrono::seconds(20));
    synth.send(message(0x90, 60, 127));
    const bool atOnce = blockAt(restful) > 0.01f;
    QVERIFY2(!restful, "a note did not end the rest");
    const int afterRest = atOnce ? 0 : firstOnset(10) + 1;
    QCOMPARE(afterRest + 1, firstDelay);
}

void TestBuiltinSynth::renderingAlongsideSends()
{
    // An audio thread renders while notes, controllers and instrument
    // changes are sent, as on a desktop. Every note ends with its note-off,
    // and nothing is touched by two threads at once (the thread sanitizer
    // build runs this too).
    BuiltinSynthDevice::Options options;
    options.audioDrivers = {};
    BuiltinSynthDevice synth(options);
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));
    std::atomic<bool> stop{false};
    std::atomic<float> loudest{0};
    std::thread audio([&] {
        std::vector<float> l(128), r(128);
        while (!stop) {
            synth.render(l.data(), r.data(), 128);
            for (float v : l)
                loudest = std::max(loudest.load(), std::fabs(v));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    const std::uint8_t programs[] = {0, 19, 40, 73, 0};
    for (int i = 0; i < 200; ++i) {
        if (i % 40 == 0)
            synth.send(message(0xC0, programs[i / 40]));
        const std::uint8_t note = std::uint8_t(48 + i % 25);
        synth.send(message(0x90, note, 100));
        synth.send(message(0xB0, 1, std::uint8_t(i % 128)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        synth.send(message(0x80, note, 64));
    }
    synth.send(message(0xB0, 64, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    audio.join();
    QVERIFY2(loudest > 0.01f, "nothing was heard");
    std::vector<float> tail(256), right(256);
    for (int done = 0; done < 96000; done += 256)
        synth.render(tail.data(), right.data(), 256);
    QVERIFY2(audio::toDb(audio::peak(tail)) < -60, "a note still sounds after all were let go");
}

void TestBuiltinSynth::aDriverThreadThatMayNotSleepSkipsTheSynthWhileQuiet()
{
    // JACK calls back from a thread that must not block, so the gate never
    // holds it: once the synth has been silent a while, its cycles are
    // silence without FluidSynth's work, as our own outputs' are.
    SynthEngine engine(std::chrono::steady_clock::now, 0, false);
    QVERIFY(engine.makeSettings());
    {
        std::lock_guard use(engine.lock());
        QVERIFY(engine.makeSynth());
    }
    engine.goLive();
    engine.gate().reset(false);
    std::chrono::nanoseconds quietest{1};
    bool quiet = false;
    std::thread driver([&] { // as a driver's thread: it is made real-time
        std::vector<float> left(128), right(128);
        float* out[2] = {left.data(), right.data()};
        for (int i = 0; i < 48000 / 128; ++i) // a second: quiet after half of it
            SynthEngine::fluidCallback(&engine, 128, 0, nullptr, 2, out);
        quiet = engine.gate().quiet();
        engine.takeLongestRender();
        for (int i = 0; i < 100; ++i)
            SynthEngine::fluidCallback(&engine, 128, 0, nullptr, 2, out);
        quietest = engine.takeLongestRender();
    });
    driver.join();
    QVERIFY(quiet);
    QCOMPARE(quietest.count(), 0);
}

void TestBuiltinSynth::everyMessageThatComesAtOnceIsPlayed_data()
{
    QTest::addColumn<bool>("duringTheRead");
    QTest::newRow("sent during the SoundFont's read") << true;
    QTest::newRow("all due in one block") << false;
}

void TestBuiltinSynth::everyMessageThatComesAtOnceIsPlayed()
{
    // FluidSynth holds only so much of what it is told before it renders a
    // step, and drops the rest without a word. Hundreds of notes, each with
    // a controller and its note-off, that reach it at once (sent while the
    // SoundFont was read, or all due in the same block) are all played: the
    // organ sounds as long as a note is held, so a note-off lost is a note
    // that never ends, and the note sent last, held, must sound.
    QFETCH(bool, duringTheRead);
    FakeClock clock;
    ReadLatch reads;
    BuiltinSynthDevice::Options options = offlineAt(clock);
    options.beforeSoundFontRead = reads.hook();
    if (duringTheRead)
        reads.arm();
    BuiltinSynthDevice synth(options);
    const auto letGo = qScopeGuard([&reads] { reads.letGo(); });
    std::string detail;
    QCOMPARE(synth.open(detail), std::uint32_t(MMSYSERR_NOERROR));
    std::vector<float> sound;
    if (duringTheRead)
        QVERIFY(reads.readHeld());
    else
        renderFor(synth, clock, 0.01, sound); // the SoundFont is in
    synth.send(message(0xC0, 19)); // Church Organ
    for (int i = 0; i < 300; ++i) {
        const std::uint8_t note = std::uint8_t(48 + i % 25);
        synth.send(message(0x90, note, 100));
        synth.send(message(0xB0, 1, std::uint8_t(i % 128)));
        synth.send(message(0x80, note, 64));
    }
    synth.send(message(0xB0, 1, 0));
    synth.send(message(0x90, 67, 100));
    reads.letGo();

    std::vector<float> held;
    renderFor(synth, clock, 1.5, held);
    const double hz = audio::fundamentalHz(held, std::size_t(1.0 * kRate), std::size_t(0.4 * kRate), kRate, 300, 500);
    QVERIFY2(std::abs(hz - 392) < 8, qPrintable(QStringLiteral("the held note sounds at %1 Hz").arg(hz)));
    synth.send(message(0x80, 67, 64));
    std::vector<float> after;
    renderFor(synth, clock, 2.0, after);
    const double level = audio::toDb(audio::rms(after, after.size() - 4800, after.size()));
    QVERIFY2(level < -60, qPrintable(QStringLiteral("still sounding at %1 dBFS after every note-off").arg(level)));
}

QTEST_APPLESS_MAIN(TestBuiltinSynth)
#include "tst_builtinsynth.moc"
