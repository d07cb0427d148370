// The output the command line chooses is the one that plays, though the
// list changes between the choice and the open (a port come or gone); the
// built-in synthesizer's buffer as chosen; how a choice names an output, and
// the outputs' names as printed.
#include "commandline.h"

#include <mmsystem/devicelist.h>
#include <mmsystem/mmsystem.h>
#include <support/recordingdevice.h>
#include <support/stderrcapture.h>

#include <QtTest>

#include <cstdio>
#include <unistd.h>
#include <vector>

// Feeds argument lists to readCommandLine and checks the status it returns (-1 to go on and play,
// 0 when the work is already done, 2 when the arguments are refused), the PlayOptions it fills in
// and, in some tests, the argc it leaves or its text on stderr. findMidiOutDevice and
// printableName are also called directly, without a command line. One test goes further: it swaps
// the process-wide device list for its own, opens the chosen output and looks at which recorder
// got the note. That list is the state the tests share, so cleanup has to put the system's back.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after every test function and every data row, also when a failed QCOMPARE
    // has returned early. Code placed at the end of a test body would be skipped then.
    void cleanup();
    // A slot ending in _data is not a test: QtTest pairs it by name with the slot it precedes and
    // runs that one once per row. Rename both together, or the test loses its rows.
    void chosenOutputStaysChosen_data();
    void chosenOutputStaysChosen();
    void bufferAsChosen_data();
    void bufferAsChosen();
    void expressionAsChosen_data();
    void expressionAsChosen();
    void choosing_data();
    void choosing();
    void inputOptions_data();
    void inputOptions();
    void printableNames_data();
    void printableNames();
    void valuesEchoed_data();
    void valuesEchoed();
};

void TestCommandLine::cleanup()
{
    // The list installed by chosenOutputStaysChosen is a lambda holding references to that
    // function's locals. Left in place, the next read of the list would use variables that are
    // gone.
    restoreSystemDevices();
}

void TestCommandLine::chosenOutputStaysChosen_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("plays");
    QTest::addColumn<bool>("prepared"); // opened ahead, as the program does, or at once
    for (bool prepared : {true, false}) {
        const char* how = prepared ? "opened ahead" : "opened at once";
        // At the first read the list is 128:0, 130:0, built-in, so number 1 is aseqdump. From the
        // second read on, 129:0 sits at 1 and aseqdump at 2: opening by a bare index into the new
        // list would play the wrong synth.
        QTest::addRow("by number, %s", how) << "1" << "130:0 aseqdump" << prepared;
        QTest::addRow("by address, %s", how) << "130:0" << "130:0 aseqdump" << prepared;
        QTest::addRow("by name, %s", how) << "ASEQ" << "130:0 aseqdump" << prepared;
        // The built-in synthesizer moves as well, from index 2 to 3, when the new synth appears.
        QTest::addRow("the built-in synthesizer, %s", how) << "built-in" << "Built-in synthesizer" << prepared;
    }
}

