// The window's menu: opened by a right click outside the keys, the Menu key
// and Shift+F10, never by a click on a key; used by keyboard alone; nothing
// left sounding while it is open; its choices kept in the settings file and
// read back by the next window.
#include "formfixture.h"

#include <settings/settingsfile.h>

#include <QAccessible>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// A settings file of the test's own for the windows it makes.
class KeptSettings {
public:
    KeptSettings() : file(dir.filePath("tonmira/tonmira.conf").toStdString()) { keptSettings = &file; }
    ~KeptSettings()
    {
        keptSettings = nullptr;
        MidiChannel = 0;
        NoteVelocity = 127;
        VelocityByPosition = false;
    }
    QTemporaryDir dir;
    SettingsFile file;
};

QMenu* openMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Waits for the popup open now to be `menu` (or none, with null).
bool popupIs(QMenu* menu)
{
    return QTest::qWaitFor([menu] { return openMenu() == menu; }, 2000);
}

// A key as the platform delivers it: to the control with the focus (in the
// popup open, if any).
void keyTo(QWidget* window, int key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window->window())
        target = window;
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// The entry of `menu` whose caption, without its &, is `text`.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (QString(action->text()).remove('&') == text)
            return action;
    return nullptr;
}

} // namespace

class TestMenu : public QObject {
    Q_OBJECT
private slots:
    void opens_data();
    void opens();
    void keyClickPlaysAndOpensNothing_data();
    void keyClickPlaysAndOpensNothing();
    void nothingSoundsWhileOpen();
    void holdStopsWhenOpened();
    void chosenByKeyboardAlone();
    void accessibleNames();
    void keptAcrossWindows();
    void labels();
    void outputsListedAsNamed();
    void holdAndKeyMap();
};

void TestMenu::opens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("right click on the strip") << "strip";
    QTest::newRow("right click on a side bar") << "side";
    QTest::newRow("right click on the instrument list") << "list";
    QTest::newRow("the Menu key") << "menu";
    QTest::newRow("Shift+F10") << "shiftF10";
}

void TestMenu::opens()
{
    QFETCH(QString, how);
    KeptSettings settings;
    FormFixture f;
    const std::size_t before = f.sent();
    QWidget* target = how == "side" ? static_cast<QWidget*>(f.form->Panel38)
                      : how == "list" ? static_cast<QWidget*>(f.form->ListBox1)
                                      : static_cast<QWidget*>(f.form->PanelTop);
    if (how == "menu")
        keyTo(f.form.get(), Qt::Key_Menu);
    else if (how == "shiftF10")
        keyTo(f.form.get(), Qt::Key_F10, Qt::ShiftModifier);
    else
        QTest::mousePress(f.window(), Qt::RightButton, {}, f.centreOf(target) + QPoint(0, how == "strip" ? -25 : 0));
    if (how != "menu" && how != "shiftF10")
        QTest::mouseRelease(f.window(), Qt::RightButton, {}, f.centreOf(target) + QPoint(0, how == "strip" ? -25 : 0));
    QVERIFY(popupIs(f.form->PopupMenu1));
    QCOMPARE(f.sent(), before); // opening it plays nothing
    keyTo(openMenu(), Qt::Key_Escape);
    QVERIFY(popupIs(nullptr));
    // The keys play again once it is closed.
    f.keyDown(Qt::Key_Q);
    f.keyUp(Qt::Key_Q);
    QCOMPARE(f.notesOn(before), std::vector<int>{48});
}

void TestMenu::keyClickPlaysAndOpensNothing_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("panel");
    QTest::newRow("right button, white key") << int(Qt::RightButton) << 13;
    QTest::newRow("right button, black key") << int(Qt::RightButton) << 14;
    QTest::newRow("middle button") << int(Qt::MiddleButton) << 1;
}

void TestMenu::keyClickPlaysAndOpensNothing()
{
    QFETCH(int, button);
    QFETCH(int, panel);
    KeptSettings settings;
    FormFixture f;
    TPanel* key = f.form->keys()[std::size_t(panel - 1)];
    f.press(key, Qt::MouseButton(button));
    // Qt's own context-menu request follows a right press on X11.
    QContextMenuEvent request(QContextMenuEvent::Mouse, key->rect().center(), key->mapToGlobal(key->rect().center()));
    QApplication::sendEvent(key, &request);
    f.release(key, Qt::MouseButton(button));
    QCOMPARE(openMenu(), nullptr);
    QCOMPARE(f.notesOn(), std::vector<int>{kLowestNote + panel - 1});
    QCOMPARE(f.notesOff(), std::vector<int>{kLowestNote + panel - 1});
}

