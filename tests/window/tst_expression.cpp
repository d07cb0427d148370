// Expression beside the classic window: "Hold Notes" as a sustain pedal,
// bend by a drag and by keys, modulation by the wheel and by keys, velocity
// steps; each put back to rest by "Stop All Notes", an instrument change and
// the end, before the note-offs. Exact messages, as the device took them.
#include "formfixture.h"

#include <keytable.h>

#include <QAccessible>
#include <QWheelEvent>

namespace {

// Plays as the command line asked, for one test.
class Options {
public:
    Options(bool pedal, int velocity)
    {
        HoldAsPedal = pedal;
        NoteVelocity = BYTE(velocity);
    }
    ~Options()
    {
        HoldAsPedal = false;
        NoteVelocity = 127;
    }
};

// The messages as "b0407f" each, a stop-all's 97 note-offs as "stopall".
QString rendered(const std::vector<std::array<int, 3>>& messages)
{
    QStringList out;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        bool stopAll = i + 97 <= messages.size();
        for (std::size_t n = 0; stopAll && n < 97; ++n)
            stopAll = messages[i + n] == std::array<int, 3>{0x80, int(n), 127};
        if (stopAll) {
            out << QStringLiteral("stopall");
            i += 96;
            continue;
        }
        const auto& m = messages[i];
        out << QString::asprintf((m[0] & 0xF0) == 0xC0 ? "%02x%02x" : "%02x%02x%02x", m[0], m[1], m[2]);
    }
    return out.join(' ');
}

QString accessibleName(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

} // namespace

class TestExpression : public QObject {
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void markSaysTheValues();
    void fingerBendsToo();
    void fullMapDigitsAreNoSearch();
};

