// The keyboard window as it opens, and the MIDI operations behind it.
#include "formfixture.h"
#include "instruments.h"

#include <QAccessible>
#include <QProcess>
#include <QStyleOptionButton>
#include <QTimer>

// Qt Test runs the private slots in the order they are declared here. A slot ending in _data fills
// the rows of the slot it is named after, which then runs once for each row, so the two must be
// renamed together. Each test builds its own FormFixture, and with it a new form and recorder.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void startsQuietAndAtRest();
    void keyPanels_data();
    void keyPanels();
    void stackingAndTabOrder();
    void controlStrip();
    void instrumentEntries_data();
    void instrumentEntries();
    void noteMessagesUseRunningStatus();
    void dataBitsAreMasked();
    void programChangeGoesWholeAndEndsTheRun();
    void failedSendMakesTheNextNoteWhole();
    void deviceFailsThenRecovers();
    void failedOpen_data();
    void failedOpen();
    void pressThatOpensABoxIsReleased_data();
    void pressThatOpensABoxIsReleased();
    void closingStopsNotesThenClosesThePort();
    void screenReadersKnowEveryControl();
    void keysAreNamedButtonsCheckedWhileDown_data();
    void keysAreNamedButtonsCheckedWhileDown();
    void layoutOfTheShellTests();
};

namespace {
// A null result is returned as well as logged; the object name in the warning ties a failed check
// to its control.
QAccessibleInterface* accessible(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a)
        qWarning("no accessible interface for %s", qPrintable(w->objectName()));
    return a;
}
// A widget without an interface yields an empty string, which fails the name checks below instead
// of crashing them.
QString accessibleName(QWidget* w)
{
    QAccessibleInterface* a = accessible(w);
    return a ? a->text(QAccessible::Name) : QString();
}
} // namespace

void TestWindow::screenReadersKnowEveryControl()
{
    FormFixture f;
    TForm1& w = *f.form;
    QCOMPARE(accessibleName(w.RadioButton1), QStringLiteral("Octave down"));
    QCOMPARE(accessibleName(w.RadioButton2), QStringLiteral("Middle octave"));
    QCOMPARE(accessibleName(w.RadioButton3), QStringLiteral("Octave up"));
    QCOMPARE(accessibleName(w.Image1), QStringLiteral("Open the maker's web page"));
    QCOMPARE(accessible(w.Image1)->role(), QAccessible::Button);
    QCOMPARE(accessibleName(w.Hold), QStringLiteral("Hold Notes"));
    QCOMPARE(accessibleName(w.ButtonAll), QStringLiteral("Stop All Notes"));
    QCOMPARE(accessibleName(w.ListBox1), QStringLiteral("Instrument"));
    // Every control the user can reach has a name.
    for (QWidget* child : w.findChildren<QWidget*>()) {
        // findChildren descends through all levels, so it also returns widgets that a control
        // builds inside itself; only direct children of the form and of PanelTop must have a name.
        if (child->parentWidget() != &w && child->parentWidget() != w.PanelTop)
            continue; // the list's own scroll bars and viewport
        if (child->isWindow())
            continue; // the menu, a window of its own (tst_menu names its entries)
        if (child == w.PanelTop || child == w.Panel38 || child == w.Panel39 || child == w.Shape1
            || child == w.RadioGroup1)
            continue; // decoration
        QVERIFY2(!accessibleName(child).isEmpty(), qPrintable(child->objectName()));
    }
}

// The names follow from the note with 60 as C4. p22 an octave up is 47 + 22 + 12 = 81, A5; p36 an
// octave down is 47 + 36 - 12 = 71, B4.
void TestWindow::keysAreNamedButtonsCheckedWhileDown_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("radio");
    QTest::addColumn<QString>("name");
    QTest::newRow("p13, middle") << 13 << 2 << "C4";
    QTest::newRow("p14, middle") << 14 << 2 << "C sharp 4";
    QTest::newRow("p1, middle") << 1 << 2 << "C3";
    QTest::newRow("p37, middle") << 37 << 2 << "C6";
    QTest::newRow("p22, octave up") << 22 << 3 << "A5";
    QTest::newRow("p1, octave down") << 1 << 1 << "C2";
    QTest::newRow("p36, octave down") << 36 << 1 << "B4";
}

