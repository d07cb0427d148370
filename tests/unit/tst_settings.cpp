// The settings file: read back as written, other keys kept; a corrupt,
// unreadable or unwritable file gives the defaults and one line, and is
// never written over; the command line wins over what is kept, and the
// output kept is found again with new numbers.
#include "commandline.h"
#include "keptsettings.h"

#include <mmsystem/mmsystem.h>
#include <settings/settingsfile.h>
#include <support/recordingdevice.h>
#include <support/stderrcapture.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// A path that cannot be opened gives "(none)" and not an empty array, so a comparison can tell a
// missing file from an empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// WriteOnly truncates, so a second call on the same path replaces the whole content, which the
// tests that rewrite their file count on. The QFile closes and flushes as it goes out of scope, so
// the bytes are on disk before a SettingsFile opens the path.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}


} // namespace

// Tests that need a file make a temporary folder of their own, so they share nothing on disk. What
// they do share is the process-wide list of MIDI devices. A slot ending in _data supplies the rows
// for the slot of the same name, which runs once per row.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after every test and every data row, also when a check returned early. The
    // device list set in commandLineWins refers to that function's locals, so it must not stay
    // installed for the next test.
    void cleanup() { restoreSystemDevices(); }
    void readBackAndOthersKept();
    void missingFolderMade();
    void notReadable_data();
    void notReadable();
    void unwritable();
    void reset();
    void commandLineWins_data();
    void commandLineWins();
    void holdAndKeyMapKept();
    void inputKept_data();
    void inputKept();
    void keptOutputFound_data();
    void keptOutputFound();
};

void TestSettings::readBackAndOthersKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tonmira.conf");
    // A key of a later version, and a group of another program's.
    write(path, "[tonmira]\nlaterKey=kept\nchannel=4\n\n[other]\nx=1\n");
    {
        // The block ends this object before the file is opened again, so what is compared below
        // comes from the disk and not from this object's memory.
        SettingsFile settings(path.toStdString());
        QVERIFY(settings.wasRead());
        // The arguments after the key are the lowest value, the highest and the default.
        QCOMPARE(settings.number("channel", 1, 16, 1), 4);
        QVERIFY(settings.setNumber("velocity", 90));
        // The name holds colons, spaces and parentheses, characters a settings format might split
        // on or escape; it has to come back exactly.
        QVERIFY(settings.setValue("output", "129:0 FLUID Synth (812): Synth input port (812:0)"));
    }
    SettingsFile again(path.toStdString());
    QCOMPARE(again.number("velocity", 1, 127, 127), 90);
    QCOMPARE(again.number("channel", 1, 16, 1), 4);
    QCOMPARE(again.value("laterKey"), std::optional<std::string>("kept"));
    QCOMPARE(again.value("output"), std::optional<std::string>("129:0 FLUID Synth (812): Synth input port (812:0)"));
    QVERIFY(contents(path).contains("[other]"));
    // Values out of range or of the wrong kind are their defaults.
    write(path, "[tonmira]\nchannel=17\nvelocity=abc\nvelocityByPosition=maybe\nbuffer=-5\n");
    SettingsFile odd(path.toStdString());
    // Bad values do not make the file unreadable: it still counts as read, and each value falls
    // back by itself.
    QVERIFY(odd.wasRead());
    // 17 is not clamped to 16: out of range gives the default, 1.
    QCOMPARE(odd.number("channel", 1, 16, 1), 1);
    // The default 127 shows that "abc" was refused; text taken as the number 0 and clamped would
    // give 1.
    QCOMPARE(odd.number("velocity", 1, 127, 127), 127);
    QCOMPARE(odd.flag("velocityByPosition", false), false);
    QCOMPARE(odd.number("buffer", 0, 512, 0), 0);
}

void TestSettings::missingFolderMade()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config/tonmira/tonmira.conf");
    StderrCapture err;
    // Made after the capture, so that anything said while opening is caught too. A file that is
    // merely missing counts as not read, but nothing is said and it can be written, unlike the
    // files in notReadable.
    SettingsFile settings(path.toStdString());
    QVERIFY(!settings.wasRead());
    QVERIFY(settings.setFlag("rememberInstrument", true));
    QCOMPARE(err.lines(), QStringList{});
    // The default passed here is false, so true can only have come from the file.
    QVERIFY(SettingsFile(path.toStdString()).flag("rememberInstrument", false));
}