void TestCommandLine::chosenOutputStaysChosen()
{
    QFETCH(QString, choice);
    QFETCH(QString, plays);
    QFETCH(bool, prepared);
    std::map<std::string, std::shared_ptr<MidiRecorder>> recorders;
    for (const char* name : {"128:0 USB Keys", "129:0 New synth", "130:0 aseqdump", "Built-in synthesizer"}) {
        recorders[name] = std::make_shared<MidiRecorder>();
        // The recorder carries the device's name, so the list handed out below is made of these
        // same names and each recorder stands for one output.
        recorders[name]->deviceName = name;
    }
    // A synth starts once the list has been read: it comes second from then on.
    int reads = 0;
    // The lambda captures by reference: it counts in the local reads and hands out the local
    // recorders, so every list it makes feeds the same recorders, whichever read the opened device
    // came from.
    midiOutSetDevices([&] {
        MidiDeviceList list;
        for (const char* name : {"128:0 USB Keys", "129:0 New synth", "130:0 aseqdump", "Built-in synthesizer"})
            if (reads > 0 || std::string(name) != "129:0 New synth")
                list.push_back(makeRecordingDevice(recorders[name]));
        // Counted after the list is filled, so just the first read lacks 129:0. The choice has to
        // be made from that first list for number 1 to mean aseqdump.
        ++reads;
        return list;
    });

    QByteArray option = "--output=" + choice.toUtf8();
    // A writable array, because argv takes char* and a string literal is const. The option above
    // is a named QByteArray for a like reason: argv points into its bytes, which must last as long
    // as the call.
    char program[] = "tonmira";
    char* argv[] = {program, option.data(), nullptr};
    int argc = 2;
    PlayOptions options;
    QCOMPARE(readCommandLine(argc, argv, options), -1);
    // Both ways to the open must keep the choice: with a prepare in between, and with the open
    // coming straight after the command line.
    if (prepared)
        midiOutPrepare(options.device);
    HMIDIOUT h = nullptr;
    QCOMPARE(midiOutOpen(&h, options.device, 0, 0, CALLBACK_NULL), MMRESULT(MMSYSERR_NOERROR));
    // The message is packed with its status in the lowest byte: 0x90 is a note-on on the first
    // channel, 0x3C is note 60 and 0x7F is velocity 127.
    QCOMPARE(midiOutShortMsg(h, 0x7F3C90), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(midiOutClose(h), MMRESULT(MMSYSERR_NOERROR));
    // Exactly one entry is wanted at the chosen output and none at the others, so a note sent to
    // two outputs fails here, and so does an open or close that records something of its own.
    for (const auto& [name, recorder] : recorders)
        QVERIFY2(recorder->entries.size() == (name == plays.toStdString() ? 1u : 0u), name.c_str());
}

void TestCommandLine::bufferAsChosen_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("frames");
    QTest::newRow("none: the automatic choice") << QStringList{} << -1 << 0;
    QTest::newRow("64") << QStringList{"--buffer", "64"} << -1 << 64;
    QTest::newRow("=512") << QStringList{"--buffer=512"} << -1 << 512;
    QTest::newRow("the last one given") << QStringList{"--buffer=128", "--buffer", "256"} << -1 << 256;
    // In rows with status 2 the frames column only fills the row; bufferAsChosen compares it on
    // success alone.
    QTest::newRow("not offered") << QStringList{"--buffer", "96"} << 2 << 0;
    QTest::newRow("no value") << QStringList{"--buffer"} << 2 << 0;
}

void TestCommandLine::bufferAsChosen()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(int, frames);
    // The strings are all stored before a pointer into them is taken, and they stay untouched
    // until the call is over, since argv owns nothing.
    std::vector<QByteArray> kept{"tonmira"};
    for (const QString& a : args)
        kept.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : kept)
        argv.push_back(a.data());
    // As in main, argv[argc] is null. The null is not counted: argc comes from kept, not from
    // argv.
    argv.push_back(nullptr);
    int argc = int(kept.size());
    PlayOptions options;
    // Rows run in one process, one after another, refused ones included, so readCommandLine must
    // start afresh at each call and carry nothing over from a parse that stopped halfway.
    QCOMPARE(readCommandLine(argc, argv.data(), options), status);
    if (status < 0)
        QCOMPARE(options.bufferFrames, frames);
}

void TestCommandLine::expressionAsChosen_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("pedal");
    QTest::addColumn<QString>("keymap");
    QTest::newRow("none: as ever") << QStringList{} << -1 << false << "";
    QTest::newRow("--hold pedal") << QStringList{"--hold", "pedal"} << -1 << true << "";
    // The first --hold sets the pedal and the second must clear it again: the last one given wins,
    // also when it names the default.
    QTest::newRow("--hold=classic") << QStringList{"--hold=pedal", "--hold=classic"} << -1 << false << "";
    QTest::newRow("--hold of another kind") << QStringList{"--hold", "sostenuto"} << 2 << false << "";
    QTest::newRow("--hold with no value") << QStringList{"--hold"} << 2 << false << "";
    QTest::newRow("--keymap full") << QStringList{"--keymap", "full"} << -1 << false << "full";
    // The space belongs to the value: one argument stays one path, and it is kept as typed.
    QTest::newRow("--keymap=FILE") << QStringList{"--keymap=/tmp/my map"} << -1 << false << "/tmp/my map";
    QTest::newRow("--keymap with no value") << QStringList{"--keymap"} << 2 << false << "";
}