void TestWindow::keysAreNamedButtonsCheckedWhileDown()
{
    QFETCH(int, number);
    QFETCH(int, radio);
    QFETCH(QString, name);
    FormFixture f;
    TRadioButton* radios[3] = {f.form->RadioButton1, f.form->RadioButton2, f.form->RadioButton3};
    // The octave is chosen before the name is read, because the same panel is named differently in
    // each octave: p1 is C3 in the middle one and C2 below it.
    f.click(radios[radio - 1]);
    TPanel* key = f.form->keys()[number - 1];
    QAccessibleInterface* a = accessible(key);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Button);
    QCOMPARE(a->text(QAccessible::Name), name);
    QVERIFY(a->state().checkable);
    QVERIFY(!a->state().checked);
    f.press(key);
    QVERIFY(a->state().checked);
    f.release(key);
    QVERIFY(!a->state().checked);
    // A screen reader's Press plays the key as a click does.
    QAccessibleActionInterface* action = a->actionInterface();
    QVERIFY(action);
    QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // The mouse press and release above have already sent this note, so the lists at the end count
    // only from here.
    const std::size_t from = f.sent();
    action->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(a->state().checked);
    // doAction returns with the key still down and its release comes later, so the check has to
    // run the event loop until the state changes.
    QTRY_VERIFY(!a->state().checked);
    // The radio number 1, 2 or 3 shifts the note by -12, 0 or 12: p22 with radio 3 gives 47 + 22 +
    // 12 = 81.
    const int note = 47 + number + 12 * (radio - 2);
    QCOMPARE(f.notesOn(from), std::vector<int>{note});
    QCOMPARE(f.notesOff(from), std::vector<int>{note});
}

