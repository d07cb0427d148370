// Which devices are offered, in which order.
#include <mmsystem/devicelist.h>
#include <mmsystem/mmsystem.h>
#include <mmsystem/sequencerdevice.h>
#include <mmsystem/synthmoduleloader.h>

#include <QtTest>

#include <cstdio>
#include <unistd.h>

class TestDeviceList : public QObject {
    Q_OBJECT
private slots:
    void filtering_data();
    void filtering();
    void names();
    void choosing_data();
    void choosing();
    void builtinSynthIsLastAndQuiet();
    void printableNames_data();
    void printableNames();
    void synthModuleNeverFromTheWorkingDirectory_data();
    void synthModuleNeverFromTheWorkingDirectory();
};

// Port names come from other programs and are printed on a terminal.
void TestDeviceList::printableNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("plain") << QByteArray("129:0 FLUID Synth (1234): Synth input port") << QByteArray("129:0 FLUID Synth (1234): Synth input port");
    QTest::newRow("UTF-8 kept") << QByteArray("Flügel – 音") << QByteArray("Flügel – 音");
    QTest::newRow("a terminal's escape sequence") << QByteArray("evil\x1b]0;owned\x07\x1b[2J")
                                                  << QByteArray("evil\\x1b]0;owned\\x07\\x1b[2J");
    QTest::newRow("line breaks and delete") << QByteArray("a\nb\rc\x7f") << QByteArray("a\\x0ab\\x0dc\\x7f");
    QTest::newRow("a C1 control (CSI)") << QByteArray("x\xc2\x9b" "2J") << QByteArray("x\\xc2\\x9b2J");
    QTest::newRow("not UTF-8") << QByteArray("\xff\xe2\x82") << QByteArray("\\xff\\xe2\\x82");
    // A decoder that takes any form (as a terminal may) reads these as
    // controls or as nothing at all.
    QTest::newRow("overlong ESC and CSI") << QByteArray("Evil\xe0\x80\x9b[31mred\xe0\x82\x9b" "2J\xc1\x9b")
                                          << QByteArray("Evil\\xe0\\x80\\x9b[31mred\\xe0\\x82\\x9b2J\\xc1\\x9b");
    QTest::newRow("a surrogate") << QByteArray("a\xed\xa0\x80z") << QByteArray("a\\xed\\xa0\\x80z");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80\xf5\x80\x80\x80")
                                     << QByteArray("\\xf4\\x90\\x80\\x80\\xf5\\x80\\x80\\x80");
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
    QTest::newRow("a backslash") << QByteArray("a\\x1b") << QByteArray("a\\\\x1b");
}

void TestDeviceList::printableNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, printed);
    QCOMPARE(QByteArray::fromStdString(printableName(name.toStdString())), printed);
}

void TestDeviceList::synthModuleNeverFromTheWorkingDirectory_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QStringList>("beside");
    QTest::newRow("in the build tree") << "/src/build/tonmira"
        << QStringList{"/src/build/lib/tonmira/tonmira-synth.so", "/src/build/../lib/tonmira/tonmira-synth.so"};
    QTest::newRow("installed") << "/usr/bin/tonmira"
        << QStringList{"/usr/bin/lib/tonmira/tonmira-synth.so", "/usr/bin/../lib/tonmira/tonmira-synth.so"};
    QTest::newRow("own path unknown") << "" << QStringList{};
    QTest::newRow("own path relative") << "bin/tonmira" << QStringList{};
}

void TestDeviceList::synthModuleNeverFromTheWorkingDirectory()
{
    QFETCH(QString, executable);
    QFETCH(QStringList, beside);
    QStringList paths;
    for (const std::string& path : synthModulePaths(executable.toStdString()))
        paths << QString::fromStdString(path);
    for (const QString& path : paths)
        QVERIFY2(path.startsWith('/'), qPrintable(path));
    QVERIFY(!paths.isEmpty());
    QVERIFY2(paths.last().endsWith("/lib/tonmira/tonmira-synth.so") && !paths.last().contains(".."),
             qPrintable(paths.last()));
    paths.removeLast();
    QCOMPARE(paths, beside);
}