// The file itself is read once the command line is through (tst_keymap).
void TestCommandLine::expressionAsChosen()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(bool, pedal);
    QFETCH(QString, keymap);
    std::vector<QByteArray> kept{"tonmira"};
    for (const QString& a : args)
        kept.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : kept)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(kept.size());
    PlayOptions options;
    QCOMPARE(readCommandLine(argc, argv.data(), options), status);
    // After a refusal the options are unspecified for the caller, so nothing more is compared.
    if (status >= 0)
        return;
    QCOMPARE(options.holdPedal, pedal);
    QCOMPARE(QString::fromStdString(options.keymap), keymap);
    // argc is passed by reference and comes back without the options and their values. With
    // "--hold", "pedal" it goes in as 3 and must come out as 1, the program's name alone.
    QCOMPARE(argc, 1);
}

void TestCommandLine::choosing_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("device");
    // "1" is also a part of the name at index 0 ("28:1 ..."), yet the answer is 1: digits alone
    // are an index, not a piece of a name.
    QTest::newRow("by number") << "1" << 1;
    QTest::newRow("the last by number") << "3" << 3;
    // There are four names, 0 to 3. "4" does occur in the name at index 1 ("1234"), but a number
    // out of range must not fall back to a search by name.
    QTest::newRow("a number past the end") << "4" << -1;
    QTest::newRow("by address") << "129:0" << 1;
    QTest::newRow("an address is not a part of another") << "28:0" << -1;
    QTest::newRow("an address that is not there") << "131:0" << -1;
    QTest::newRow("by a part of the name, any case") << "fluid" << 1;
    // "synth" is in the names at 1 and at 3; the lower index wins.
    QTest::newRow("the first that has it") << "synth" << 1;
    QTest::newRow("the built-in synthesizer") << "built-in" << 3;
    QTest::newRow("a port name") << "midi 1" << 0;
    QTest::newRow("nothing matches") << "yamaha" << -1;
    QTest::newRow("empty") << "" << -1;
    // Twenty nines are more than 64 bits hold, so the conversion has to notice the overflow rather
    // than wrap round to some index or throw.
    QTest::newRow("a huge number") << "99999999999999999999" << -1;
}

void TestCommandLine::choosing()
{
    QFETCH(QString, choice);
    QFETCH(int, device);
    const std::vector<std::string> names = {"28:1 USB Keys: USB Keys MIDI 1", "129:0 FLUID Synth (1234): Synth input port (1234:0)",
                                            "130:0 aseqdump", "Built-in synthesizer"};
    QCOMPARE(findMidiOutDevice(names, choice.toStdString()), device);
}

// MIDI in's options. This machine has no sequencer: a port named is not
// there, whatever it is.
void TestCommandLine::inputOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    // QtTest checks at run time that each value streamed into a row has exactly its column's type,
    // so this column must be unsigned, as the MIDI_IN constants are.
    QTest::addColumn<unsigned>("input");
    QTest::addColumn<bool>("thru");
    QTest::addColumn<bool>("keep");
    QTest::newRow("none given: every controller, thru, moved") << QStringList{} << -1 << MIDI_IN_CONTROLLERS << true << false;
    QTest::newRow("--input none") << QStringList{"--input", "none"} << -1 << MIDI_IN_NONE << true << false;
    QTest::newRow("-i none") << QStringList{"-i", "none"} << -1 << MIDI_IN_NONE << true << false;
    QTest::newRow("--no-thru") << QStringList{"--no-thru"} << -1 << MIDI_IN_CONTROLLERS << false << false;
    QTest::newRow("--input-channel keep") << QStringList{"--input-channel", "keep"} << -1 << MIDI_IN_CONTROLLERS << true << true;
    QTest::newRow("--input-channel=move") << QStringList{"--input-channel=move"} << -1 << MIDI_IN_CONTROLLERS << true << false;
    QTest::newRow("--input-channel 3: not taken") << QStringList{"--input-channel", "3"} << 2 << MIDI_IN_CONTROLLERS << true << false;
    QTest::newRow("--input with no value") << QStringList{"--input"} << 2 << MIDI_IN_CONTROLLERS << true << false;
    QTest::newRow("a port that is not there") << QStringList{"--input", "20:0"} << 2 << MIDI_IN_CONTROLLERS << true << false;
    // Listing is a finished job, not an error: the status is 0 even with nothing to list, and the
    // caller is not to go on and play.
    QTest::newRow("--list-inputs: none here") << QStringList{"--list-inputs"} << 0 << MIDI_IN_CONTROLLERS << true << false;
}

