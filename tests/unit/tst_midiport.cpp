// The MIDI-out calls: handles, sending, running status kept in the port,
// result codes and their texts.
#include <mmsystem/devicelist.h>
#include <mmsystem/mmsystem.h>
#include <support/recordingdevice.h>

#include <QtTest>

#include <cstring>

// Drives the midiOut functions against a recording device and checks both the result codes and
// what reached the device. Every test starts with a fresh recorder behind device 0, and most tests
// open a handle, send packed words and compare the recorder's entries. The same recorder is also
// told to fail an open or a send, so error paths run without real hardware. Table-driven tests
// take their rows from the matching _data method. A failed check leaves the test function at once,
// so putting the devices back belongs to cleanup and not to the tests.
class TestMidiPort : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openStoresHandleAndSendsAtOnce();
    void runningStatusIsExpandedPerPort();
    void continuationWithoutStatusIsRefused();
    void failedSendDoesNotMoveTheStatus();
    void openErrors_data();
    void openErrors();
    void invalidHandles();
    void errorTexts_data();
    void errorTexts();
    void errorTextIsTruncatedSafely();
    void openFailureDetailJoinsTheText();
    void preparedDeviceIsTheOneOpened();
    void silencingAllEndsOnlyWhatSounds();
    void silencingAllPutsControllersBack_data();
    void silencingAllPutsControllersBack();

private:
    // Shared with the installed device: the test sets failures here and reads back what the device
    // was sent.
    std::shared_ptr<MidiRecorder> m_recorder;
};

// QtTest runs this before each test function and before each data row, so entries and failures set
// in one row don't reach the next.
void TestMidiPort::init()
{
    m_recorder = std::make_shared<MidiRecorder>();
    installRecordingDevice(m_recorder);
}

void TestMidiPort::cleanup()
{
    restoreSystemDevices();
}

void TestMidiPort::openStoresHandleAndSendsAtOnce()
{
    QCOMPARE(midiOutGetNumDevs(), 1u);
    HMIDIOUT h = nullptr;
    QCOMPARE(midiOutOpen(&h, 0, 0, 0, CALLBACK_NULL), MMRESULT(MMSYSERR_NOERROR));
    QVERIFY(h);
    QVERIFY(m_recorder->isOpen);
    // The status is in the lowest byte: 0x7F3C90 is 0x90, 0x3C, 0x7F, a note-on for key 60 at
    // velocity 127 on the first channel.
    QCOMPARE(midiOutShortMsg(h, 0x7F3C90), MMRESULT(MMSYSERR_NOERROR));
    // Sent before the call returned.
    QCOMPARE(m_recorder->entries.size(), std::size_t(1));
    QCOMPARE(m_recorder->entries[0].word, 0x7F3C90u);
    QCOMPARE(midiOutClose(h), MMRESULT(MMSYSERR_NOERROR));
    QVERIFY(!m_recorder->isOpen);
    QCOMPARE(m_recorder->closes, 1);
}

void TestMidiPort::runningStatusIsExpandedPerPort()
{
    HMIDIOUT a = nullptr, b = nullptr;
    QCOMPARE(midiOutOpen(&a, 0, 0, 0, CALLBACK_NULL), MMRESULT(0));
    QCOMPARE(midiOutOpen(&b, 0, 0, 0, CALLBACK_NULL), MMRESULT(0));
    QCOMPARE(midiOutShortMsg(a, 0x7F3C90), MMRESULT(0));
    QCOMPARE(midiOutShortMsg(b, 0x7F3C80), MMRESULT(0));
    // The low byte 0x40 is below 0x80, so this word has no status and its bytes are key 64 and
    // velocity 127. It comes after b's note-off on purpose: a status shared between handles would
    // turn it into a note-off.
    QCOMPARE(midiOutShortMsg(a, 0x7F40), MMRESULT(0));
    QCOMPARE(midiOutShortMsg(b, 0x7F40), MMRESULT(0));
    const auto& e = m_recorder->entries;
    QCOMPARE(e.size(), std::size_t(4));
    QCOMPARE(e[2].message, (MidiMessage{{0x90, 0x40, 0x7F}, 3}));
    QCOMPARE(e[3].message, (MidiMessage{{0x80, 0x40, 0x7F}, 3}));
    QCOMPARE(e[2].word, 0x7F40u); // the word as given is kept too
    midiOutClose(a);
    midiOutClose(b);
}