void TestSettings::notReadable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("folder"); // a folder where the file should be
    // The length is given because the bytes contain nulls, at which a plain C string would end.
    // The literal is split after \x7f because the E of ELF is a hex digit and would be taken into
    // the escape.
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0garbage", 16) << false;
    QTest::newRow("a broken group") << QByteArray("[tonmira\nchannel=3\n") << false;
    // This one is well formed but has no [tonmira] group, and that alone makes it count as not
    // read.
    QTest::newRow("another program's file") << QByteArray("[General]\nfoo=1\n") << false;
    QTest::newRow("a folder") << QByteArray() << true;
}

void TestSettings::notReadable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, folder);
    QTemporaryDir dir;
    const QString path = dir.filePath("tonmira.conf");
    if (folder)
        QVERIFY(QDir().mkpath(path));
    else
        write(path, bytes);
    StderrCapture err;
    SettingsFile settings(path.toStdString());
    QVERIFY(!settings.wasRead());
    QCOMPARE(settings.number("channel", 1, 16, 1), 1);
    // A choice made now holds for the run, and the file stays as it was.
    QVERIFY(!settings.setNumber("channel", 5));
    // A second refused write, so that the count of lines below shows the message is not repeated.
    QVERIFY(!settings.setNumber("velocity", 5));
    // The false from setNumber says only that nothing was saved: the object still answers 5, not
    // the default 1.
    QCOMPARE(settings.number("channel", 1, 16, 1), 5);
    if (!folder)
        QCOMPARE(contents(path), bytes);
    else
        QVERIFY(QFileInfo(path).isDir());
    // Taken after the opening and both refused writes, so the single line allowed covers all
    // three.
    const QStringList lines = err.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("tonmira: the settings file " + path), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains("defaults"), qPrintable(lines[0]));
}

void TestSettings::unwritable()
{
    QTemporaryDir dir;
    // Its folder cannot be made: a file is in the way (as for root too).
    write(dir.filePath("tonmira"), "not a folder");
    const QString path = dir.filePath("tonmira/tonmira.conf");
    StderrCapture err;
    SettingsFile settings(path.toStdString());
    QVERIFY(!settings.setNumber("channel", 2));
    QVERIFY(!settings.setNumber("velocity", 80));
    QCOMPARE(settings.number("channel", 1, 16, 1), 2);
    // The file in the way must not be replaced by a folder to make room for the settings.
    QCOMPARE(contents(dir.filePath("tonmira")), QByteArray("not a folder"));
    const QStringList lines = err.lines();
    QCOMPARE(lines.size(), 1); // said once, not at every choice
    QVERIFY2(lines[0].contains("cannot be written"), qPrintable(lines[0]));
}

void TestSettings::reset()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tonmira.conf");
    write(path, "[tonmira\ngarbage\n");
    SettingsFile settings(path.toStdString());
    // With this broken content a write would be refused, as in notReadable. The reset removes the
    // file and lets the same object write again, without being reopened.
    QVERIFY(settings.reset());
    QVERIFY(!QFile::exists(path));
    // Kept again from then on.
    QVERIFY(settings.setNumber("channel", 3));
    QCOMPARE(SettingsFile(path.toStdString()).number("channel", 1, 16, 1), 3);
}

void TestSettings::commandLineWins_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("velocity");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("byPosition");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<QString>("output");
    // Kept: velocity 50, channel 7, by position, buffer 256, the aseqdump port.
    QTest::newRow("nothing given: all kept") << QStringList{} << 50 << 7 << true << 256 << "130:0 aseqdump";
    QTest::newRow("--channel 2") << QStringList{"--channel", "2"} << 50 << 2 << true << 256 << "130:0 aseqdump";
    // The value given equals the default, so comparing with 127 cannot tell whether the option was
    // used; if it were done that way, the kept 50 would win here.
    QTest::newRow("--velocity=127, the default, still wins") << QStringList{"--velocity=127"} << 127 << 7 << true
                                                             << 256 << "130:0 aseqdump";
    QTest::newRow("--buffer 64 --output built-in") << QStringList{"--buffer", "64", "--output", "built-in"} << 50 << 7
                                                   << true << 64 << "Built-in synthesizer";
    // A number picks the output by its place in the device list: 0 is the first recorder, "128:0
    // USB Keys".
    QTest::newRow("-o 0") << QStringList{"-o", "0"} << 50 << 7 << true << 256 << "128:0 USB Keys";
    // No kept value counts here: velocity 127, channel 1, by position off and buffer 0 are the
    // defaults, and the output is the first device.
    QTest::newRow("--reset-settings") << QStringList{"--reset-settings"} << 127 << 1 << false << 0 << "128:0 USB Keys";
}

