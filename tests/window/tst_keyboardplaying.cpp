// Playing from the computer keyboard: the key table, repeats, the space bar,
// keys that play nothing, and keys left held when the window loses focus.
#include "formfixture.h"
#include "keytable.h"

#include <QWidget>

#include <set>

namespace {
struct KeyRow {
    const char* name;
    int qtKey;
    int panel;
};
const KeyRow kKeys[] = {
    {"Q", Qt::Key_Q, 1}, {"W", Qt::Key_W, 3}, {"E", Qt::Key_E, 5}, {"R", Qt::Key_R, 6},
    {"T", Qt::Key_T, 8}, {"Y", Qt::Key_Y, 10}, {"U", Qt::Key_U, 12}, {"I", Qt::Key_I, 13},
    {"Z", Qt::Key_Z, 12}, {"X", Qt::Key_X, 13}, {"D", Qt::Key_D, 14}, {"C", Qt::Key_C, 15},
    {"F", Qt::Key_F, 16}, {"V", Qt::Key_V, 17}, {"B", Qt::Key_B, 18}, {"H", Qt::Key_H, 19},
    {"N", Qt::Key_N, 20}, {"J", Qt::Key_J, 21}, {"M", Qt::Key_M, 22}, {"K", Qt::Key_K, 23},
    {"comma", Qt::Key_Comma, 24}, {"period", Qt::Key_Period, 25},
    {"semicolon", Qt::Key_Semicolon, 26}, {"slash", Qt::Key_Slash, 27},
    {"apostrophe", Qt::Key_Apostrophe, 28},
};
} // namespace

class TestKeyboardPlaying : public QObject {
    Q_OBJECT
private slots:
    void keyTable_data();
    void keyTable();
    void tableHas25KeysFor23Panels();
    void repeatsAreDropped_data();
    void repeatsAreDropped();
    void heldKeyDoesNotReplayAfterAnotherIsReleased();
    void twoKeysOnOnePanel();
    void spaceBarHoldsThenStopsAll();
    void spaceRepeatAfterHoldUncheckedByMouse();
    void keysOutsideTheTablePlayNothing_data();
    void keysOutsideTheTablePlayNothing();
    void losingFocusReleasesHeldKeys();
    void arrowsReachTheListAfterTheHandlers();
};

void TestKeyboardPlaying::keyTable_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("radio");
    for (const KeyRow& k : kKeys)
        for (int radio = 1; radio <= 3; ++radio)
            QTest::addRow("%s, octave %d", k.name, radio - 2) << k.qtKey << k.panel << radio;
}

void TestKeyboardPlaying::keyTable()
{
    QFETCH(int, qtKey);
    QFETCH(int, panel);
    QFETCH(int, radio);
    FormFixture f;
    TRadioButton* radios[3] = {f.form->RadioButton1, f.form->RadioButton2, f.form->RadioButton3};
    radios[radio - 1]->click();
    TPanel* key = f.form->keys()[panel - 1];
    const int note = 47 + panel + 12 * (radio - 2);

    f.keyDown(qtKey);
    QVERIFY(!atRest(key));
    QCOMPARE(f.notesOn(), std::vector<int>{note});
    f.keyUp(qtKey);
    QVERIFY(atRest(key));
    QCOMPARE(f.notesOff(), std::vector<int>{note});
}

void TestKeyboardPlaying::tableHas25KeysFor23Panels()
{
    std::set<int> panels;
    for (const KeyBinding& b : kKeyTable)
        panels.insert(b.panel);
    QCOMPARE(panels.size(), std::size_t(23));
    QCOMPARE(panelForKey('U'), panelForKey('Z'));
    QCOMPARE(panelForKey('I'), panelForKey('X'));
}

void TestKeyboardPlaying::repeatsAreDropped_data()
{
    QTest::addColumn<bool>("markedRepeat");
    // As Wayland and Qt's own X11 detection deliver them: release and press
    // pairs marked as repeats; and as X11 with detectable auto-repeat does:
    // further presses, unmarked, with no release between them.
    QTest::newRow("marked release/press pairs") << true;
    QTest::newRow("unmarked presses") << false;
}

void TestKeyboardPlaying::repeatsAreDropped()
{
    QFETCH(bool, markedRepeat);
    FormFixture f;
    f.keyDown(Qt::Key_Q);
    for (int i = 0; i < 20; ++i) {
        if (markedRepeat)
            f.keyUp(Qt::Key_Q, true);
        f.keyDown(Qt::Key_Q, markedRepeat);
    }
    QVERIFY(!atRest(f.form->p1));
    f.keyUp(Qt::Key_Q);
    QCOMPARE(f.notesOn(), std::vector<int>{48});
    QCOMPARE(f.notesOff(), std::vector<int>{48});
    QVERIFY(atRest(f.form->p1));
}

void TestKeyboardPlaying::heldKeyDoesNotReplayAfterAnotherIsReleased()
{
    FormFixture f;
    f.keyDown(Qt::Key_W);
    f.keyDown(Qt::Key_E);
    f.keyUp(Qt::Key_W);
    QCOMPARE(LastKeyDown, 0);
    f.keyDown(Qt::Key_E); // E's next repeat
    f.keyDown(Qt::Key_E);
    QCOMPARE(f.notesOn(), (std::vector<int>{50, 52}));
    QCOMPARE(f.notesOff(), std::vector<int>{50});
    QVERIFY(!atRest(f.form->p5));
    f.keyUp(Qt::Key_E);
    QCOMPARE(f.notesOff(), (std::vector<int>{50, 52}));
    // A new press of E plays again.
    f.keyDown(Qt::Key_E);
    QCOMPARE(f.notesOn(), (std::vector<int>{50, 52, 52}));
}