void TestMidiPort::continuationWithoutStatusIsRefused()
{
    HMIDIOUT h = nullptr;
    QCOMPARE(midiOutOpen(&h, 0, 0, 0, CALLBACK_NULL), MMRESULT(0));
    // 0x3C in the low byte is data, and this fresh handle has no earlier status to lend it.
    QCOMPARE(midiOutShortMsg(h, 0x7F3C), MMRESULT(MIDIERR_NORUNNINGSTATUS));
    // 0xF0 is a status byte, but it starts a system exclusive message, which a short message can't
    // carry; hence a different code from the line above.
    QCOMPARE(midiOutShortMsg(h, 0xF0), MMRESULT(MMSYSERR_INVALPARAM));
    QVERIFY(m_recorder->entries.empty());
    midiOutClose(h);
}

void TestMidiPort::failedSendDoesNotMoveTheStatus()
{
    HMIDIOUT h = nullptr;
    QCOMPARE(midiOutOpen(&h, 0, 0, 0, CALLBACK_NULL), MMRESULT(0));
    QCOMPARE(midiOutShortMsg(h, 0x7F3C90), MMRESULT(0));
    m_recorder->failSends(1);
    QCOMPARE(midiOutShortMsg(h, 0x7F3C80), MMRESULT(MIDIERR_SENDFAILED));
    // The device never saw 0x80, so a continuation still means note-on.
    QCOMPARE(midiOutShortMsg(h, 0x7F41), MMRESULT(0));
    QCOMPARE(m_recorder->entries.back().message, (MidiMessage{{0x90, 0x41, 0x7F}, 3}));
    midiOutClose(h);
}

void TestMidiPort::openErrors_data()
{
    QTest::addColumn<int>("devices"); // -1: recording device told to fail
    QTest::addColumn<uint>("deviceId");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<uint>("expected");
    // One device is installed, so 0 is the only good id and 1 is the first one past the end.
    QTest::newRow("bad device id") << 1 << 1u << 0u << uint(MMSYSERR_BADDEVICEID);
    QTest::newRow("callback asked for") << 1 << 0u << 0x30000u << uint(MMSYSERR_INVALFLAG);
    // Id 0 is good in the other rows; with an empty list the answer is that there is no device,
    // not that the id is bad.
    QTest::newRow("no device at all") << 0 << 0u << 0u << uint(MIDIERR_NODEVICE);
    QTest::newRow("device refuses") << -1 << 0u << 0u << uint(MIDIERR_OPENFAILED);
}

void TestMidiPort::openErrors()
{
    QFETCH(int, devices);
    QFETCH(uint, deviceId);
    QFETCH(uint, flags);
    QFETCH(uint, expected);
    if (devices == 0)
        installNoDevices();
    if (devices < 0)
        m_recorder->failOpen(MIDIERR_OPENFAILED);
    // Starts as a non-null value, so the null check below proves that a failed open overwrites the
    // handle.
    HMIDIOUT h = reinterpret_cast<HMIDIOUT>(0x1);
    QCOMPARE(midiOutOpen(&h, deviceId, 0, 0, flags), MMRESULT(expected));
    QCOMPARE(h, HMIDIOUT(nullptr));
    // Runs in every row, so a null handle pointer must be reported even with no device installed
    // or one set to fail.
    QCOMPARE(midiOutOpen(nullptr, 0, 0, 0, CALLBACK_NULL), MMRESULT(MMSYSERR_INVALPARAM));
}

void TestMidiPort::invalidHandles()
{
    HMIDIOUT h = nullptr;
    QCOMPARE(midiOutShortMsg(nullptr, 0x7F3C90), MMRESULT(MMSYSERR_INVALHANDLE));
    QCOMPARE(midiOutClose(nullptr), MMRESULT(MMSYSERR_INVALHANDLE));
    QCOMPARE(midiOutOpen(&h, 0, 0, 0, CALLBACK_NULL), MMRESULT(0));
    QCOMPARE(midiOutClose(h), MMRESULT(0));
    // A closed handle is dead: nothing reaches the device.
    QCOMPARE(midiOutShortMsg(h, 0x7F3C90), MMRESULT(MMSYSERR_INVALHANDLE));
    // The handle was passed by value, so h still holds its old value; a second close must be
    // recognised as stale.
    QCOMPARE(midiOutClose(h), MMRESULT(MMSYSERR_INVALHANDLE));
    QVERIFY(m_recorder->entries.empty());
}