void TestSettings::commandLineWins()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    const QString path = dir.filePath("tonmira.conf");
    write(path, "[tonmira]\nvelocity=50\nchannel=7\nvelocityByPosition=true\nbuffer=256\noutput=130:0 aseqdump\n");
    std::vector<std::shared_ptr<MidiRecorder>> recorders;
    // The order matters: the place in this list is the device number that "-o 0" and
    // options.device refer to.
    for (const char* name : {"128:0 USB Keys", "130:0 aseqdump", "Built-in synthesizer"}) {
        recorders.push_back(std::make_shared<MidiRecorder>());
        recorders.back()->deviceName = name;
    }
    // The function captures the recorders by reference and builds new devices at each call, so the
    // recorders must outlive every use of the list.
    midiOutSetDevices([&] {
        MidiDeviceList list;
        for (const auto& recorder : recorders)
            list.push_back(makeRecordingDevice(recorder));
        return list;
    });
    // This vector owns the bytes that argv points into. It must be complete before argv is filled,
    // since growing it later could leave those pointers dangling.
    std::vector<QByteArray> kept{"tonmira"};
    for (const QString& a : args)
        kept.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : kept)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(kept.size());
    PlayOptions options;
    QCOMPARE(readCommandLine(argc, argv.data(), options), -1);
    QCOMPARE(argc, 1); // none of them left for the toolkit
    SettingsFile settings(path.toStdString());
    // Comes after readCommandLine, because the kept values may fill in only what the command line
    // left open.
    const std::string name = useKeptSettings(settings, options);
    QTEST(options.velocity, "velocity");
    QTEST(options.channel, "channel");
    QTEST(options.velocityByPosition, "byPosition");
    QTEST(options.bufferFrames, "buffer");
    QTEST(QString::fromStdString(name), "output");
    HMIDIOUT h = nullptr;
    QCOMPARE(midiOutOpen(&h, options.device, 0, 0, CALLBACK_NULL), MMRESULT(MMSYSERR_NOERROR));
    // The status is in the low byte: 0x90 is note-on for channel 1, 0x3C is note 60 and 0x7F is
    // velocity 127.
    QCOMPARE(midiOutShortMsg(h, 0x7F3C90), MMRESULT(MMSYSERR_NOERROR));
    midiOutClose(h);
    // The one note must be in the recorder whose name was returned and in no other, which proves
    // that options.device and the name mean the same output.
    for (const auto& recorder : recorders)
        QCOMPARE(recorder->entries.size(), recorder->deviceName == name ? 1u : 0u);
}

void TestSettings::holdAndKeyMapKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tonmira.conf");
    write(path, "[tonmira]\nhold=pedal\nkeymap=full\n");
    installNoDevices();
    // The same file is used twice: first with argc 1, which hides the two options, then with argc
    // 3, where both must win over the file.
    for (const bool given : {false, true}) {
        // Byte arrays give argv writable characters, which string literals would not.
        QByteArray hold = "--hold=classic", keymap = "--keymap=classic";
        char program[] = "tonmira";
        char* argv[] = {program, hold.data(), keymap.data(), nullptr};
        int argc = given ? 3 : 1;
        PlayOptions options;
        QCOMPARE(readCommandLine(argc, argv, options), -1);
        SettingsFile settings(path.toStdString());
        useKeptSettings(settings, options);
        QCOMPARE(options.holdPedal, !given);
        QCOMPARE(QString::fromStdString(options.keymap), QString(given ? "classic" : "full"));
    }
    // A map from a file is never taken from the settings.
    write(path, "[tonmira]\nkeymap=/etc/passwd\n");
    PlayOptions options;
    SettingsFile settings(path.toStdString());
    useKeptSettings(settings, options);
    QCOMPARE(QString::fromStdString(options.keymap), QString());
}