// Nothing is clicked or typed before these checks, so a message sent or a box shown while the form
// is built fails here.
void TestWindow::startsQuietAndAtRest()
{
    FormFixture f;
    QCOMPARE(f.recorder->opens, 1);
    QVERIFY(MidiOutHandle);
    QCOMPARE(f.sent(), std::size_t(0)); // no program change, no note
    QVERIFY(f.boxes.empty());
    QCOMPARE(f.form->ListBox1->itemIndex(), 0);
    QVERIFY(f.form->RadioButton2->isChecked());
    QVERIFY(!f.form->RadioButton1->isChecked() && !f.form->RadioButton3->isChecked());
    QVERIFY(!f.form->Hold->isChecked());
    QCOMPARE(OctaveOffset, 0);
    for (TPanel* key : f.form->keys())
        QVERIFY2(atRest(key), qPrintable(key->objectName()));
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Velquor Tonmira"));
    QCOMPARE(f.form->size(), QSize(545, 181));
    // Equal minimum and maximum sizes keep the user from resizing the window, which the fixed
    // pixel places of the controls depend on.
    QCOMPARE(f.form->minimumSize(), f.form->maximumSize());
    QVERIFY(!(f.form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(f.form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(f.form->palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(!f.form->windowIcon().isNull());
    // The artwork itself: a 32 x 32 icon of at most 16 colours.
    const QImage icon(QStringLiteral(":/tonmira/icon.png"));
    QCOMPARE(icon.size(), QSize(32, 32));
    // The set keeps one entry for each distinct pixel value, alpha included, so two pixels that
    // differ only in transparency count as two colours.
    QSet<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            colours.insert(icon.pixel(x, y));
    QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
    QCOMPARE(f.form->Image1->picture().size(), QSize(170, 50));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.form->ListBox1));
}

void TestWindow::keyPanels_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("black");
    // The keyboard as drawn: pN has note 47 + N; white keys every 24 pixels
    // from 8; a black key 8 pixels left of the white key to its right.
    const int lefts[37] = {8,   24,  32,  48,  56,  80,  96,  104, 120, 128, 144, 152, 176,
                           192, 200, 216, 224, 248, 264, 272, 288, 296, 312, 320, 344, 360,
                           368, 384, 392, 416, 432, 440, 456, 464, 480, 488, 512};
    // The pattern of one octave starting at C, repeated by (n - 1) % 12. p14 takes index 1 and is
    // black; its left edge, 192, is 8 short of p15's 200.
    const bool blacks[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    for (int n = 1; n <= 37; ++n)
        QTest::addRow("p%d", n) << n << lefts[n - 1] << blacks[(n - 1) % 12];
}

void TestWindow::keyPanels()
{
    QFETCH(int, number);
    QFETCH(int, left);
    QFETCH(bool, black);
    FormFixture f;
    TPanel* key = f.form->keys()[number - 1];
    QCOMPARE(key->objectName(), QStringLiteral("p%1").arg(number));
    QCOMPARE(key->parentWidget(), static_cast<QWidget*>(f.form.get()));
    // The tag holds the note of the key in the middle octave: 60 for p13.
    QCOMPARE(key->tag(), 47 + number);
    // White keys are 25 pixels wide on a pitch of 24, so neighbours share one column. Black keys
    // start at the same top but are 65 pixels long instead of 113, which leaves the lower part of
    // the white keys free to be pressed.
    QCOMPARE(key->geometry(), black ? QRect(left, 66, 17, 65) : QRect(left, 66, 25, 113));
    QCOMPARE(key->color(), black ? clBlack : clWhite);
    QCOMPARE(key->bevelOuter(), black ? bvLowered : bvRaised);
    QCOMPARE(key->bevelWidth(), black ? 1 : 2);
    // A click on a key must not take the keyboard focus from the control that has it.
    QCOMPARE(key->focusPolicy(), Qt::NoFocus);
}

void TestWindow::stackingAndTabOrder()
{
    FormFixture f;
    // Qt keeps children in stacking order, lowest first: the order of creation.
    QStringList order;
    // Windows such as the menu are children of the form too, but take no part in its stacking, so
    // they are left out.
    for (QObject* child : f.form->children())
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow()) order << child->objectName();
    // What matters in this order is that a black key comes after the white keys on both sides of
    // it: p2 after p1 and p3, p26 after p25 and p27. A black key created earlier would be partly
    // covered by its neighbour, and clicks there would go to the white key.
    const QStringList expected = QStringLiteral(
        "p1 p3 p5 p6 p8 p10 p12 p2 p4 p7 p9 p11 p13 p15 p17 p18 p20 p22 p24 p14 p16 p19 p21 "
        "p23 p25 p27 p29 p30 p32 p34 p36 p37 p26 p28 p31 p33 p35 PanelTop Panel38 Panel39")
                                     .split(' ');
    QCOMPARE(order, expected);

    QStringList strip;
    for (QObject* child : f.form->PanelTop->children())
        if (child->isWidgetType()) strip << child->objectName();
    QCOMPARE(strip, QStringLiteral("Shape1 Image1 ListBox1 RadioGroup1 RadioButton1 RadioButton2 "
                                   "RadioButton3 Hold ButtonAll ExpressionMark")
                        .split(' '));

    // A black key lies above the white keys it overlaps.
    QCOMPARE(f.form->childAt(QPoint(26, 80)), static_cast<QWidget*>(f.form->p2));
    // Both points lie in column 26, where p1 (8 to 32) and p2 (24 to 40) overlap. Row 80 is within
    // p2; row 150 is below its last row, 130, and so reaches p1.
    QCOMPARE(f.form->childAt(QPoint(26, 150)), static_cast<QWidget*>(f.form->p1));

    // The tab order of the strip: the list, then the three octave buttons;
    // "Hold Notes" and "Stop All Notes" are no tab stops, the frame takes no
    // focus, and the key panels none at all.
    QStringList chain;
    // The focus chain is a ring, so the walk ends when it comes back to the list. The test stands
    // at the bottom of the loop because the start and the end are the same widget.
    QWidget* w = f.form->ListBox1;
    do {
        // The chain also holds widgets that Tab skips, such as the key panels with their NoFocus
        // policy; only visible ones that accept Tab are collected.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible())
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != f.form->ListBox1);
    QCOMPARE(chain, QStringLiteral("ListBox1 RadioButton1 RadioButton2 RadioButton3").split(' '));
    // Tab from the list enters the octave group; the next leaves the group
    // (its buttons are one stop, moved between with the arrows) for the list.
    f.keyDown(Qt::Key_Tab);
    f.keyUp(Qt::Key_Tab);
    // Any of the three buttons will do here, since the group is a single stop.
    QVERIFY(QApplication::focusWidget()->objectName().startsWith(QStringLiteral("RadioButton")));
    f.keyDown(Qt::Key_Tab);
    f.keyUp(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.form->ListBox1));
}