void TestKeyboardPlaying::twoKeysOnOnePanel()
{
    FormFixture f;
    f.keyDown(Qt::Key_U);
    f.keyDown(Qt::Key_Z);
    QCOMPARE(f.notesOn(), (std::vector<int>{59, 59}));
    f.keyUp(Qt::Key_U);
    QCOMPARE(f.notesOff(), std::vector<int>{59});
    QVERIFY(atRest(f.form->p12)); // although Z is still down
    f.keyUp(Qt::Key_Z);
    QCOMPARE(f.notesOff(), (std::vector<int>{59, 59}));
}

void TestKeyboardPlaying::spaceBarHoldsThenStopsAll()
{
    FormFixture f;
    f.keyDown(Qt::Key_Space);
    QVERIFY(f.form->Hold->isChecked());
    f.keyDown(Qt::Key_Space, true);
    f.keyDown(Qt::Key_Q);
    f.keyUp(Qt::Key_Q);
    f.keyDown(Qt::Key_C); // C stays down through the space bar's release
    QVERIFY(f.notesOff().empty());
    QCOMPARE(f.notesOn(), (std::vector<int>{48, 62}));

    const std::size_t before = f.sent();
    f.keyUp(Qt::Key_Space);
    QVERIFY(!f.form->Hold->isChecked());
    QCOMPARE(f.notesOff(before).size(), std::size_t(97));
    QVERIFY(!atRest(f.form->p15)); // C's panel stays pressed until its own release
    f.keyUp(Qt::Key_C);
    QVERIFY(atRest(f.form->p15));
    QCOMPARE(f.notesOff(before).back(), 62);
    QCOMPARE(f.notesOff(before).size(), std::size_t(98));
}

void TestKeyboardPlaying::spaceRepeatAfterHoldUncheckedByMouse()
{
    FormFixture f;
    f.keyDown(Qt::Key_Space);
    f.keyDown(Qt::Key_C);
    f.keyUp(Qt::Key_C); // held by "Hold Notes"
    QVERIFY(f.notesOff().empty());
    f.click(f.form->Hold); // the user lets go of the hold by hand
    QVERIFY(!f.form->Hold->isChecked());
    // The space bar still repeats, as each platform sends it: it must not
    // check "Hold Notes" again.
    for (int i = 0; i < 5; ++i) {
        f.keyUp(Qt::Key_Space, true);
        f.keyDown(Qt::Key_Space, true);
        f.keyDown(Qt::Key_Space);
    }
    QVERIFY(!f.form->Hold->isChecked());
    QVERIFY(f.notesOff().empty());
    f.keyUp(Qt::Key_Space);
    QVERIFY(!f.form->Hold->isChecked());
    QCOMPARE(f.notesOff().size(), std::size_t(97));
    QCOMPARE(f.notesOn(), std::vector<int>{62});
}

void TestKeyboardPlaying::keysOutsideTheTablePlayNothing_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::newRow("S") << int(Qt::Key_S);
    QTest::newRow("G") << int(Qt::Key_G);
    QTest::newRow("L") << int(Qt::Key_L);
    QTest::newRow("Shift") << int(Qt::Key_Shift);
    QTest::newRow("O") << int(Qt::Key_O);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestKeyboardPlaying::keysOutsideTheTablePlayNothing()
{
    QFETCH(int, qtKey);
    FormFixture f;
    f.keyDown(qtKey);
    QCOMPARE(f.sent(), std::size_t(0));
    // The key is remembered, and the next key still plays.
    QVERIFY(LastKeyDown != 0);
    f.keyDown(Qt::Key_Q);
    f.keyUp(Qt::Key_Q);
    f.keyUp(qtKey);
    QCOMPARE(f.notesOn(), std::vector<int>{48});
    QCOMPARE(f.notesOff(), std::vector<int>{48});
}

void TestKeyboardPlaying::losingFocusReleasesHeldKeys()
{
    FormFixture f;
    f.keyDown(Qt::Key_Q);
    f.keyDown(Qt::Key_Space);
    f.keyDown(Qt::Key_C);
    QVERIFY(f.form->Hold->isChecked());

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!f.form->isActiveWindow());

    // As if each key-up had come: Hold cleared, everything stopped, keys at rest.
    QVERIFY(!f.form->Hold->isChecked());
    QVERIFY(f.form->keysDown().empty());
    QCOMPARE(LastKeyDown, 0);
    for (TPanel* key : f.form->keys())
        QVERIFY2(atRest(key), qPrintable(key->objectName()));
    const std::vector<int> off = f.notesOff();
    QVERIFY(std::find(off.begin(), off.end(), 48) != off.end());
    QVERIFY(std::find(off.begin(), off.end(), 62) != off.end());

    // Back in the window, the same keys play again.
    f.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    const std::size_t before = f.sent();
    f.keyDown(Qt::Key_Q);
    QCOMPARE(f.notesOn(before), std::vector<int>{48});
}

void TestKeyboardPlaying::arrowsReachTheListAfterTheHandlers()
{
    FormFixture f;
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.form->ListBox1));
    f.keyDown(Qt::Key_Down);
    QCOMPARE(LastKeyDown, 40); // the handlers saw it first
    QCOMPARE(f.form->ListBox1->itemIndex(), 1);
    f.keyUp(Qt::Key_Down);
    f.keyDown(Qt::Key_Down);
    f.keyUp(Qt::Key_Down);
    f.keyDown(Qt::Key_Up);
    f.keyUp(Qt::Key_Up);
    QCOMPARE(f.form->ListBox1->itemIndex(), 1);
}

QTEST_MAIN(TestKeyboardPlaying)
#include "tst_keyboardplaying.moc"
