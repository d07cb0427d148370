// Playing the key panels with the mouse: notes, looks, octaves, hold, stop-all.
#include "formfixture.h"

// Each test plays on a fresh FormFixture with mouse events sent to the window, so the form itself
// has to find the panel under the pointer. notesOn() and notesOff() look at complete messages and
// give the pitches in order; words() is used where the status byte or the velocity matters too.
class TestMousePlaying : public QObject {
    Q_OBJECT
private slots:
    void pressAndRelease_data();
    void pressAndRelease();
    void anyButtonPlays_data();
    void anyButtonPlays();
    void releaseOutsideReachesThePressedKey_data();
    void releaseOutsideReachesThePressedKey();
    void doubleClickPlaysTwice();
    void losingTheMouseReleasesTheKey_data();
    void losingTheMouseReleasesTheKey();
    void octaves_data();
    void octaves();
    void octaveChangeWhileHeldTurnsOffTheNotePlayed();
    void holdKeepsNotesUntilStopAll();
    void pressingASoundingNoteAgainSendsASecondNoteOn();
    void stopAllSends97NoteOffs();
};

void TestMousePlaying::pressAndRelease_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("white p13") << 13;
    QTest::newRow("black p14") << 14;
    QTest::newRow("lowest p1") << 1;
    // The 37 panels cover three octaves and one note: p1 is 48 and p37 is 84 while the octave
    // offset is 0.
    QTest::newRow("highest p37") << 37;
}

void TestMousePlaying::pressAndRelease()
{
    QFETCH(int, number);
    FormFixture f;
    TPanel* key = f.form->keys()[number - 1];
    // The pressed look depends on the colour: a black key rests lowered and is raised when
    // pressed, a white key the other way round.
    const bool black = key->color() == clBlack;
    // Panel numbers start at 1, so p13 gives 47 + 13 = 60, middle C.
    const std::uint32_t note = 47 + number;

    f.press(key);
    QCOMPARE(key->bevelOuter(), black ? bvRaised : bvLowered);
    // The note goes into the middle byte: for p13, 0x7F0090 | (60 << 8) is 0x7F3C90. The note-off
    // below differs only in its status, 0x80, and keeps the velocity of 127.
    QCOMPARE(f.recorder->words(), (std::vector<std::uint32_t>{0x7F0090 | (note << 8)}));
    f.release(key);
    QVERIFY(atRest(key));
    QCOMPARE(f.recorder->words(),
             (std::vector<std::uint32_t>{0x7F0090 | (note << 8), 0x7F0080 | (note << 8)}));
}

void TestMousePlaying::anyButtonPlays_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void TestMousePlaying::anyButtonPlays()
{
    QFETCH(int, button);
    FormFixture f;
    f.press(f.form->p15, Qt::MouseButton(button));
    f.release(f.form->p15, Qt::MouseButton(button));
    QCOMPARE(f.notesOn(), std::vector<int>{62});
    QCOMPARE(f.notesOff(), std::vector<int>{62});
}

void TestMousePlaying::releaseOutsideReachesThePressedKey_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("where");
    // The first element spells out std::pair so that the list has a type; the other two are
    // converted to it. Three buttons by three places make nine rows.
    for (auto [name, b] : {std::pair{"left", Qt::LeftButton}, {"right", Qt::RightButton},
                           {"middle", Qt::MiddleButton}}) {
        QTest::addRow("%s, over another key", name) << int(b) << QPoint(340, 150);
        QTest::addRow("%s, over the strip", name) << int(b) << QPoint(250, 50);
        QTest::addRow("%s, outside the window", name) << int(b) << QPoint(700, 300);
    }
}

void TestMousePlaying::releaseOutsideReachesThePressedKey()
{
    QFETCH(int, button);
    QFETCH(QPoint, where);
    FormFixture f;
    f.press(f.form->p13, Qt::MouseButton(button));
    f.releaseAt(where, Qt::MouseButton(button));
    QCOMPARE(f.notesOn(), std::vector<int>{60});
    QCOMPARE(f.notesOff(), std::vector<int>{60});
    // Every panel is checked, not just p13, because the release may land on another key, which
    // must neither play nor change its look.
    for (TPanel* key : f.form->keys())
        QVERIFY2(atRest(key), qPrintable(key->objectName()));
}