void TestWindow::controlStrip()
{
    FormFixture f;
    TForm1& w = *f.form;
    QCOMPARE(w.PanelTop->geometry(), QRect(0, 0, 545, 65));
    QCOMPARE(w.PanelTop->color(), clBlue);
    QCOMPARE(w.PanelTop->bevelWidth(), 3);
    // Both side panels reach down to row 185, past the form's height of 181, so their lower ends
    // are cut off. Panel39 ends at 536 + 9 = 545, the form's width.
    QCOMPARE(w.Panel38->geometry(), QRect(0, 64, 9, 121));
    QCOMPARE(w.Panel39->geometry(), QRect(536, 63, 9, 122));
    QCOMPARE(w.Panel38->color(), clBlue);
    QCOMPARE(w.Shape1->geometry(), QRect(5, 5, 175, 56));
    QCOMPARE(w.Shape1->penColor(), clWhite);
    QCOMPARE(w.Shape1->penWidth(), 4);
    QCOMPARE(w.Image1->geometry(), QRect(8, 8, 169, 50));
    QCOMPARE(w.ListBox1->geometry(), QRect(376, 4, 161, 57));
    QCOMPARE(w.ListBox1->palette().color(QPalette::Base), QColor(Qt::black));
    QCOMPARE(w.ListBox1->palette().color(QPalette::Text), QColor(0, 255, 0));
    // At 13 pixels a row, four rows take 52 of the list's 57 pixels; the shell layout relies on
    // rows 0 to 3 being in view.
    QCOMPARE(w.ListBox1->visualItemRect(w.ListBox1->item(0)).height(), 13);
    QCOMPARE(w.RadioGroup1->geometry(), QRect(286, 8, 81, 41));
    QCOMPARE(w.RadioGroup1->title(), QStringLiteral(" Octave "));
    QCOMPARE(w.RadioGroup1->font().pixelSize(), 12);
    QCOMPARE(w.RadioGroup1->palette().color(QPalette::WindowText), QColor(Qt::white));
    const TRadioButton* radios[3] = {w.RadioButton1, w.RadioButton2, w.RadioButton3};
    // The tag is the octave's shift in semitones: button 0 is at x 296 with -12, button 1 at 320
    // with 0, button 2 at 344 with 12.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(radios[i]->geometry(), QRect(296 + 24 * i, 24, 17, 17));
        QCOMPARE(radios[i]->tag(), 12 * (i - 1));
        QVERIFY(radios[i]->text().isEmpty());
    }
    QCOMPARE(w.Hold->geometry(), QRect(192, 34, 81, 17));
    QCOMPARE(w.Hold->text(), QStringLiteral("Hold Notes"));
    QCOMPARE(w.Hold->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(w.ButtonAll->geometry(), QRect(192, 13, 81, 17));
    QCOMPARE(w.ButtonAll->text(), QStringLiteral("Stop All Notes"));
}

// The index counts from 0 and the number shown from 1, padded with spaces to four columns so that
// the names line up: index 42 reads "43  Cello".
void TestWindow::instrumentEntries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("first") << 0 << "1   Acoustic Grand Piano";
    QTest::newRow("4") << 3 << "4   Honky-tonk Piano";
    QTest::newRow("43") << 42 << "43  Cello";
    QTest::newRow("100") << 99 << "100 FX 4 (atmosphere)";
    QTest::newRow("last") << 127 << "128 Gunshot";
}

// The list's row and instrumentEntry are held to the same text, so neither can change without the
// other.
void TestWindow::instrumentEntries()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    FormFixture f;
    QCOMPARE(f.form->ListBox1->count(), 128);
    QCOMPARE(f.form->ListBox1->item(index)->text(), text);
    QCOMPARE(QString::fromStdString(instrumentEntry(index)), text);
}

