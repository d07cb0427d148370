// Which devices are offered, in which order.
#include <mmsystem/builtinsynth.h>
#include <mmsystem/mididevice.h>
#include <mmsystem/sequencerdevice.h>

#include <QtTest>

#include <cstdio>
#include <unistd.h>

class TestDeviceList : public QObject {
    Q_OBJECT
private slots:
    void filtering_data();
    void filtering();
    void builtinSynthIsLastAndQuiet();
};

void TestDeviceList::filtering_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("through port only") << QStringList{"Midi Through:Midi Through Port-0 14:0"}
                                       << QList<int>{};
    QTest::newRow("synths in order, own client left out")
        << QStringList{"Midi Through:Midi Through Port-0 14:0", "Tonmira:output 128:0",
                       "USB Keys:USB Keys MIDI 1 20:0", "FLUID Synth (1234):Synth input port 129:0"}
        << QList<int>{2, 3};
    QTest::newRow("a client merely named like ours is not ours")
        << QStringList{"TonmiraX:out 130:0", "Midi Throughput:port 131:0"} << QList<int>{0, 1};
    QTest::newRow("empty") << QStringList{} << QList<int>{};
}

void TestDeviceList::filtering()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, kept);
    std::vector<std::string> list;
    for (const QString& n : names)
        list.push_back(n.toStdString());
    const std::vector<std::size_t> usable = usableSequencerPorts(list);
    QCOMPARE(int(usable.size()), int(kept.size()));
    for (qsizetype i = 0; i < kept.size(); ++i)
        QCOMPARE(int(usable[i]), kept[i]);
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
    QVERIFY(dynamic_cast<BuiltinSynthDevice*>(devices.back().get()));
    if (access("/dev/snd/seq", F_OK) != 0)
        QCOMPARE(devices.size(), std::size_t(1));
    QCOMPARE(printed, off_t(0));
}

QTEST_APPLESS_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