void TestMousePlaying::doubleClickPlaysTwice()
{
    FormFixture f;
    // The second press arrives as a double-click event and not as an ordinary press. It has to
    // play like any other, or fast repeated notes would go missing.
    QTest::mouseDClick(f.window(), Qt::LeftButton, {}, f.centreOf(f.form->p13));
    QCOMPARE(f.notesOn(), (std::vector<int>{60, 60}));
    QCOMPARE(f.notesOff(), (std::vector<int>{60, 60}));
    QVERIFY(atRest(f.form->p13));
}

void TestMousePlaying::losingTheMouseReleasesTheKey_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("another window takes the keyboard") << "deactivated";
    QTest::newRow("the desktop ends the capture: the pointer leaves") << "leave";
    QTest::newRow("the release went to another client: a move with the button up") << "move";
    QTest::newRow("the release went to another client: the button goes down on p20") << "press";
}

void TestMousePlaying::losingTheMouseReleasesTheKey()
{
    // The left button holds p13 down; then the window loses the mouse, and
    // the button's release will not come (or comes too late to count).
    QFETCH(QString, how);
    FormFixture f;
    // Declared after the fixture, so it is destroyed first, while the form still exists. It is
    // shown only in the row that takes the activation away.
    QWidget other;
    f.press(f.form->p13);
    const QPoint at = f.centreOf(f.form->p13);
    if (how == "deactivated") {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else if (how == "leave") {
        // The event goes to the window object, where the platform would deliver it, so the form's
        // own handling of a lost pointer is what runs.
        QEvent leave(QEvent::Leave);
        QGuiApplication::sendEvent(f.window(), &leave);
    } else if (how == "move") {
        // The last two button arguments say that no button caused the move and none is down. That
        // contradicts the press on p13, and from it the form must conclude that the release was
        // lost.
        QMouseEvent move(QEvent::MouseMove, at, at, f.form->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QGuiApplication::sendEvent(f.window(), &move);
    } else {
        // The left button cannot go down twice without coming up, so this press first has to end
        // p13 (note 60) and then play p20 (47 + 20 = 67).
        f.press(f.form->p20);
    }
    QCOMPARE(f.notesOff(), std::vector<int>{60});
    QVERIFY(atRest(f.form->p13));
    QCOMPARE(f.notesOn(), how == "press" ? (std::vector<int>{60, 67}) : std::vector<int>{60});

    // The release, should it come after all, ends only what is still down.
    f.releaseAt(at);
    // The pointer is over p13 again, but in the "press" row it is p20 that is held, so 67 ends. In
    // the other rows nothing is down any more, and a second note-off for 60 would be wrong.
    QCOMPARE(f.notesOff(), how == "press" ? (std::vector<int>{60, 67}) : std::vector<int>{60});
    for (TPanel* key : f.form->keys())
        QVERIFY2(atRest(key), qPrintable(key->objectName()));
}

void TestMousePlaying::octaves_data()
{
    QTest::addColumn<int>("radio");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("note");
    // The low octave takes 12 off: p1 is 48 - 12 = 36 and p37 is 84 - 12 = 72.
    QTest::newRow("p1 low") << 1 << 1 << 36;
    QTest::newRow("p37 low") << 1 << 37 << 72;
    QTest::newRow("p13 middle") << 2 << 13 << 60;
    QTest::newRow("p1 high") << 3 << 1 << 60;
    // 84 + 12 = 96 is the highest note the panels can play, and also the last one that a stop-all
    // turns off.
    QTest::newRow("p37 high") << 3 << 37 << 96;
}

void TestMousePlaying::octaves()
{
    QFETCH(int, radio);
    QFETCH(int, number);
    QFETCH(int, note);
    FormFixture f;
    TRadioButton* radios[3] = {f.form->RadioButton1, f.form->RadioButton2, f.form->RadioButton3};
    f.click(radios[radio - 1]);
    QVERIFY(radios[radio - 1]->isChecked());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(radios[i]->isChecked(), i == radio - 1);
    // Buttons 1, 2 and 3 give offsets of -12, 0 and 12.
    QCOMPARE(OctaveOffset, 12 * (radio - 2));
    QCOMPARE(f.sent(), std::size_t(0)); // changing the octave sends nothing
    f.press(f.form->keys()[number - 1]);
    f.release(f.form->keys()[number - 1]);
    QCOMPARE(f.notesOn(), std::vector<int>{note});
    QCOMPARE(f.notesOff(), std::vector<int>{note});
}

void TestMousePlaying::octaveChangeWhileHeldTurnsOffTheNotePlayed()
{
    FormFixture f;
    // The key is held (by the right button, so that the mouse is free for
    // the octave button) while the octave changes.
    f.press(f.form->p13, Qt::RightButton);
    f.form->RadioButton3->click();
    QCOMPARE(OctaveOffset, 12);
    QCOMPARE(f.sent(), std::size_t(1)); // the sounding note is left alone
    f.release(f.form->p13, Qt::RightButton);
    // The note-off must carry the pitch sent at the press. Worked out afresh from the new offset
    // it would be 60 + 12 = 72, and note 60 would go on sounding.
    QCOMPARE(f.notesOff(), std::vector<int>{60}); // not 72
    QVERIFY(atRest(f.form->p13));
    // The next press plays in the new octave.
    f.press(f.form->p13);
    f.release(f.form->p13);
    QCOMPARE(f.notesOn(), (std::vector<int>{60, 72}));
    QCOMPARE(f.notesOff(), (std::vector<int>{60, 72}));
}

void TestMousePlaying::holdKeepsNotesUntilStopAll()
{
    FormFixture f;
    f.click(f.form->Hold);
    QVERIFY(f.form->Hold->isChecked());
    f.press(f.form->p13);
    f.release(f.form->p13);
    f.press(f.form->p14);
    f.release(f.form->p14);
    QVERIFY(f.notesOff().empty());
    QVERIFY(atRest(f.form->p13) && atRest(f.form->p14)); // the look comes back anyway
    f.click(f.form->Hold); // clearing the hold sends nothing
    QVERIFY(!f.form->Hold->isChecked());
    // The two messages are the note-ons of p13 and p14. Their releases sent nothing under the
    // hold, and clearing it does not make up for them, so both notes sound until the stop-all.
    QCOMPARE(f.sent(), std::size_t(2));
    f.click(f.form->ButtonAll);
    QCOMPARE(f.notesOff().size(), std::size_t(97));
}

void TestMousePlaying::pressingASoundingNoteAgainSendsASecondNoteOn()
{
    FormFixture f;
    f.form->Hold->setChecked(true);
    f.press(f.form->p13);
    f.release(f.form->p13);
    f.press(f.form->p13);
    // The held release sent nothing, so the second note-on follows the first directly and leaves
    // out its status byte: 0x7F3C is note 60 with velocity 127. A note-off in between would have
    // forced a whole 0x7F3C90.
    QCOMPARE(f.recorder->words(), (std::vector<std::uint32_t>{0x7F3C90, 0x7F3C}));
}

void TestMousePlaying::stopAllSends97NoteOffs()
{
    FormFixture f;
    // The key is held by its computer key, so that the mouse is free for the
    // button (a second press of a button already down would mean that its
    // release was lost).
    f.keyDown(Qt::Key_I);
    f.form->Hold->setChecked(true);
    f.click(f.form->ButtonAll);
    std::vector<std::uint32_t> words = f.recorder->words();
    words.erase(words.begin());
    QCOMPARE(words, stopAllWords());
    // Looks and hold stay as they were.
    QVERIFY(!atRest(f.form->p13));
    QVERIFY(f.form->Hold->isChecked());
    // A second stop-all continues the note-off run from its first word.
    f.recorder->clear();
    f.click(f.form->ButtonAll);
    // Clearing the recorder leaves the sender's last status at 0x80, so the run now starts with
    // 0x7F00 where the first one had 0x7F0080.
    QCOMPARE(f.recorder->words(), stopAllWords(true));
}

QTEST_MAIN(TestMousePlaying)
#include "tst_mouseplaying.moc"
