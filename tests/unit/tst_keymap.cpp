// The key maps: the full map's reach, and key map files read line by line,
// a bad one refused with its line and fault and the classic map in play.
#include <keytable.h>
#include <keyboard/keycodes.h>

#include <QtTest>

#include <set>

// QTest can only carry a type in a data column, and QFETCH it back, once the meta-type system
// knows it.
Q_DECLARE_METATYPE(std::vector<KeyBinding>)

class TestKeyMap : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after each test function and each data row. The chosen map outlives a call
    // to chooseKeyMap, as panelForKey takes no map of its own, so one left in play would leak into
    // the next test.
    void cleanup() { useKeyMap({}); }
    void fullMapReachesEveryKeyOnce();
    void files_data();
    void files();
    void badFileLeavesTheClassicMap();
};

void TestKeyMap::fullMapReachesEveryKeyOnce()
{
    std::set<int> panels;
    std::set<std::uint16_t> keys;
    for (const KeyBinding& b : kFullKeyTable) {
        panels.insert(b.panel);
        keys.insert(b.key);
    }
    // The sets drop duplicates, so 37 different panels with 1 the least and 37 the greatest leave
    // no gap between. Fewer than 37 keys would mean that some key had to serve two panels.
    QCOMPARE(panels.size(), std::size_t(37));
    QCOMPARE(*panels.begin(), 1);
    QCOMPARE(*panels.rbegin(), 37);
    QCOMPARE(keys.size(), std::size_t(37));
    // None is a key the window or the expression controls use.
    for (int key : std::initializer_list<int>{VK_SPACE, VK_OEM_PLUS, VK_BACK, VK_OEM_3, std::uint16_t('A'), VK_OEM_5, VK_RETURN,
                              VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT, VK_HOME, VK_END})
        QVERIFY2(!keys.count(std::uint16_t(key)), qPrintable(QString::number(key)));
    // An empty string means the map was taken; otherwise the answer is the fault to show. A panel
    // is the MIDI note less 47: E4 is 64, so panel 17.
    QCOMPARE(chooseKeyMap("full"), std::string());
    QCOMPARE(panelForKey('Z'), 1);  // C3
    QCOMPARE(panelForKey(VK_OEM_2), 17); // slash: E4
    QCOMPARE(panelForKey('Q'), 18); // F4
    QCOMPARE(panelForKey('T'), 25); // C5
    QCOMPARE(panelForKey(VK_OEM_6), 37); // ]: C6
    // Panel 0 stands for a key without a note.
    QCOMPARE(panelForKey('5'), 0); // no black key between B and C
    // The new map replaces the old one whole: Q moves from panel 18 to panel 1.
    QCOMPARE(chooseKeyMap("classic"), std::string());
    QCOMPARE(panelForKey('Q'), 1);
    QCOMPARE(panelForKey('S'), 0);
}