void TestMidiPort::errorTexts_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("mentions");
    // Each code is paired with a fragment its text must contain, compared without regard to case,
    // so the rest of the wording can change freely.
    const std::pair<MMRESULT, const char*> rows[] = {
        {MMSYSERR_NOERROR, "success"}, {MMSYSERR_ERROR, "error"},
        {MMSYSERR_BADDEVICEID, "number"}, {MMSYSERR_ALLOCATED, "in use"},
        {MMSYSERR_INVALHANDLE, "not open"}, {MMSYSERR_NODRIVER, "driver"},
        {MMSYSERR_NOMEM, "memory"}, {MMSYSERR_INVALFLAG, "callback"},
        {MMSYSERR_INVALPARAM, "short message"}, {MIDIERR_NODEVICE, "No MIDI output device"},
        {MIDIERR_NOSOUNDFONT, "timgm6mb-soundfont"}, {MIDIERR_BADSOUNDFONT, "damaged"},
        {MIDIERR_NOAUDIO, "PulseAudio"}, {MIDIERR_NORUNNINGSTATUS, "status byte"},
        {MIDIERR_SENDFAILED, "accept"}, {MIDIERR_OPENFAILED, "opened"},
    };
    for (const auto& [code, word] : rows)
        QTest::addRow("%u", code) << uint(code) << QString::fromLatin1(word);
}

void TestMidiPort::errorTexts()
{
    QFETCH(uint, code);
    QFETCH(QString, mentions);
    char text[255];
    QCOMPARE(midiOutGetErrorTextA(code, text, sizeof text), MMRESULT(MMSYSERR_NOERROR));
    QVERIFY2(QString::fromLatin1(text).contains(mentions, Qt::CaseInsensitive), text);
}

void TestMidiPort::errorTextIsTruncatedSafely()
{
    char text[8];
    std::memset(text, 'x', sizeof text);
    // The length counts the terminator: 5 leaves room for the four characters "No G" and a zero at
    // index 4.
    QCOMPARE(midiOutGetErrorTextA(MIDIERR_NOSOUNDFONT, text, 5), MMRESULT(0));
    QCOMPARE(QByteArray(text), QByteArray("No G"));
    QCOMPARE(text[5], 'x'); // nothing written past the length given
    QCOMPARE(midiOutGetErrorTextA(0, text, 0), MMRESULT(MMSYSERR_INVALPARAM));
    QCOMPARE(midiOutGetErrorTextA(0, nullptr, 10), MMRESULT(MMSYSERR_INVALPARAM));
    QCOMPARE(midiOutGetErrorTextA(12345, text, 8), MMRESULT(MMSYSERR_BADERRNUM));
    // An unknown code still fills the buffer: 7 characters and the terminator in 8 bytes. The
    // earlier call left only 4 characters, so this length shows that new text was written.
    QCOMPARE(std::strlen(text), std::size_t(7));
}

void TestMidiPort::openFailureDetailJoinsTheText()
{
    m_recorder->failOpen(MIDIERR_OPENFAILED, "Port: <b>Synth</b> 20:0");
    HMIDIOUT h = nullptr;
    QCOMPARE(midiOutOpen(&h, 0, 0, 0, CALLBACK_NULL), MMRESULT(MIDIERR_OPENFAILED));
    char text[255];
    // No handle is passed, only the code, so the detail has to be remembered from the failed open
    // above. The angle brackets must come through unchanged.
    midiOutGetErrorTextA(MIDIERR_OPENFAILED, text, sizeof text);
    QVERIFY2(QByteArray(text).endsWith("Port: <b>Synth</b> 20:0"), text);
}