void TestWindow::noteMessagesUseRunningStatus()
{
    FormFixture f;
    TForm1& w = *f.form;
    // On, on, off, off, on, off: runs share a status byte, changes go whole.
    QCOMPARE(w.NoteOn(MidiOutHandle, 0, 60, 127), MMRESULT(0));
    QCOMPARE(LastStatus, BYTE(0x90));
    w.NoteOn(MidiOutHandle, 0, 64, 127);
    w.NoteOff(MidiOutHandle, 0, 60, 127);
    QCOMPARE(LastStatus, BYTE(0x80));
    w.NoteOff(MidiOutHandle, 0, 64, 127);
    w.NoteOn(MidiOutHandle, 0, 60, 127);
    w.NoteOff(MidiOutHandle, 0, 60, 127);
    // Bytes are packed lowest first: 0x7F3C90 is status 0x90, note 0x3C (60), velocity 0x7F (127).
    // The second note-on repeats that status, so it goes as 0x7F40, only note 64 and its velocity.
    // The first note-off changes the status to 0x80 and is whole again.
    const std::vector<std::uint32_t> expected = {0x7F3C90, 0x7F40, 0x7F3C80, 0x7F40, 0x7F3C90, 0x7F3C80};
    QCOMPARE(f.recorder->words(), expected);
}

// Out-of-range arguments must not spill into other bits of the message. Channel 0x13 keeps its low
// four bits, 3, giving status 0x93; note 0xBC keeps seven, 0x3C; velocity 0xFF becomes 0x7F. The
// program change becomes channel 1 and program 0x7F in the same way.
void TestWindow::dataBitsAreMasked()
{
    FormFixture f;
    f.form->NoteOn(MidiOutHandle, 0x13, 0xBC, 0xFF);
    f.form->ProgramChange(MidiOutHandle, 0x21, 0xFF);
    QCOMPARE(f.recorder->words(), (std::vector<std::uint32_t>{0x7F3C93, 0x7FC1}));
}

void TestWindow::programChangeGoesWholeAndEndsTheRun()
{
    FormFixture f;
    TForm1& w = *f.form;
    w.NoteOn(MidiOutHandle, 0, 60, 127);
    w.ProgramChange(MidiOutHandle, 0, 0);
    // The stored status is now the program change's, so the next note-on differs from it and
    // carries its own status byte. Sent as data alone, the note would be read under the wrong
    // status.
    QCOMPARE(LastStatus, BYTE(0xC0));
    w.NoteOn(MidiOutHandle, 0, 62, 127);
    w.ProgramChange(MidiOutHandle, 0, 127);
    QCOMPARE(f.recorder->words(), (std::vector<std::uint32_t>{0x7F3C90, 0xC0, 0x7F3E90, 0x7FC0}));
    QVERIFY(f.boxes.empty());
}

void TestWindow::failedSendMakesTheNextNoteWhole()
{
    FormFixture f;
    TForm1& w = *f.form;
    w.NoteOn(MidiOutHandle, 0, 60, 127);
    f.recorder->failSends(1);
    QVERIFY(w.NoteOn(MidiOutHandle, 0, 62, 127) != 0);
    // With the status forgotten, note 64 goes out as 0x7F4090, although its status equals that of
    // the last message the port accepted; otherwise it would have been 0x7F40.
    QCOMPARE(LastStatus, BYTE(0)); // the port did not take it
    w.NoteOn(MidiOutHandle, 0, 64, 127);
    // A failed program change counts the same way.
    f.recorder->failSends(1);
    w.ProgramChange(MidiOutHandle, 0, 5);
    w.NoteOn(MidiOutHandle, 0, 65, 127);
    QCOMPARE(f.recorder->words(), (std::vector<std::uint32_t>{0x7F3C90, 0x7F4090, 0x7F4190}));
    QCOMPARE(f.boxes.size(), std::size_t(1)); // the program change, not the notes
}

// While sends fail, neither the keys' drawing nor the absence of boxes may depend on the result of
// a send.
void TestWindow::deviceFailsThenRecovers()
{
    FormFixture f;
    f.press(f.form->p13);
    f.recorder->failSends(-1); // the device stops taking messages
    f.release(f.form->p13);
    f.press(f.form->p15);
    f.release(f.form->p15);
    f.keyDown(Qt::Key_Q);
    f.keyUp(Qt::Key_Q);
    f.click(f.form->ButtonAll);
    QVERIFY(f.boxes.empty()); // notes never show a box
    // The releases were drawn although their note-offs never reached the port.
    for (TPanel* key : f.form->keys())
        QVERIFY(atRest(key));
    f.recorder->failSends(0); // and takes them again
    // p17 is note 47 + 17 = 64. Its note-on must be whole, as the failed sends in between ended
    // the run begun by p13.
    f.press(f.form->p17);
    f.release(f.form->p17);
    QCOMPARE(f.recorder->words(), (std::vector<std::uint32_t>{0x7F3C90, 0x7F4090, 0x7F4080}));
    QVERIFY(f.boxes.empty());
}

