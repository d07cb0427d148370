// The output the command line chooses is the one that plays, though the
// list changes between the choice and the open (a port come or gone); the
// built-in synthesizer's buffer as chosen.
#include "commandline.h"

#include <mmsystem/devicelist.h>
#include <mmsystem/mmsystem.h>
#include <support/recordingdevice.h>

#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void chosenOutputStaysChosen_data();
    void chosenOutputStaysChosen();
    void bufferAsChosen_data();
    void bufferAsChosen();
};

void TestCommandLine::cleanup()
{
    restoreSystemDevices();
}

void TestCommandLine::chosenOutputStaysChosen_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("plays");
    QTest::addColumn<bool>("prepared"); // opened ahead, as the program does, or at once
    for (bool prepared : {true, false}) {
        const char* how = prepared ? "opened ahead" : "opened at once";
        QTest::addRow("by number, %s", how) << "1" << "130:0 aseqdump" << prepared;
        QTest::addRow("by address, %s", how) << "130:0" << "130:0 aseqdump" << prepared;
        QTest::addRow("by name, %s", how) << "ASEQ" << "130:0 aseqdump" << prepared;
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
        recorders[name]->deviceName = name;
    }
    // A synth starts once the list has been read: it comes second from then on.
    int reads = 0;
    setMidiDeviceListFactory([&] {
        MidiDeviceList list;
        for (const char* name : {"128:0 USB Keys", "129:0 New synth", "130:0 aseqdump", "Built-in synthesizer"})
            if (reads > 0 || std::string(name) != "129:0 New synth")
                list.push_back(makeRecordingDevice(recorders[name]));
        ++reads;
        return list;
    });

    QByteArray option = "--output=" + choice.toUtf8();
    char program[] = "tonmira";
    char* argv[] = {program, option.data(), nullptr};
    int argc = 2;
    PlayOptions options;
    QCOMPARE(readCommandLine(argc, argv, options), -1);
    if (prepared)
        midiOutPrepare(options.device);
    HMIDIOUT h = nullptr;
    QCOMPARE(midiOutOpen(&h, options.device, 0, 0, CALLBACK_NULL), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(midiOutShortMsg(h, 0x7F3C90), MMRESULT(MMSYSERR_NOERROR));
    QCOMPARE(midiOutClose(h), MMRESULT(MMSYSERR_NOERROR));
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
    QTest::newRow("not offered") << QStringList{"--buffer", "96"} << 2 << 0;
    QTest::newRow("no value") << QStringList{"--buffer"} << 2 << 0;
}

void TestCommandLine::bufferAsChosen()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(int, frames);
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
    if (status < 0)
        QCOMPARE(options.bufferFrames, frames);
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