void TestDeviceList::filtering_data()
{
    // Each port as "client:port:client name:port name".
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("through port only") << QStringList{"14:0:Midi Through:Midi Through Port-0"}
                                       << QList<int>{};
    QTest::newRow("synths in order, own client left out")
        << QStringList{"14:0:Midi Through:Midi Through Port-0", "128:0:Tonmira:Tonmira",
                       "20:0:USB Keys:USB Keys MIDI 1", "129:0:FLUID Synth (1234):Synth input port (1234:0)"}
        << QList<int>{2, 3};
    QTest::newRow("a client merely named like ours is not ours")
        << QStringList{"130:0:TonmiraX:out", "131:0:Tonmira 2:out"} << QList<int>{0, 1};
    QTest::newRow("empty") << QStringList{} << QList<int>{};
}

void TestDeviceList::filtering()
{
    QFETCH(QStringList, ports);
    QFETCH(QList<int>, kept);
    std::vector<SequencerPort> list;
    for (const QString& p : ports) {
        const QStringList f = p.split(':');
        list.push_back({f[0].toInt(), f[1].toInt(), f[2].toStdString(), f.mid(3).join(':').toStdString()});
    }
    const std::vector<std::size_t> usable = usableSequencerPorts(list);
    QCOMPARE(int(usable.size()), int(kept.size()));
    for (qsizetype i = 0; i < kept.size(); ++i)
        QCOMPARE(int(usable[i]), kept[i]);
}

void TestDeviceList::names()
{
    // As ALSA's tools write a port; a port name that repeats its client's
    // is said once.
    QCOMPARE(QString::fromStdString(SequencerPort{128, 0, "FLUID Synth (1234)", "Synth input port (1234:0)"}.displayName()),
             QString("128:0 FLUID Synth (1234): Synth input port (1234:0)"));
    QCOMPARE(QString::fromStdString(SequencerPort{129, 3, "aseqdump", "aseqdump"}.displayName()),
             QString("129:3 aseqdump"));
}

void TestDeviceList::choosing_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("device");
    QTest::newRow("by number") << "1" << 1;
    QTest::newRow("the last by number") << "3" << 3;
    QTest::newRow("a number past the end") << "4" << -1;
    QTest::newRow("by address") << "129:0" << 1;
    QTest::newRow("an address is not a part of another") << "28:0" << -1;
    QTest::newRow("an address that is not there") << "131:0" << -1;
    QTest::newRow("by a part of the name, any case") << "fluid" << 1;
    QTest::newRow("the first that has it") << "synth" << 1;
    QTest::newRow("the built-in synthesizer") << "built-in" << 3;
    QTest::newRow("a port name") << "midi 1" << 0;
    QTest::newRow("nothing matches") << "yamaha" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("a huge number") << "99999999999999999999" << -1;
}

void TestDeviceList::choosing()
{
    QFETCH(QString, choice);
    QFETCH(int, device);
    const std::vector<std::string> names = {"28:1 USB Keys: USB Keys MIDI 1", "129:0 FLUID Synth (1234): Synth input port (1234:0)",
                                            "130:0 aseqdump", "Built-in synthesizer"};
    QCOMPARE(findMidiOutDevice(names, choice.toStdString()), device);
}

void TestDeviceList::builtinSynthIsLastAndQuiet()
{
    // Whatever sequencer ports this machine has, the built-in synth comes
    // last; and looking must not print anything, even with no sequencer.
    char path[] = "/tmp/tonmira-stderr-XXXXXX";
    const int capture = mkstemp(path);
    QVERIFY(capture >= 0);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture, STDERR_FILENO);
    MidiDeviceList devices = systemMidiDevices();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    ::close(saved);
    const off_t printed = lseek(capture, 0, SEEK_END);
    ::close(capture);
    unlink(path);

    QVERIFY(!devices.empty());
    QCOMPARE(QString::fromStdString(devices.back()->name()), QString("Built-in synthesizer"));
    if (access("/dev/snd/seq", F_OK) != 0)
        QCOMPARE(devices.size(), std::size_t(1));
    QCOMPARE(printed, off_t(0));
}

QTEST_APPLESS_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