void TestExpression::messages_data()
{
    QTest::addColumn<bool>("pedal");
    QTest::addColumn<int>("velocity");
    // Steps, one a word: space+ space- (the space bar), q+ q- (the computer
    // key Q, note 48), hold (a click on "Hold Notes"), stop ("Stop All
    // Notes"), instrument (the second one chosen), close (the window goes),
    // press release (the mouse on p13, note 60), drag:N (it moves N pixels
    // up from where it went down), wheel:N (N notches over p13), KEY+ KEY-
    // for the keys enter, backslash, a, grave, equal, backspace, shift, ctrl;
    // blur (another window takes the keyboard).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("sent");

    QTest::newRow("classic hold: the note-off kept back, then a stop-all")
        << false << 127 << "space+ q+ q- space-" << "90307f stopall";
    QTest::newRow("pedal: down, the note's own note-off, up")
        << true << 127 << "space+ q+ q- space-" << "b0407f 90307f 80307f b04000";
    QTest::newRow("pedal by the box")
        << true << 127 << "hold q+ q- hold" << "b0407f 90307f 80307f b04000";
    QTest::newRow("pedal: Stop All lets it up before the note-offs")
        << true << 127 << "space+ q+ stop q- space-" << "b0407f 90307f b04000 stopall 80307f b04000";
    QTest::newRow("pedal: an instrument change lets it up first")
        << true << 127 << "space+ q+ instrument" << "b0407f 90307f b04000 stopall c001";
    QTest::newRow("pedal: the end lets it up first")
        << true << 127 << "space+ q+ close" << "b0407f 90307f b04000 stopall";
    QTest::newRow("pedal mode: Stop All with the pedal up sends it up too")
        << true << 127 << "stop" << "b04000 stopall";
    QTest::newRow("classic: Stop All, instrument, end send nothing new")
        << false << 127 << "stop instrument close" << "stopall stopall c001 stopall";

    QTest::newRow("pedal: the window losing the keyboard lets it up, then ends Q")
        << true << 127 << "space+ q+ blur" << "b0407f 90307f b04000 80307f";
    QTest::newRow("Shift then Q plays Q; Ctrl then Q too")
        << true << 127 << "shift+ q+ q- shift- ctrl+ q+ q- ctrl-" << "90307f 80307f 90307f 80307f";
    QTest::newRow("Shift with the expression keys: as without")
        << false << 127 << "shift+ a+ a- enter+ enter- equal+ equal- q+ shift-" << "b00110 e07f7f e00040 90306f";

    QTest::newRow("a click that wavers bends nothing")
        << false << 127 << "press drag:4 drag:-4 release" << "903c7f 803c7f";
    QTest::newRow("drag up bends up, springs back at the release")
        << false << 127 << "press drag:2 drag:20 release" << "903c7f e00050 803c7f e00040";
    QTest::newRow("drag down bends down")
        << false << 127 << "press drag:-20 release" << "903c7f e00030 803c7f e00040";
    QTest::newRow("a long drag bends all the way, no further")
        << false << 127 << "press drag:100 drag:200 release" << "903c7f e07f7f 803c7f e00040";
    QTest::newRow("back to where it went down: the centre")
        << false << 127 << "press drag:20 drag:0 release" << "903c7f e00050 e00040 803c7f";
    QTest::newRow("the bend keys bend while held")
        << false << 127 << "enter+ enter- backslash+ backslash-" << "e07f7f e00040 e00000 e00040";
    QTest::newRow("both bend keys: the one still down bends on")
        << false << 127 << "enter+ backslash+ enter- backslash-" << "e07f7f e00000 e00040";
    QTest::newRow("Stop All centres a bend held by its key")
        << false << 127 << "backslash+ stop backslash-" << "e00000 e00040 stopall";
    QTest::newRow("an instrument change centres the bend")
        << false << 127 << "enter+ instrument enter-" << "e07f7f e00040 stopall c001";

    QTest::newRow("the wheel sets modulation, which stays; Stop All puts it to 0")
        << false << 127 << "wheel:2 q+ q- wheel:-1 stop" << "b00110 90307f 80307f b00108 b00100 stopall";
    QTest::newRow("modulation by keys, within 0 to 127")
        << false << 127 << "a+ a- a+ a- grave+ grave- grave+ grave- grave+ grave-" << "b00110 b00120 b00110 b00100";
    QTest::newRow("the wheel no further than 127")
        << false << 127 << "wheel:20 wheel:1" << "b0017f";
    QTest::newRow("the window losing the keyboard centres a bend held by its key")
        << false << 127 << "backslash+ blur" << "e00000 e00040";
    QTest::newRow("the end puts modulation and bend back, then the note-offs")
        << false << 127 << "wheel:1 enter+ close" << "b00108 e07f7f e00040 b00100 stopall";
    QTest::newRow("pedal, bend and modulation at once: the pedal first")
        << true << 127 << "space+ wheel:1 enter+ stop" << "b0407f b00108 e07f7f b04000 e00040 b00100 stopall";

    QTest::newRow("velocity softer in steps of 16")
        << false << 127 << "equal+ equal- q+ q- equal+ equal- q+ q-" << "90306f 80307f 90305f 80307f";
    QTest::newRow("velocity louder, no further than 127")
        << false << 100 << "backspace+ backspace- q+ backspace+ backspace- q- q+" << "903074 80307f 90307f";
    QTest::newRow("velocity no softer than 1")
        << false << 20 << "equal+ equal- equal+ equal- q+" << "903001";
}