void TestWindow::failedOpen_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("no device at all") << int(FormFixture::Device::None) << QString()
                                      << "No MIDI output device";
    // The detail holds markup on purpose: the box must show it as typed, not render it, which is
    // why the box's format is checked as well as its text.
    QTest::newRow("device refuses, its name shown as it is")
        << int(FormFixture::Device::FailingOpen) << "Port: <b>Synth</b> <img src=x>"
        << "Port: <b>Synth</b> <img src=x>";
}

void TestWindow::failedOpen()
{
    QFETCH(int, device);
    QFETCH(QString, detail);
    QFETCH(QString, mentions);
    // The device travels through the data table as an int and is turned back into the enum here.
    // The box is already recorded once the fixture is built.
    FormFixture f(FormFixture::Device(device), detail.toStdString());
    QCOMPARE(f.boxes.size(), std::size_t(1));
    const ShownBox& box = f.boxes[0];
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.format, Qt::PlainText);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(box.text.contains(mentions), qPrintable(box.text));
    QVERIFY(!MidiOutHandle);

    // Playing works on without sound and without more boxes.
    f.press(f.form->p13);
    f.release(f.form->p13);
    f.click(f.form->ButtonAll);
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QVERIFY(atRest(f.form->p13));
    // Each instrument change shows the box again.
    f.form->ProgramChange(MidiOutHandle, 0, 3);
    f.form->ProgramChange(MidiOutHandle, 0, 4);
    // One box from opening the port and one for each of the two program changes.
    QCOMPARE(f.boxes.size(), std::size_t(3));
    QCOMPARE(f.sent(), std::size_t(0));
}

// Both ways of pressing play p13, note 60, in the middle octave, so one set of expectations serves
// all the rows.
void TestWindow::pressThatOpensABoxIsReleased_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<bool>("boxTakesKeyboard");
    QTest::newRow("key I, the box takes the keyboard") << false << true;
    QTest::newRow("key I, the window keeps the keyboard") << false << false;
    QTest::newRow("mouse on p13, the box takes the keyboard") << true << true;
    QTest::newRow("mouse on p13, the window keeps the keyboard") << true << false;
}

void TestWindow::pressThatOpensABoxIsReleased()
{
    // The press's note-on finds the synth gone, and the box saying so comes
    // up, modal and shown, while the key or button is down; it goes up while
    // the box is there, and the toolkit drops that release. Some compositors
    // leave the keyboard with the window then: it hears of no deactivation.
    QFETCH(bool, byMouse);
    QFETCH(bool, boxTakesKeyboard);
    FormFixture f;
    // Swallows the form's ActivationChange events, so the form behaves as if it had kept the
    // keyboard while the box is open.
    struct : QObject {
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ActivationChange; }
    } keepsKeyboard;
    const auto press = [&] {
        if (byMouse)
            f.press(f.form->p13);
        else
            QTest::keyPress(f.window(), Qt::Key_I);
    };
    const auto release = [&] {
        if (byMouse)
            f.release(f.form->p13);
        else
            QTest::keyRelease(f.window(), Qt::Key_I);
    };
    bool shown = false;
    // The observer is called before the box is on screen, so it only prepares: the zero timer
    // fires once the box's own event loop runs, and there releases the key and closes the box. The
    // box is the timer's context, so the timer cannot fire after the box is gone.
    setMessageDialogObserver([&](QMessageBox& box) {
        if (!boxTakesKeyboard)
            f.form->installEventFilter(&keepsKeyboard);
        QTimer::singleShot(0, &box, [&] {
            shown = box.isVisible();
            release();
            box.accept();
        });
        return false;
    });
    // One send fails, with an error for which a note does open a box, unlike the failures in
    // deviceFailsThenRecovers. The note-off that follows gets through, so it can be checked.
    f.recorder->failSends(1, MIDIERR_DEVICELOST);
    // This returns only after the timer has closed the box, so shown is settled by the time it is
    // checked.
    press();
    // The observer refers to locals of this test and must not outlive them; it would also catch
    // later boxes.
    setMessageDialogObserver({});
    f.form->removeEventFilter(&keepsKeyboard);
    QVERIFY(shown);

    // The key is known released: drawn at rest, its note turned off.
    QVERIFY(f.form->keysDown().empty());
    QVERIFY(atRest(f.form->p13));
    QCOMPARE(f.notesOff(), std::vector<int>{60});

    // An octave up, the key plays and ends its own note.
    f.form->activateWindow();
    // The box may have taken the activation, so the window has to be active again before more keys
    // are sent to it.
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    f.form->RadioButton3->click();
    // Counted after the recovery, so that only the second press is measured: 60 + 12 = 72.
    const std::size_t before = f.sent();
    press();
    release();
    QCOMPARE(f.notesOn(before), std::vector<int>{72});
    QCOMPARE(f.notesOff(before), std::vector<int>{72});
    QVERIFY(atRest(f.form->p13));
}