void TestCommandLine::inputOptions()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(unsigned, input);
    QFETCH(bool, thru);
    QFETCH(bool, keep);
    std::vector<QByteArray> kept{"tonmira"};
    for (const QString& a : args)
        kept.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : kept)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(kept.size());
    PlayOptions options;
    QCOMPARE(readCommandLine(argc, argv.data(), options), status);
    if (status < 0) {
        QCOMPARE(options.input, input);
        QCOMPARE(options.thru, thru);
        QCOMPARE(options.keepInputChannel, keep);
        QCOMPARE(argc, 1);
    }
}

// Port names come from other programs and are printed on a terminal.
void TestCommandLine::printableNames_data()
{
    // The columns are bytes, not QString: several rows are not valid UTF-8 and would be altered by
    // a conversion. A bare literal would be stored as a QString, hence the QByteArray around each
    // value.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("plain") << QByteArray("129:0 FLUID Synth (1234): Synth input port") << QByteArray("129:0 FLUID Synth (1234): Synth input port");
    QTest::newRow("UTF-8 kept") << QByteArray("Flügel – 音") << QByteArray("Flügel – 音");
    QTest::newRow("a terminal's escape sequence") << QByteArray("evil\x1b]0;owned\x07\x1b[2J")
                                                  << QByteArray("evil\\x1b]0;owned\\x07\\x1b[2J");
    QTest::newRow("line breaks and delete") << QByteArray("a\nb\rc\x7f") << QByteArray("a\\x0ab\\x0dc\\x7f");
    // U+009B is one character but is escaped byte by byte. The literal is split because a \x
    // escape takes every hex digit that follows: unsplit, the 2 would be read as part of \x9b.
    QTest::newRow("a C1 control (CSI)") << QByteArray("x\xc2\x9b" "2J") << QByteArray("x\\xc2\\x9b2J");
    // 0xff never occurs in UTF-8, and 0xe2 announces three bytes where the string ends after two:
    // the check must not read beyond the end.
    QTest::newRow("not UTF-8") << QByteArray("\xff\xe2\x82") << QByteArray("\\xff\\xe2\\x82");
    // A decoder that takes any form (as a terminal may) reads these as
    // controls or as nothing at all.
    QTest::newRow("overlong ESC and CSI") << QByteArray("Evil\xe0\x80\x9b[31mred\xe0\x82\x9b" "2J\xc1\x9b")
                                          << QByteArray("Evil\\xe0\\x80\\x9b[31mred\\xe0\\x82\\x9b2J\\xc1\\x9b");
    // ed a0 80 works out as 0xD000 + 0x20 * 64 = U+D800, the first surrogate. The highest value
    // allowed after ed is thus 9f bf, U+D7FF, which a row below keeps as text.
    QTest::newRow("a surrogate") << QByteArray("a\xed\xa0\x80z") << QByteArray("a\\xed\\xa0\\x80z");
    // f4 90 80 80 is 0x110000, one past the last code point, so f4 alone does not decide: its
    // second byte must be checked too. f5 is too high whatever follows.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80\xf5\x80\x80\x80")
                                     << QByteArray("\\xf4\\x90\\x80\\x80\\xf5\\x80\\x80\\x80");
    // These are well-formed UTF-8, U+202A to U+202E and U+2066 to U+2069, so a check of the
    // encoding alone would let them through.
    QTest::newRow("bidirectional controls") << QByteArray("\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae"
                                                          "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9")
                                            << QByteArray("\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"
                                                          "\\xe2\\x80\\xae\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9");
    // Their neighbours are text: U+00A0, U+D7FF, U+E000, U+2029, U+202F,
    // U+2065, U+206A and the last code point.
    QTest::newRow("next to what is escaped") << QByteArray("\xc2\xa0\xed\x9f\xbf\xee\x80\x80\xe2\x80\xa9\xe2\x80\xaf"
                                                           "\xe2\x81\xa5\xe2\x81\xaa\xf4\x8f\xbf\xbf")
                                             << QByteArray("\xc2\xa0\xed\x9f\xbf\xee\x80\x80\xe2\x80\xa9\xe2\x80\xaf"
                                                           "\xe2\x81\xa5\xe2\x81\xaa\xf4\x8f\xbf\xbf");
    // A backslash is doubled so that the output stays unambiguous: the four typed characters \x1b
    // print as \\x1b, while a real escape byte prints as \x1b.
    QTest::newRow("a backslash") << QByteArray("a\\x1b") << QByteArray("a\\\\x1b");
    // The left-to-right, right-to-left and Arabic letter marks reorder what
    // is shown around them; their neighbours U+200D, U+2010, U+061B, U+061D
    // are text.
    QTest::newRow("marks that reorder text") << QByteArray("a\xe2\x80\x8e" "b\xe2\x80\x8f" "c\xd8\x9c" "d")
                                             << QByteArray("a\\xe2\\x80\\x8eb\\xe2\\x80\\x8fc\\xd8\\x9cd");
    QTest::newRow("next to the marks") << QByteArray("\xe2\x80\x8d\xe2\x80\x90\xd8\x9b\xd8\x9d")
                                       << QByteArray("\xe2\x80\x8d\xe2\x80\x90\xd8\x9b\xd8\x9d");
}