void TestMenu::nothingSoundsWhileOpen()
{
    KeptSettings settings;
    FormFixture f;
    // A computer key and a mouse button hold two keys when the menu opens.
    f.keyDown(Qt::Key_Q);
    f.press(f.form->p13);
    keyTo(f.form.get(), Qt::Key_Menu);
    QVERIFY(popupIs(f.form->PopupMenu1));
    std::vector<int> off = f.notesOff();
    std::sort(off.begin(), off.end());
    QCOMPARE(off, (std::vector<int>{48, 60}));
    QVERIFY(atRest(f.form->p1) && atRest(f.form->p13));
    // While it is open the keys go to the menu.
    const std::size_t open = f.sent();
    QTest::keyClick(openMenu(), Qt::Key_W);
    QTest::keyClick(openMenu(), Qt::Key_Space);
    QCOMPARE(f.sent(), open);
    keyTo(openMenu(), Qt::Key_Escape);
    QVERIFY(popupIs(nullptr));
    // The releases that went to the menu play nothing after.
    f.keyUp(Qt::Key_Q);
    f.release(f.form->p13);
    QCOMPARE(f.sent(), open);
}

void TestMenu::holdStopsWhenOpened()
{
    KeptSettings settings;
    FormFixture f;
    f.form->Hold->setChecked(true);
    f.click(f.form->p13);
    const std::size_t held = f.sent();
    QCOMPARE(f.notesOff(), std::vector<int>{});
    QTest::mouseClick(f.window(), Qt::RightButton, {}, QPoint(300, 5));
    QVERIFY(popupIs(f.form->PopupMenu1));
    QCOMPARE(f.notesOff(held).size(), std::size_t(kHighestNote + 1));
    keyTo(openMenu(), Qt::Key_Escape);
}

void TestMenu::chosenByKeyboardAlone()
{
    KeptSettings settings;
    FormFixture f;
    keyTo(f.form.get(), Qt::Key_Menu);
    QVERIFY(popupIs(f.form->PopupMenu1));
    // Its mnemonic opens the channel's submenu; the arrows and Enter pick 3.
    keyTo(openMenu(), Qt::Key_C);
    QMenu* channels = entry(f.form->PopupMenu1, "Channel")->menu();
    QVERIFY(popupIs(channels));
    keyTo(channels, Qt::Key_Down);
    keyTo(channels, Qt::Key_Down);
    keyTo(channels, Qt::Key_Return);
    QVERIFY(popupIs(nullptr));
    QCOMPARE(int(MidiChannel), 2);
    const std::size_t before = f.sent();
    f.keyDown(Qt::Key_Q);
    f.keyUp(Qt::Key_Q);
    QCOMPARE(f.messages(before), (std::vector<std::array<int, 3>>{{0x92, 48, 127}, {0x82, 48, 127}}));
    QCOMPARE(settings.file.value("channel"), std::optional<std::string>("3"));
}

void TestMenu::accessibleNames()
{
    KeptSettings settings;
    FormFixture f;
    keyTo(f.form.get(), Qt::Key_Menu);
    QVERIFY(popupIs(f.form->PopupMenu1));
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(f.form->PopupMenu1);
    QVERIFY(menu);
    QStringList names;
    for (int i = 0; i < menu->childCount(); ++i)
        if (QAccessibleInterface* child = menu->child(i); child && child->role() != QAccessible::Separator)
            names << child->text(QAccessible::Name);
    QCOMPARE(names, (QStringList{"Output", "Channel", "Velocity", "Buffer of the built-in synthesizer",
                                 "Labels on the keys", "Hold Notes", "Key map", "Remember instrument and octave"}));
    for (QAction* action : f.form->PopupMenu1->actions())
        if (QMenu* sub = action->menu())
            QCOMPARE(sub->accessibleName(), QString(action->text()).remove('&'));
    keyTo(openMenu(), Qt::Key_Escape);
}