// A row gives either bindings and no fault, or a fault and no bindings. Empty bindings can mark a
// refusal because a file that binds nothing is itself refused.
void TestKeyMap::files_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::vector<KeyBinding>>("bindings"); // empty: refused
    QTest::addColumn<QString>("fault");
    using B = std::vector<KeyBinding>;
    QTest::newRow("a sharp is no comment; a word's # is") << "q C#3 # the black key\n#q C3\n" << B{{'Q', 2}} << "";
    // Keys go by position name (AD01 is Q) or by character in either case, notes by name or
    // number. Bindings come out in file order: w 50 gives panel 50 - 47 = 3, Bb5 is 82 and gives
    // 35.
    QTest::newRow("good") << "# my map\n\nAD01 C3\nAB01 C3\nw 50\n\\ Bb5\nTLDE 84\n  ; F#4  \n"
                          << B{{'Q', 1}, {'Z', 1}, {'W', 3}, {VK_OEM_5, 35}, {VK_OEM_3, 37}, {VK_OEM_1, 19}}
                          << "";
    // The carriage return must not become part of the note's name.
    QTest::newRow("a DOS file") << "a c3\r\ns d3\r\n" << B{{'A', 1}, {'S', 3}} << "";
    QTest::newRow("sharps and flats of the same key") << "a Db4\nb C#4\n" << B{{'A', 14}, {'B', 14}} << "";
    QTest::newRow("three keys for a note") << "a C4\nb C4\nc C4\n" << B{} << "line 3: note 'C4' has two keys already";
    QTest::newRow("a key twice") << "a C4\na D4\n" << B{} << "line 2: 'a' has a note already";
    // The range is checked after the name is understood: C7 is a proper note, but 96 lies above
    // 84.
    QTest::newRow("a note off the keyboard") << "a C7\n" << B{} << "line 1: note 'C7' is not on the keyboard (C3 to C6, 48 to 84)";
    QTest::newRow("a number off the keyboard") << "a 47\n" << B{} << "line 1: note '47' is not on the keyboard (C3 to C6, 48 to 84)";
    // Blank lines count, so the line named is the one an editor shows.
    QTest::newRow("no note") << "\n\na\n" << B{} << "line 3: 'a' has no note";
    QTest::newRow("not a note") << "a H4\n" << B{} << "line 1: 'H4' is no note (C3, F#4, Bb5 or 48 to 84)";
    QTest::newRow("a note in words") << "a middle C\n" << B{} << "line 1: more than a key and a note";
    QTest::newRow("no such key") << "XY99 C4\n" << B{} << "line 1: no key is named 'XY99'";
    // These names are known, unlike XY99 above, but the keys are taken, hence a fault of their
    // own.
    QTest::newRow("the space bar is Hold's") << "SPCE C4\n" << B{} << "line 1: 'SPCE' is the window's own key";
    QTest::newRow("the arrows are the list's") << "UP C4\n" << B{} << "line 1: 'UP' is the window's own key";
    QTest::newRow("a modifier") << "LFSH C4\n" << B{} << "line 1: 'LFSH' is the window's own key";
    QTest::newRow("nothing in it") << "# empty\n" << B{} << "line 1: no key plays a note";
    QTest::newRow("an empty file") << "" << B{} << "line 1: no key plays a note";
    QTest::newRow("binary") << QString::fromLatin1("\x01\x02\xff C4\n") << B{} << "line 1: no key is named '\x01\x02\xc3\xbf'";
}

void TestKeyMap::files()
{
    QFETCH(QString, text);
    QFETCH(std::vector<KeyBinding>, bindings);
    QFETCH(QString, fault);
    // Starts with a leftover binding, so a refused file passes only if parseKeyMap empties the
    // vector too.
    std::vector<KeyBinding> got{{1, 1}};
    std::string said;
    // The string_view below only points into these bytes, so they need a name that outlives the
    // call.
    const QByteArray bytes = text.toUtf8();
    const bool ok = parseKeyMap(std::string_view(bytes.constData(), std::size_t(bytes.size())), got, said);
    QCOMPARE(ok, !bindings.empty());
    QCOMPARE(QString::fromStdString(said), fault);
    // QCOMPARE returns on a mismatch, which keeps bindings[i] in range in the loop below.
    QCOMPARE(got.size(), bindings.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        QVERIFY2(got[i] == bindings[i], qPrintable(QStringLiteral("binding %1: %2 -> %3").arg(i).arg(got[i].key).arg(got[i].panel)));
}

void TestKeyMap::badFileLeavesTheClassicMap()
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.map"), bad = dir.filePath("bad.map");
    QFile g(good), b(bad);
    QVERIFY(g.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    g.write("s C3\n");
    b.write("s C3\n\nq nonsense\n");
    // Closing flushes the buffered text; chooseKeyMap opens the files by path and could otherwise
    // find them empty.
    g.close();
    b.close();
    QCOMPARE(chooseKeyMap(good.toStdString()), std::string());
    QCOMPARE(panelForKey('S'), 1);
    QCOMPARE(panelForKey('Q'), 0); // a file's map is all there is
    QCOMPARE(QString::fromStdString(chooseKeyMap(bad.toStdString())),
             "key map " + bad + ", line 3: 'nonsense' is no note (C3, F#4, Bb5 or 48 to 84); the classic map plays");
    // Neither the good map played before nor the valid first line of the bad file may survive:
    // both put S on panel 1.
    QCOMPARE(panelForKey('S'), 0);
    QCOMPARE(panelForKey('Q'), 1);
    const std::string missing = chooseKeyMap(dir.filePath("none.map").toStdString());
    // Only the end is compared, as the temporary folder's path differs from run to run.
    QVERIFY2(QString::fromStdString(missing).endsWith(": No such file or directory; the classic map plays"), missing.c_str());
    QCOMPARE(panelForKey('Q'), 1);
    QVERIFY(!chooseKeyMap(dir.path().toStdString()).empty()); // a folder is no map
    QCOMPARE(panelForKey('Q'), 1);
}

QTEST_GUILESS_MAIN(TestKeyMap)
#include "tst_keymap.moc"