void TestSettings::inputKept_data()
{
    // What the file keeps of MIDI in, the command line, and what the run
    // takes: its input (all, none, a port), thru and the input's channel.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("thru");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("lines"); // said on stderr
    // Each value here differs from the default shown in the first row, so a value that was not
    // taken from the file shows up.
    const QByteArray all = "input=none\nthru=false\ninputChannel=keep\n";
    QTest::newRow("nothing kept: the defaults") << QByteArray() << QStringList{} << "controllers" << true << false << 0;
    QTest::newRow("all kept") << all << QStringList{} << "none" << false << true << 0;
    QTest::newRow("every controller kept") << QByteArray("input=controllers\n") << QStringList{} << "controllers" << true
                                           << false << 0;
    // Only the channel is overridden; input and thru still come from the file, so each setting is
    // decided separately.
    QTest::newRow("--input-channel move wins") << all << QStringList{"--input-channel", "move"} << "none" << false << false
                                               << 0;
    QTest::newRow("--input-channel=keep as kept") << all << QStringList{"--input-channel=keep"} << "none" << false << true
                                                  << 0;
    QTest::newRow("--no-thru given") << QByteArray("thru=true\n") << QStringList{"--no-thru"} << "controllers" << false
                                     << false << 0;
    // The port kept is not there either, but as the command line decides, nothing is said about
    // it: no line, against one in the next row.
    QTest::newRow("--input none wins over a port") << QByteArray("input=20:0 USB Keys MIDI 1\n")
                                                   << QStringList{"-i", "none"} << "none" << true << false << 0;
    QTest::newRow("a kept port not there: every controller, said")
        << QByteArray("input=20:0 USB Keys MIDI 1\n") << QStringList{} << "controllers" << true << false << 1;
    QTest::newRow("a kept value of nonsense: the default thru")
        << QByteArray("thru=maybe\ninputChannel=sideways\n") << QStringList{} << "controllers" << true << false << 0;
}

void TestSettings::inputKept()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QTemporaryDir dir;
    const QString path = dir.filePath("tonmira.conf");
    write(path, "[tonmira]\n" + file);
    installNoDevices();
    std::vector<QByteArray> kept{"tonmira"};
    for (const QString& a : args)
        kept.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : kept)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(kept.size());
    PlayOptions options;
    QCOMPARE(readCommandLine(argc, argv.data(), options), -1);
    QCOMPARE(argc, 1);
    SettingsFile settings(path.toStdString());
    // Starts after the command line and the file have been read, so the lines counted are those of
    // useKeptSettings alone.
    StderrCapture said;
    useKeptSettings(settings, options);
    // The input is one of two special values or a port; only for a port does the name say which.
    const QString got = options.input == MIDI_IN_CONTROLLERS ? "controllers"
                        : options.input == MIDI_IN_NONE      ? "none"
                                                             : QString::fromStdString(options.inputName);
    QCOMPARE(got, input);
    QTEST(options.thru, "thru");
    QTEST(options.keepInputChannel, "keep");
    QTEST(int(said.lines().size()), "lines");
}

void TestSettings::keptOutputFound_data()
{
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("found");
    const QString fluid = "129:0 FLUID Synth (812): Synth input port (812:0)";
    QTest::newRow("as it was") << fluid << 1;
    // The client number went from 129 to 131 and the process number from 812 to 97 in both places.
    // The rest of the name is equal, so it still finds index 1.
    QTest::newRow("restarted: new client and process") << "131:0 FLUID Synth (97): Synth input port (97:0)" << 1;
    QTest::newRow("not there") << "130:0 Other synth" << -1;
    QTest::newRow("the built-in one") << "Built-in synthesizer" << 2;
}

void TestSettings::keptOutputFound()
{
    QFETCH(QString, kept);
    QFETCH(int, found);
    // The number expected in each row is an index into this list, with -1 for no match.
    const std::vector<std::string> names = {"128:0 USB Keys", "129:0 FLUID Synth (812): Synth input port (812:0)",
                                            "Built-in synthesizer"};
    QCOMPARE(findKeptOutput(names, kept.toStdString()), found);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