void TestMenu::keptAcrossWindows()
{
    KeptSettings settings;
    {
        FormFixture f;
        f.form->chooseVelocity(64);
        f.form->chooseLabels(KeyLabels::AllNames);
        f.form->chooseRememberInstrument(true);
        QTest::mouseClick(f.window(), Qt::LeftButton, {}, f.centreOf(f.form->RadioButton3));
        f.form->ListBox1->setItemIndex(40);
        f.form->ListBox1->onClick(f.form->ListBox1);
    }
    // The file as the next run reads it.
    SettingsFile next(settings.file.path());
    QVERIFY(next.wasRead());
    QCOMPARE(next.number("velocity", 1, 127, 0), 64);
    QCOMPARE(next.value("labels"), std::optional<std::string>("all"));
    QCOMPARE(next.number("instrument", 0, 127, -1), 40);
    QCOMPARE(next.number("octave", -1, 1, 0), 1);
    keptSettings = &next;
    FormFixture f;
    // The instrument remembered is selected and sent at once, the octave
    // shown and played.
    QCOMPARE(f.form->ListBox1->itemIndex(), 40);
    QCOMPARE(f.messages(), (std::vector<std::array<int, 3>>{{0xC0, 40, 0}}));
    QVERIFY(f.form->RadioButton3->isChecked());
    QCOMPARE(f.form->keyLabels(), KeyLabels::AllNames);
    f.keyDown(Qt::Key_Q);
    QCOMPARE(f.notesOn(), std::vector<int>{60});
    f.keyUp(Qt::Key_Q);
}

void TestMenu::labels()
{
    KeptSettings settings;
    FormFixture f;
    // None by default: the classic keys.
    for (TPanel* key : f.form->keys())
        QCOMPARE(QString::fromStdString(key->caption()), QString());
    f.form->chooseLabels(KeyLabels::CNames);
    QCOMPARE(f.form->p1->caption(), std::string("C3"));
    QCOMPARE(f.form->p13->caption(), std::string("C4"));
    QCOMPARE(f.form->p2->caption(), std::string());
    f.form->chooseLabels(KeyLabels::AllNames);
    QCOMPARE(QString::fromStdString(f.form->p2->caption()), QString::fromUtf8("C\u266F"));
    f.form->chooseFlats(true);
    QCOMPARE(f.form->p2->caption(), std::string("D\u266D"));
    // The octave buttons move the names with the notes.
    QTest::mouseClick(f.window(), Qt::LeftButton, {}, f.centreOf(f.form->RadioButton1));
    QCOMPARE(f.form->p13->caption(), std::string("C3"));
    f.form->chooseLabels(KeyLabels::ComputerKeys);
    QCOMPARE(f.form->p1->caption(), std::string("Q"));
    QCOMPARE(f.form->p12->caption(), std::string("Z"));
    QCOMPARE(f.form->p26->caption(), std::string(";"));
    QCOMPARE(f.form->p30->caption(), std::string());
    // Every caption fits inside its key's bevel, at rest and pressed.
    for (TPanel* key : f.form->keys()) {
        const QRect inside = key->rect().adjusted(key->bevelWidth(), key->bevelWidth(), -key->bevelWidth(), -key->bevelWidth());
        QVERIFY(inside.contains(key->captionRect()));
        QVERIFY(QFontMetrics(key->captionFont()).horizontalAdvance(QString::fromStdString(key->caption()))
                <= key->captionRect().width());
    }
}

void TestMenu::outputsListedAsNamed()
{
    KeptSettings settings;
    FormFixture f;
    f.recorder->deviceName = "130:0 Tone & Co";
    keyTo(f.form.get(), Qt::Key_Menu);
    QVERIFY(popupIs(f.form->PopupMenu1));
    QMenu* outputs = entry(f.form->PopupMenu1, "Output")->menu();
    QStringList shown;
    for (QAction* action : outputs->actions())
        shown << action->text();
    // The recording device's name, an & in it doubled so that it shows.
    QCOMPARE(shown, QStringList{"130:0 Tone && Co"});
    keyTo(openMenu(), Qt::Key_Escape);
}

void TestMenu::holdAndKeyMap()
{
    KeptSettings settings;
    FormFixture f;
    f.form->chooseHoldAsPedal(true);
    QVERIFY(HoldAsPedal);
    QCOMPARE(settings.file.value("hold"), std::optional<std::string>("pedal"));
    // The full map: S plays C sharp 3, and the keys' letters follow it.
    f.form->chooseKeyMapByName("full");
    QCOMPARE(settings.file.value("keymap"), std::optional<std::string>("full"));
    f.form->chooseLabels(KeyLabels::ComputerKeys);
    QCOMPARE(f.form->p2->caption(), std::string("S"));
    const std::size_t before = f.sent();
    f.keyDown(Qt::Key_S);
    f.keyUp(Qt::Key_S);
    QCOMPARE(f.notesOn(before), std::vector<int>{49});
    f.form->chooseKeyMapByName("classic");
    f.form->chooseHoldAsPedal(false);
    QVERIFY(!HoldAsPedal);
    QCOMPARE(f.form->p2->caption(), std::string());
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
