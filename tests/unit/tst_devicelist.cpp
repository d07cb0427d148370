// Which devices are offered, in which order.
#include <mmsystem/devicelist.h>
#include <mmsystem/mmsystem.h>
#include <mmsystem/sequencerdevice.h>
#include <mmsystem/synthmoduleloader.h>

#include <QtTest>

#include <cstdio>
#include <unistd.h>

// Checks the layer below the MIDI-out calls: where the synth module is looked for, which sequencer
// ports are kept, how a port is shown, and how the list of real devices ends. The path and port
// tests run once per row of the _data slot that bears their name, and each QFETCH must match a
// column there by name and type. Paths, ports and names are values made up here, while the last
// test asks the running machine, so it holds no more than is true with or without a sequencer.
class TestDeviceList : public QObject {
    Q_OBJECT
private slots:
    void filtering_data();
    void filtering();
    void names();
    void builtinSynthIsLastAndQuiet();
    void synthModuleNeverFromTheWorkingDirectory_data();
    void synthModuleNeverFromTheWorkingDirectory();
};

void TestDeviceList::synthModuleNeverFromTheWorkingDirectory_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QStringList>("beside");
    // The executable's directory, here /src/build, is put before both endings, and "/.." stays in
    // the path unresolved, so the comparison is on exact text and order.
    QTest::newRow("in the build tree") << "/src/build/tonmira"
        << QStringList{"/src/build/lib/tonmira/tonmira-synth.so", "/src/build/../lib/tonmira/tonmira-synth.so"};
    QTest::newRow("installed") << "/usr/bin/tonmira"
        << QStringList{"/usr/bin/lib/tonmira/tonmira-synth.so", "/usr/bin/../lib/tonmira/tonmira-synth.so"};
    // With no absolute path there is no directory to look beside. A relative one would be resolved
    // against the working directory, so just the fixed last path may remain.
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
    // last() and removeLast() below need a list that is not empty.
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
    // Indices into the row's ports, not client numbers: {2, 3} means the third and fourth entry,
    // in the order given.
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
        // A port name may hold colons itself: "Synth input port (1234:0)" is split in two, and
        // joining from the fourth part on restores it.
        list.push_back({f[0].toInt(), f[1].toInt(), f[2].toStdString(), f.mid(3).join(':').toStdString()});
    }
    const std::vector<std::size_t> usable = usableSequencerPorts(list);
    // A failed QCOMPARE leaves the test, so the sizes come first to keep usable[i] in range.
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

void TestDeviceList::builtinSynthIsLastAndQuiet()
{
    // Whatever sequencer ports this machine has, the built-in synth comes
    // last; and looking must not print anything, even with no sequencer.
    char path[] = "/tmp/tonmira-stderr-XXXXXX";
    const int capture = mkstemp(path);
    QVERIFY(capture >= 0);
    // Text buffered earlier must go out before the switch, or it would be counted as printed by
    // the device search.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture, STDERR_FILENO);
    MidiDeviceList devices = systemMidiDevices();
    // Likewise, what the search left in the buffer must reach the capture file before stderr is
    // put back.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    ::close(saved);
    const off_t printed = lseek(capture, 0, SEEK_END);
    ::close(capture);
    unlink(path);

    // The checks wait until here because a failing one returns at once and would leave stderr
    // redirected.
    QVERIFY(!devices.empty());
    QCOMPARE(QString::fromStdString(devices.back()->name()), QString("Built-in synthesizer"));
    if (access("/dev/snd/seq", F_OK) != 0)
        QCOMPARE(devices.size(), std::size_t(1));
    QCOMPARE(printed, off_t(0));
}

QTEST_APPLESS_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
