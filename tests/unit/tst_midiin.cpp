// MIDI in's pure parts: which ports are controllers and which may be chosen,
// what passes, the notes a source holds (so that one gone leaves none
// sounding), the channel a message goes on with, and the input's notes at
// the window.
#include <midiinput.h>
#include <mmsystem/inputrules.h>

#include <QtTest>

namespace {

// All three bytes are stored whatever the size says, so a row can give the same bytes a right or a
// wrong length.
MidiMessage msg(std::uint8_t a, std::uint8_t b, std::uint8_t c = 0, std::uint8_t size = 3)
{
    MidiMessage m;
    m.bytes = {a, b, c};
    m.size = size;
    return m;
}

// Only the client's number, its name and the kernel flag vary between rows; the name fills both
// text fields.
SequencerPort port(int client, const char* clientName, bool kernel)
{
    return {client, 0, clientName, clientName, 0, kernel};
}

} // namespace

Q_DECLARE_METATYPE(SequencerPort)

class TestMidiIn : public QObject {
    Q_OBJECT
private slots:
    void controllers_data();
    void controllers();
    void channelMessages_data();
    void channelMessages();
    void heldBySource();
    void thruChannel_data();
    void thruChannel();
    void incomingNotes();
};

// Choosable is the wider set: another program's output or Midi Through may be chosen without
// counting as a controller. The system client and this program's own clients are neither.
void TestMidiIn::controllers_data()
{
    QTest::addColumn<SequencerPort>("port");
    QTest::addColumn<bool>("controller");
    QTest::addColumn<bool>("choosable");
    QTest::newRow("a virtual raw MIDI device") << port(16, "Virtual Raw MIDI 0-0", true) << true << true;
    QTest::newRow("a USB keyboard") << port(24, "Keystation 49", true) << true << true;
    QTest::newRow("Midi Through") << port(14, "Midi Through", true) << false << true;
    QTest::newRow("the system's timer and announcements") << port(0, "System", true) << false << false;
    QTest::newRow("a program (a DAW's output)") << port(130, "Ardour", false) << false << true;
    QTest::newRow("this program's output") << port(128, "Tonmira", false) << false << false;
    QTest::newRow("this program's input") << port(129, "Tonmira input", false) << false << false;
    // The name outweighs the kernel flag, which would otherwise make this port a controller.
    QTest::newRow("a kernel client named as this program") << port(20, "Tonmira", true) << false << false;
}

void TestMidiIn::controllers()
{
    QFETCH(SequencerPort, port);
    QFETCH(bool, controller);
    QFETCH(bool, choosable);
    QCOMPARE(isController(port), controller);
    // The filter is given a list of one, so the size of its result, 1 or 0, is the verdict on that
    // port.
    QCOMPARE(choosableInputs({port}).size(), choosable ? 1u : 0u);
    // Nor is either of this program's clients ever an output.
    QCOMPARE(usableSequencerPorts({port}).empty(), isOwnSequencerClient(port.clientName) || port.clientName == "Midi Through");
}

void TestMidiIn::channelMessages_data()
{
    QTest::addColumn<MidiMessage>("message");
    QTest::addColumn<bool>("passes");
    QTest::newRow("note-on") << msg(0x90, 60, 100) << true;
    // The low four bits hold the channel counted from 0, so F is channel 16.
    QTest::newRow("note-off channel 16") << msg(0x8F, 60, 0) << true;
    QTest::newRow("controller") << msg(0xB0, 64, 127) << true;
    QTest::newRow("program change") << msg(0xC3, 5, 0, 2) << true;
    QTest::newRow("channel pressure") << msg(0xD0, 5, 0, 2) << true;
    QTest::newRow("pitch bend") << msg(0xE0, 0, 64) << true;
    // The size has to fit the status: program change and channel pressure take one data byte, so
    // the same bytes pass with size 2 and fail with 3.
    QTest::newRow("program change of three bytes") << msg(0xC3, 5, 0, 3) << false;
    QTest::newRow("a data byte of 128") << msg(0x90, 128, 1) << false;
    QTest::newRow("SysEx") << msg(0xF0, 0x7E, 0x7F) << false;
    QTest::newRow("clock") << msg(0xF8, 0, 0, 1) << false;
    // The first byte must be a status with its top bit set; 0x3C is a data byte.
    QTest::newRow("running status") << msg(0x3C, 0x40, 0, 2) << false;
}

void TestMidiIn::channelMessages()
{
    QFETCH(MidiMessage, message);
    QFETCH(bool, passes);
    QCOMPARE(isChannelMessage(message), passes);
}

