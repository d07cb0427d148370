// Expansion of short-message words into complete messages.
#include <mmsystem/runningstatus.h>

#include <QtTest>

// Checks two functions against tables: expandRunningStatus, fed packed words one after another,
// and messageLength, asked about single status bytes. In the sequence test one status byte is
// carried through all words of a row, so what a word becomes depends on the words before it. Each
// row starts again from status 0.
Q_DECLARE_METATYPE(MidiMessage)

class TestRunningStatus : public QObject {
    Q_OBJECT
private slots:
    void sequence_data();
    void sequence();
    void lengths_data();
    void lengths();
};

// Each row: words sent in turn from no status, and what each must become
// (size 0: refused).
void TestRunningStatus::sequence_data()
{
    QTest::addColumn<QList<quint32>>("words");
    QTest::addColumn<QList<QList<int>>>("expected");
    QTest::addColumn<int>("finalStatus");

    // The lowest byte comes first: 0x7F3C90 unpacks to 90, 3C, 7F.
    QTest::newRow("note-on whole") << QList<quint32>{0x7F3C90}
                                   << QList<QList<int>>{{0x90, 0x3C, 0x7F}} << 0x90;
    // 0x7F40 has a low byte below 0x80, so it holds data only: the kept status 0x90 goes in front,
    // giving 90 40 7F.
    QTest::newRow("run of note-ons") << QList<quint32>{0x7F3C90, 0x7F40, 0x7F43}
                                     << QList<QList<int>>{{0x90, 0x3C, 0x7F}, {0x90, 0x40, 0x7F},
                                                          {0x90, 0x43, 0x7F}}
                                     << 0x90;
    QTest::newRow("alternating on/off")
        << QList<quint32>{0x7F3C90, 0x7F3C80, 0x7F3C90, 0x7F3C80}
        << QList<QList<int>>{{0x90, 0x3C, 0x7F}, {0x80, 0x3C, 0x7F}, {0x90, 0x3C, 0x7F},
                             {0x80, 0x3C, 0x7F}}
        << 0x80;
    QTest::newRow("continuation after program change")
        << QList<quint32>{0x7F3C90, 0x2AC0, 0x05}
        << QList<QList<int>>{{0x90, 0x3C, 0x7F}, {0xC0, 0x2A}, {0xC0, 0x05}} << 0xC0;
    QTest::newRow("continuation with no status is refused")
        << QList<quint32>{0x7F3C, 0x7F3C90} << QList<QList<int>>{{}, {0x90, 0x3C, 0x7F}} << 0x90;
    // Bit 7 of each data byte is cleared: BC becomes 3C and FF becomes 7F, while the top byte AA
    // is dropped. In the continuation the data sits one byte lower, so its third byte is the
    // unused one.
    QTest::newRow("data bits masked, unused byte 3 ignored")
        << QList<quint32>{0xAAFFBC93u, 0x00FF45}
        << QList<QList<int>>{{0x93, 0x3C, 0x7F}, {0x93, 0x45, 0x7F}} << 0x93;
    QTest::newRow("program change ignores byte 2")
        << QList<quint32>{0x7F7FC0} << QList<QList<int>>{{0xC0, 0x7F}} << 0xC0;
    QTest::newRow("real-time keeps running status")
        << QList<quint32>{0x7F3C90, 0xF8, 0x7F40}
        << QList<QList<int>>{{0x90, 0x3C, 0x7F}, {0xF8}, {0x90, 0x40, 0x7F}} << 0x90;
    // F3 leaves the status at 0, so the data-only word after it has nothing to continue and is
    // refused.
    QTest::newRow("system common ends running status")
        << QList<quint32>{0x7F3C90, 0x05F3, 0x7F40}
        << QList<QList<int>>{{0x90, 0x3C, 0x7F}, {0xF3, 0x05}, {}} << 0;
    QTest::newRow("sysex cannot travel in a short message")
        << QList<quint32>{0xF0, 0xF7, 0xF4} << QList<QList<int>>{{}, {}, {}} << 0;
}

void TestRunningStatus::sequence()
{
    QFETCH(QList<quint32>, words);
    QFETCH(QList<QList<int>>, expected);
    QFETCH(int, finalStatus);
    std::uint8_t status = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const std::uint8_t before = status;
        const std::optional<MidiMessage> m = expandRunningStatus(words[i], status);
        const QList<int>& want = expected[i];
        if (want.isEmpty()) {
            QVERIFY2(!m, qPrintable(QStringLiteral("word %1 accepted").arg(i)));
            // A refused word must leave the running status as it was, or the words after it would
            // expand differently.
            QCOMPARE(status, before);
            continue;
        }
        QVERIFY2(m, qPrintable(QStringLiteral("word %1 refused").arg(i)));
        QCOMPARE(int(m->size), int(want.size()));
        for (qsizetype b = 0; b < want.size(); ++b)
            QCOMPARE(int(m->bytes[b]), want[b]);
    }
    // Catches a wrong status left by the last word, which no later word would reveal.
    QCOMPARE(int(status), finalStatus);
}

void TestRunningStatus::lengths_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("length");
    // The low four bits are the channel; setting them all, as in 0x9F, shows that the length
    // depends on the kind alone.
    for (int kind : {0x80, 0x90, 0xA0, 0xB0, 0xE0})
        QTest::addRow("%02X", kind | 0x0F) << (kind | 0x0F) << 3;
    QTest::newRow("C5") << 0xC5 << 2;
    QTest::newRow("D0") << 0xD0 << 2;
    // Length 0 stands for a byte that cannot begin a short message: plain data here, the start of
    // a sysex in the next row.
    QTest::newRow("data byte") << 0x7F << 0;
    QTest::newRow("F0") << 0xF0 << 0;
    QTest::newRow("F2") << 0xF2 << 3;
    QTest::newRow("FE") << 0xFE << 1;
}

void TestRunningStatus::lengths()
{
    QFETCH(int, status);
    QFETCH(int, length);
    QCOMPARE(messageLength(static_cast<std::uint8_t>(status)), length);
}

QTEST_APPLESS_MAIN(TestRunningStatus)
#include "tst_runningstatus.moc"