void TestExpression::messages()
{
    QFETCH(bool, pedal);
    QFETCH(int, velocity);
    QFETCH(QString, steps);
    QFETCH(QString, sent);
    Options options(pedal, velocity);
    FormFixture f;
    const QMap<QString, int> keys = {{"q", Qt::Key_Q},           {"space", Qt::Key_Space},
                                     {"enter", Qt::Key_Return},  {"backslash", Qt::Key_Backslash},
                                     {"a", Qt::Key_A},           {"grave", Qt::Key_QuoteLeft},
                                     {"equal", Qt::Key_Equal},   {"backspace", Qt::Key_Backspace},
                                     {"shift", Qt::Key_Shift},   {"ctrl", Qt::Key_Control}};
    QWidget other;
    TPanel* key = f.form->p13;
    const QPoint down = f.centreOf(key);
    QPoint mouse = down;
    std::vector<std::array<int, 3>> messages;
    for (const QString& step : steps.split(' ')) {
        const QString name = step.section(':', 0, 0);
        const int n = step.section(':', 1).toInt();
        if (keys.contains(step.chopped(1)) && (step.endsWith('+') || step.endsWith('-'))) {
            if (step.endsWith('+'))
                f.keyDown(keys[step.chopped(1)]);
            else
                f.keyUp(keys[step.chopped(1)]);
        } else if (step == "hold") {
            f.click(f.form->Hold);
        } else if (step == "blur") {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else if (step == "stop") {
            f.click(f.form->ButtonAll);
        } else if (step == "instrument") {
            f.form->ListBox1->setCurrentRow(1);
        } else if (step == "close") {
            f.form.reset();
            messages = f.messages();
            break;
        } else if (step == "press") {
            QTest::mousePress(f.window(), Qt::LeftButton, {}, down);
        } else if (step == "release") {
            QTest::mouseRelease(f.window(), Qt::LeftButton, {}, mouse); // where the drag left it
        } else if (name == "drag") {
            mouse = down - QPoint(0, n);
            QTest::mouseMove(f.window(), mouse);
        } else if (name == "wheel") {
            const QPoint global = f.form->mapToGlobal(down);
            QWheelEvent wheel(key->mapFromGlobal(QPointF(global)), QPointF(global), {}, {0, 120 * n},
                              Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(key, &wheel);
        } else {
            QFAIL(qPrintable("no step " + step));
        }
    }
    if (f.form)
        messages = f.messages();
    QCOMPARE(rendered(messages), sent);
}

void TestExpression::markSaysTheValues()
{
    FormFixture f;
    TLabel* mark = f.form->ExpressionMark;
    QVERIFY(!mark->isVisible()); // all at rest: the window as it always was
    QCOMPARE(accessibleName(mark), QStringLiteral("Velocity 127, pitch bend at centre, modulation 0"));
    const QPoint down = f.centreOf(f.form->p13);
    QTest::mousePress(f.window(), Qt::LeftButton, {}, down);
    QTest::mouseMove(f.window(), down - QPoint(0, 20));
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->text(), QStringLiteral("bend +25%"));
    QCOMPARE(accessibleName(mark), QStringLiteral("Velocity 127, pitch bend up 25 percent, modulation 0"));
    f.keyDown(Qt::Key_Equal);
    f.keyDown(Qt::Key_A);
    QCOMPARE(mark->text(), QStringLiteral("vel 111  bend +25%  mod 16"));
    QCOMPARE(accessibleName(mark), QStringLiteral("Velocity 111, pitch bend up 25 percent, modulation 16"));
    QTest::mouseRelease(f.window(), Qt::LeftButton, {}, down - QPoint(0, 20));
    f.click(f.form->ButtonAll);
    QCOMPARE(mark->text(), QStringLiteral("vel 111"));
    // It lies over no control and takes no click.
    QVERIFY(mark->testAttribute(Qt::WA_TransparentForMouseEvents));
    for (QWidget* other : {static_cast<QWidget*>(f.form->Hold), static_cast<QWidget*>(f.form->ButtonAll),
                           static_cast<QWidget*>(f.form->RadioGroup1), static_cast<QWidget*>(f.form->ListBox1)})
        QVERIFY2(!mark->geometry().intersects(other->geometry()), qPrintable(other->objectName()));
    QVERIFY(f.form->PanelTop->rect().contains(mark->geometry()));
}

// A finger that slides up its key bends as the mouse does, and the bend
// springs back when it lifts; sliding onto another key plays that one.
void TestExpression::fingerBendsToo()
{
    static QPointingDevice* const touchscreen = QTest::createTouchDevice();
    FormFixture f;
    const QPoint down = f.centreOf(f.form->p13);
    QTest::touchEvent(f.window(), touchscreen).press(0, down);
    QTest::touchEvent(f.window(), touchscreen).move(0, down - QPoint(0, 20));
    QTest::touchEvent(f.window(), touchscreen).release(0, down - QPoint(0, 20));
    QCOMPARE(rendered(f.messages()), QStringLiteral("903c7f e00050 803c7f e00040"));
}

// In the full map the digits play notes: with the instrument list focused
// they play and choose no instrument, held and repeated alike.
void TestExpression::fullMapDigitsAreNoSearch()
{
    struct FullMap {
        FullMap() { chooseKeyMap("full"); }
        ~FullMap() { chooseKeyMap("classic"); }
    } full;
    FormFixture f;
    f.form->ListBox1->setFocus();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.form->ListBox1));
    f.keyDown(Qt::Key_2);
    f.keyDown(Qt::Key_2, true);
    f.keyUp(Qt::Key_2);
    f.keyDown(Qt::Key_S);
    f.keyUp(Qt::Key_S);
    QCOMPARE(rendered(f.messages()), QStringLiteral("90427f 80427f 90317f 80317f"));
    QCOMPARE(f.form->ListBox1->itemIndex(), 0);
}

QTEST_MAIN(TestExpression)
#include "tst_expression.moc"