// What a process that ends at once sends: a note-off for each note still
// sounding, whatever ended the others (a note-off, a note-on at velocity 0,
// running status, all notes off on a channel), then the close.
void TestMidiPort::silencingAllEndsOnlyWhatSounds()
{
    HMIDIOUT h = nullptr;
    QCOMPARE(midiOutOpen(&h, 0, 0, 0, CALLBACK_NULL), MMRESULT(0));
    // After 0x403C80 the running status is 0x80, so 0x0040 is sent as 0x80, 0x40, 0x00 and ends
    // key 64. 0x007BB2 is controller 123, all notes off, on channel 3. That leaves key 67 on
    // channel 1 and key 48 on channel 2.
    for (DWORD word : {0x7F3C90u, 0x7F40u, 0x7F43u, 0x403C80u, 0x0040u, // 60, 64, 67 on; 60 off; 64 at 0
                       0x7F3091u, 0x7F3292u, 0x007BB2u}) // 48 on ch 2; 50 on ch 3, whose notes all go
        QCOMPARE(midiOutShortMsg(h, word), MMRESULT(0));
    // Forgets the setup messages, so that the entries counted below come from the silencing alone.
    m_recorder->clear();
    midiOutSilenceAll();
    QCOMPARE(m_recorder->entries.size(), std::size_t(2));
    QCOMPARE(m_recorder->entries[0].message, (MidiMessage{{0x80, 67, 0}, 3}));
    QCOMPARE(m_recorder->entries[1].message, (MidiMessage{{0x81, 48, 0}, 3}));
    QVERIFY(!m_recorder->isOpen);
    QCOMPARE(midiOutShortMsg(h, 0x7F3C90), MMRESULT(MMSYSERR_INVALHANDLE));
    QCOMPARE(midiOutClose(h), MMRESULT(MMSYSERR_INVALHANDLE));
}

// The macro specialises a template, so it stands outside any function and ahead of the columns
// that use these types.
Q_DECLARE_METATYPE(std::vector<DWORD>)
Q_DECLARE_METATYPE(std::vector<MidiMessage>)

void TestMidiPort::silencingAllPutsControllersBack_data()
{
    QTest::addColumn<std::vector<DWORD>>("words");
    QTest::addColumn<std::vector<MidiMessage>>("sent");
    using W = std::vector<DWORD>;
    using M = std::vector<MidiMessage>;
    // 0x7F40B0 is controller 64, the sustain pedal, at 127. Were the note-off sent first, the
    // pedal would still hold the note.
    QTest::newRow("pedal down: up before the note-off")
        << W{0x7F40B0u, 0x7F3C90u} << M{{{0xB0, 64, 0}, 3}, {{0x80, 60, 0}, 3}};
    QTest::newRow("pedal down and up again (running status): nothing")
        << W{0x7F40B0u, 0x0040u} << M{};
    // Controller 64 counts as down from 64 upwards, so 63 needs no undoing.
    QTest::newRow("pedal at 63 is up") << W{0x3F40B0u} << M{};
    // A bend has its low seven bits first: 0x00, 0x7F is 127 * 128 = 16256, while the centre 0x00,
    // 0x40 is 64 * 128 = 8192.
    QTest::newRow("bent on channel 2: centred") << W{0x7F00E1u} << M{{{0xE1, 0x00, 0x40}, 3}};
    QTest::newRow("bent and back: nothing") << W{0x7F00E1u, 0x4000E1u} << M{};
    // 0x7F, 0x3F is 63 * 128 + 127 = 8191, just one step off centre, so the bend must be compared
    // exactly.
    QTest::newRow("bent a little below centre") << W{0x3F7FE0u} << M{{{0xE0, 0x00, 0x40}, 3}};
    QTest::newRow("modulation: back to 0") << W{0x4001B0u} << M{{{0xB0, 1, 0}, 3}};
    QTest::newRow("modulation and back: nothing") << W{0x4001B0u, 0x0001B0u} << M{};
    // 0x4001 continues the 0xB0 status and sets modulation to 64. Controller 121 then resets the
    // channel, so nothing is left to send back.
    QTest::newRow("reset all controllers puts all three back")
        << W{0x7F40B0u, 0x4001u, 0x7F00E0u, 0x0079B0u} << M{};
    // The expected order is channel 1's pedal, bend and modulation, then channel 4's pedal, and
    // only then the note-offs of both channels, though a note was played first.
    QTest::newRow("everything at once: the pedal first, the notes last")
        << W{0x7F3C90u, 0x7F40B0u, 0x7F00E0u, 0x2001B0u, 0x7F3093u, 0x7F40B3u}
        << M{{{0xB0, 64, 0}, 3}, {{0xE0, 0x00, 0x40}, 3}, {{0xB0, 1, 0}, 3}, {{0xB3, 64, 0}, 3},
             {{0x80, 60, 0}, 3}, {{0x83, 48, 0}, 3}};
    // Controllers 7 and 10, volume and pan, leave nothing sounding and are not put back.
    QTest::newRow("other controllers are none of its business") << W{0x6407B0u, 0x400AB0u} << M{};
}