void TestWindow::closingStopsNotesThenClosesThePort()
{
    FormFixture f;
    f.press(f.form->p13);
    const std::size_t before = f.sent();
    // Destroying the form is what closes the port; the recorder lives on in the fixture and can
    // still be read.
    f.form.reset();
    QCOMPARE(f.recorder->closes, 1);
    // The held note is not singled out: note-offs go out for the whole range, 97 of them up to 96,
    // which is the highest key an octave up (47 + 37 + 12).
    QCOMPARE(f.sent() - before, std::size_t(97));
    QCOMPARE(f.notesOff(before).back(), 96);
    QVERIFY(!MidiOutHandle);
}

namespace {
// The lines that COMMANDS print with the shell tests' layout.sh sourced.
QStringList shellLayout(const QString& commands)
{
    QProcess bash;
    // The script's path is passed as $0 and not pasted into the command, so spaces or quotes in it
    // do no harm. With set -u, a name that layout.sh does not define stops bash with an error
    // instead of expanding to nothing.
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("set -u; . \"$0\"; ") + commands,
                                        QStringLiteral(TONMIRA_SHELL_LAYOUT)});
    // A failure is only logged, and the lines returned may be too few, so callers compare the
    // count before they index into the result.
    if (!bash.waitForFinished(10000) || bash.exitStatus() != QProcess::NormalExit || bash.exitCode() != 0)
        qWarning("bash: %s", bash.readAllStandardError().constData());
    return QString::fromLocal8Bit(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
// Expects "x y". Anything else gives (-1, -1), a point outside the form where childAt finds
// nothing, so the caller's check fails.
QPoint pointOf(const QString& xy)
{
    const QStringList v = xy.split(QLatin1Char(' '));
    return v.size() == 2 ? QPoint(v[0].toInt(), v[1].toInt()) : QPoint(-1, -1);
}
// Expects "left top width height"; any other number of fields gives a null rectangle, which
// matches no control.
QRect placeOf(const QString& line)
{
    const QStringList v = line.split(QLatin1Char(' '));
    return v.size() == 4 ? QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt()) : QRect();
}
} // namespace