void TestCommandLine::printableNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, printed);
    QCOMPARE(QByteArray::fromStdString(printableName(name.toStdString())), printed);
}

// What the user typed is said back on a terminal: a value out of range and
// an unknown option are printed as printableName prints them.
void TestCommandLine::valuesEchoed_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("--velocity=VALUE") << QByteArrayList{"--velocity=\x1b[2J"}
                                      << QByteArray("tonmira: --velocity takes a number from 1 to 127, not '\\x1b[2J'\n");
    // The value begins with a valid 1, so the number must be read to the end of the argument and
    // refused for what trails it.
    QTest::newRow("--channel VALUE") << QByteArrayList{"--channel", "1\x1b]0;owned\x07"}
                                     << QByteArray("tonmira: --channel takes a number from 1 to 16, not '1\\x1b]0;owned\\x07'\n");
    // U+202E turns the text after it round: printed raw, "821" would show as 128, one of the very
    // sizes the message offers.
    QTest::newRow("--buffer VALUE") << QByteArrayList{"--buffer", "\xe2\x80\xae" "821"}
                                    << QByteArray("tonmira: --buffer takes 64, 128, 256 or 512 frames, not '\\xe2\\x80\\xae821'\n");
    QTest::newRow("an unknown option") << QByteArrayList{"--\x1b[31mred"}
                                       << QByteArray("tonmira: unrecognized option '--\\x1b[31mred'\n"
                                                     "Try 'tonmira --help' for more information.\n");
    QTest::newRow("a missing value") << QByteArrayList{"--velocity"}
                                     << QByteArray("tonmira: option '--velocity' requires an argument\n"
                                                   "Try 'tonmira --help' for more information.\n");
}

void TestCommandLine::valuesEchoed()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, said);
    QByteArrayList storage{"tonmira"};
    storage += arguments;
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());

    // Must stand before the call, as it is the call that writes the message. The comparison is of
    // the whole text, so an extra line on stderr fails the row too.
    StderrCapture caught;
    PlayOptions options;
    const int status = readCommandLine(argc, argv.data(), options);
    QCOMPARE(caught.all(), said);
    QCOMPARE(status, 2);
}

// The main this makes creates no application object, so nothing tested here may depend on one or
// on its event loop.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