// What a process that ends at once sends for the controllers it moved: each
// back to rest before the note-offs, and only those away from rest.
void TestMidiPort::silencingAllPutsControllersBack()
{
    QFETCH(std::vector<DWORD>, words);
    QFETCH(std::vector<MidiMessage>, sent);
    HMIDIOUT h = nullptr;
    QCOMPARE(midiOutOpen(&h, 0, 0, 0, CALLBACK_NULL), MMRESULT(0));
    for (DWORD word : words)
        QCOMPARE(midiOutShortMsg(h, word), MMRESULT(0));
    m_recorder->clear();
    midiOutSilenceAll();
    std::vector<MidiMessage> got;
    for (const auto& entry : m_recorder->entries)
        got.push_back(entry.message);
    // The sizes must match before the loop, which indexes both lists by the same i.
    QCOMPARE(got.size(), sent.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        QVERIFY2(got[i] == sent[i], qPrintable(QStringLiteral("message %1: %2 %3 %4").arg(i)
                                                   .arg(got[i].bytes[0], 0, 16).arg(got[i].bytes[1]).arg(got[i].bytes[2])));
}

void TestMidiPort::preparedDeviceIsTheOneOpened()
{
    // Opened ahead on a thread of its own (the program's start goes on
    // meanwhile): the open that follows takes that device and its result,
    // failure and detail included, and opens nothing twice.
    int made = 0;
    auto recorder = m_recorder;
    // The preparing thread may run this factory, and made is a plain int captured by reference. It
    // is therefore read only after an open has returned, and the factory must not be called once
    // this function has ended.
    midiOutSetDevices([&made, recorder] {
        ++made;
        MidiDeviceList list;
        list.push_back(makeRecordingDevice(recorder));
        return list;
    });
    // Set before the prepare, because the device is opened there and not in the later midiOutOpen.
    m_recorder->failOpen(MIDIERR_NOAUDIO, "Tried: pipewire.");
    midiOutPrepare(0);
    HMIDIOUT h = nullptr;
    QCOMPARE(midiOutOpen(&h, 0, 0, 0, CALLBACK_NULL), MMRESULT(MIDIERR_NOAUDIO));
    QCOMPARE(made, 1);
    char text[255];
    midiOutGetErrorTextA(MIDIERR_NOAUDIO, text, sizeof text);
    QVERIFY2(QByteArray(text).endsWith("Tried: pipewire."), text);

    m_recorder->failOpen(MMSYSERR_NOERROR, "");
    midiOutPrepare(0);
    QCOMPARE(midiOutOpen(&h, 0, 0, 0, CALLBACK_NULL), MMRESULT(MMSYSERR_NOERROR));
    // The failed open used up the first prepared device, so the second prepare makes one more, and
    // the open after it makes none.
    QCOMPARE(made, 2);
    QVERIFY(m_recorder->isOpen);
    QCOMPARE(midiOutShortMsg(h, 0x7F3C90), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(m_recorder->entries.size(), std::size_t(1));
    QCOMPARE(midiOutClose(h), MMRESULT(MMSYSERR_NOERROR));
    // Not prepared: opened the usual way.
    QCOMPARE(midiOutOpen(&h, 0, 0, 0, CALLBACK_NULL), MMRESULT(MMSYSERR_NOERROR));
    // A prepared device serves one open only; this one runs the factory itself, taking the count
    // from 2 to 3.
    QCOMPARE(made, 3);
    QCOMPARE(midiOutClose(h), MMRESULT(MMSYSERR_NOERROR));
}

// No application object is created, as these tests need no event loop. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestMidiPort)
#include "tst_midiport.moc"