// Notes and pedals are followed per source and channel, and release answers with the messages that
// end what is still held. The three sources share one object, so the test also shows that they
// don't disturb each other.
void TestMidiIn::heldBySource()
{
    HeldBySource held;
    const HeldBySource::Source a{20, 0}, b{20, 1}, c{24, 0};
    held.follow(a, msg(0x90, 60, 100));
    held.follow(a, msg(0x91, 62, 100));
    held.follow(a, msg(0x90, 64, 100));
    held.follow(a, msg(0x90, 64, 0));   // velocity 0: let go
    held.follow(a, msg(0xB1, 64, 100)); // the pedal down on channel 2
    held.follow(b, msg(0x90, 70, 100));
    // Source a holds note 60 on the same channel, and it must stay held: the release of a below
    // still lists it.
    held.follow(b, msg(0xB0, 123, 0)); // All Notes Off: channel 1's notes go
    held.follow(c, msg(0x92, 40, 1));
    held.follow(c, msg(0xB2, 64, 127));
    held.follow(c, msg(0xB2, 64, 0)); // and up again
    held.follow(c, msg(0x82, 40, 0));
    // Note 64 is missing because its velocity 0 ended it. The pedal, down at 100, is let up with
    // controller 64 at 0 on its own channel.
    QCOMPARE(held.release(a), (std::vector<MidiMessage>{msg(0x80, 60, 0), msg(0x81, 62, 0), msg(0xB1, 64, 0)}));
    QVERIFY(held.release(a).empty()); // forgotten once released
    QVERIFY(held.release(b).empty());
    QVERIFY(held.release(c).empty());
    // A client gone takes all its ports' notes with it.
    held.follow(a, msg(0x90, 1, 1));
    held.follow(b, msg(0x90, 2, 1));
    held.follow(c, msg(0x90, 3, 1));
    // Ports 20:0 and 20:1 both answer, while c belongs to client 24 and keeps its note for the
    // release that follows.
    QCOMPARE(held.releaseClient(20), (std::vector<MidiMessage>{msg(0x80, 1, 0), msg(0x80, 2, 0)}));
    QCOMPARE(held.release(c), (std::vector<MidiMessage>{msg(0x80, 3, 0)}));
}

// A word packs the status in its lowest byte and the data bytes above it: 0x643C90 is status 0x90,
// note 60, velocity 100. The target channel counts from 0, so 2 turns 0x90 into 0x92.
void TestMidiIn::thruChannel_data()
{
    QTest::addColumn<std::uint32_t>("in");
    QTest::addColumn<int>("channel");
    QTest::addColumn<std::uint32_t>("out");
    QTest::newRow("note-on to channel 3") << 0x643C90u << 2 << 0x643C92u;
    QTest::newRow("channel 16 to 1") << 0x643C8Fu << 0 << 0x643C80u;
    QTest::newRow("pitch bend") << 0x4000E5u << 9 << 0x4000E9u;
    // A channel of -1 leaves the message on the one it came with.
    QTest::newRow("kept") << 0x643C95u << -1 << 0x643C95u;
    // From 0xF0 up the low four bits are part of the message's kind; putting 3 there would turn
    // 0xF8 into 0xF3.
    QTest::newRow("a system message stays as it is") << 0xF8u << 3 << 0xF8u;
}

void TestMidiIn::thruChannel()
{
    QFETCH(std::uint32_t, in);
    QFETCH(int, channel);
    QFETCH(std::uint32_t, out);
    QCOMPARE(thruWord(in, channel), out);
}

void TestMidiIn::incomingNotes()
{
    IncomingNotes notes;
    QVERIFY(!notes.anyLit() && notes.silent());
    // The channel comes first, then the note. Lit notes are kept by channel, so releasing channel
    // 9 below puts out 100 alone.
    notes.press(0, 30);
    notes.press(5, 60);
    notes.press(9, 100);
    QVERIFY(notes.lit(60) && notes.lit(30) && !notes.lit(61));
    // Both bounds are exclusive: 30 is the lowest lit note, yet nothing is below 30, and likewise
    // for 100 at the top.
    QVERIFY(notes.anyBelow(48) && notes.anyAbove(84) && !notes.anyBelow(30) && !notes.anyAbove(100));
    notes.releaseChannel(9);
    QVERIFY(!notes.lit(100) && !notes.anyAbove(84));
    notes.release(0, 30);
    QVERIFY(!notes.anyBelow(48));
    notes.sounding(2, 60, true);
    notes.sounding(2, 61, true);
    notes.sounding(2, 61, false);
    notes.pedal(2, true);
    QVERIFY(!notes.silent());
    // Each word ends something on channel index 2: 0x3C82 is a note-off for 60, 0x40B2 lets the
    // pedal up. Note 61 has already ended. Note 60 on channel 5 was only pressed, never marked as
    // sounding, so it gets no message.
    QCOMPARE(notes.clear(), (std::vector<DWORD>{0x3C82u, 0x40B2u}));
    // Clearing also puts out the lit notes, here 60 on channel 5, and a second call has nothing
    // left to end.
    QVERIFY(!notes.anyLit() && notes.silent());
    QVERIFY(notes.clear().empty());
}

QTEST_APPLESS_MAIN(TestMidiIn)
#include "tst_midiin.moc"