// The shell tests click and press the window by the places in layout.sh:
// each is the control's real place, and each point lands on its control.
void TestWindow::layoutOfTheShellTests()
{
    FormFixture f;
    TForm1& w = *f.form;
    // The strip's controls have positions relative to PanelTop, while layout.sh counts from the
    // window's corner, so each place is mapped to the form first.
    const auto inForm = [&](QWidget* c) { return QRect(c->mapTo(&w, QPoint(0, 0)), c->size()); };
    const std::pair<QString, QWidget*> places[] = {
        {QStringLiteral("LOGO"), w.Image1},          {QStringLiteral("STOP_ALL"), w.ButtonAll},
        {QStringLiteral("HOLD"), w.Hold},            {QStringLiteral("OCTAVE_DOWN"), w.RadioButton1},
        {QStringLiteral("MIDDLE_OCTAVE"), w.RadioButton2}, {QStringLiteral("OCTAVE_UP"), w.RadioButton3},
        {QStringLiteral("INSTRUMENTS"), w.ListBox1},
    };
    for (const auto& [name, control] : places) {
        // ${NAME[*]} prints the array's elements on one line, and centre_of is given the array's
        // name, not its contents; hence two lines of output.
        const QStringList said = shellLayout(QStringLiteral("echo \"${%1[*]}\"; centre_of %1").arg(name));
        QCOMPARE(said.size(), 2);
        QCOMPARE(placeOf(said[0]), inForm(control));
        // childAt returns the deepest widget at the point. For the list that is its viewport, so a
        // descendant of the control counts as a hit.
        QWidget* hit = w.childAt(pointOf(said[1]));
        QVERIFY2(hit == control || control->isAncestorOf(hit), qPrintable(name));
    }
    QStringList said = shellLayout(QStringLiteral("for n in 1 2 3; do octave_button $n; done"));
    QCOMPARE(said.size(), 3);
    QCOMPARE(w.childAt(pointOf(said[0])), w.RadioButton1);
    QCOMPARE(w.childAt(pointOf(said[1])), w.RadioButton2);
    QCOMPARE(w.childAt(pointOf(said[2])), w.RadioButton3);

    // The tick box of "Hold Notes": its centre and the pixels compared.
    said = shellLayout(QStringLiteral("hold_tick; hold_tick_area"));
    QCOMPARE(said.size(), 2);
    QStyleOptionButton option;
    option.initFrom(w.Hold);
    // The style gives the indicator's place within the check box, and it is moved to form
    // coordinates to compare with the shell's point.
    const QRect tick = w.Hold->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, w.Hold)
                           .translated(inForm(w.Hold).topLeft());
    QVERIFY2(tick.contains(pointOf(said[0])), qPrintable(said[0]));
    QCOMPARE(w.childAt(pointOf(said[0])), w.Hold);
    // The area is written as WIDTHxHEIGHT+X+Y, so the split yields the size first and the position
    // last; the rectangle below takes them in the other order.
    const QStringList area = said[1].split(QRegularExpression(QStringLiteral("[x+]")));
    QCOMPARE(area.size(), 4);
    const QRect compared(area[2].toInt(), area[3].toInt(), area[0].toInt(), area[1].toInt());
    // The compared pixels must touch the tick box, or a change of its state would go unseen, and
    // must stay inside the control, or something beside it could alter them.
    QVERIFY2(compared.intersects(tick) && inForm(w.Hold).contains(compared), qPrintable(said[1]));

    // The instrument list's rows, from the top.
    said = shellLayout(QStringLiteral("for n in 0 1 2 3; do instrument_row $n; done"));
    QCOMPARE(said.size(), 4);
    for (int row = 0; row < 4; ++row) {
        const QPoint p = pointOf(said[row]);
        QCOMPARE(w.childAt(p), w.ListBox1->viewport());
        // indexAt takes viewport coordinates, so the point is mapped there from the form.
        QCOMPARE(w.ListBox1->indexAt(w.ListBox1->viewport()->mapFrom(&w, p)).row(), row);
    }

    // The keys: each point presses its own panel; the first white and black
    // keys and the white keys' pitch as the window has them.
    said = shellLayout(QStringLiteral("for n in $(seq 37); do key_centre $n; done; "
                                      "echo $KEYS_LEFT $KEYS_TOP $WHITE_WIDTH $WHITE_HEIGHT; "
                                      "echo $((KEYS_LEFT + WHITE_PITCH - 8)) $KEYS_TOP $BLACK_WIDTH $BLACK_HEIGHT; "
                                      "echo $((KEYS_LEFT + WHITE_PITCH)) $KEYS_TOP $WHITE_WIDTH $WHITE_HEIGHT"));
    // 37 key centres followed by the places of p1, p2 and p3.
    QCOMPARE(said.size(), 40);
    // A white key's point has to avoid the black keys lying over its upper part, since childAt
    // gives the topmost panel.
    for (int n = 1; n <= 37; ++n)
        QVERIFY2(w.childAt(pointOf(said[n - 1])) == w.keys()[std::size_t(n - 1)], qPrintable(QString::number(n)));
    QCOMPARE(placeOf(said[37]), inForm(w.p1));
    // Computed in the shell as one white pitch to the right and 8 back: 8 + 24 - 8 = 24, the left
    // edge of p2 in keyPanels_data.
    QCOMPARE(placeOf(said[38]), inForm(w.p2));
    QCOMPARE(placeOf(said[39]), inForm(w.p3));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
