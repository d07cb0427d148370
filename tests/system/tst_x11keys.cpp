// Real key presses from the X server (XTest, through xdotool) with X's own
// auto-repeat, reaching the real keyboard window on the xcb platform. What
// the window sends goes to the recording device.
#include "../window/formfixture.h"

#include <vcl/application.h>

#include <QProcess>

namespace {
bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Holds the keys down for `ms` while the window keeps running.
void hold(int ms)
{
    QTest::qWait(ms);
}
} // namespace

class TestX11Keys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void heldKeyPlaysOnce();
    void twoKeysHeldOneReleased();
    void autoRepeatReallyRuns();

private:
    void focus(FormFixture& f);
};

void TestX11Keys::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(enableDetectableAutoRepeat());
    QVERIFY(xdotool({"version"}));
    QProcess::execute(QStringLiteral("xset"), {"r", "on"});
}

void TestX11Keys::focus(FormFixture& f)
{
    QVERIFY(xdotool({"windowfocus", "--sync", QString::number(f.form->winId())}));
    QTRY_VERIFY(f.form->isActiveWindow());
    f.form->ListBox1->setFocus();
}

void TestX11Keys::heldKeyPlaysOnce()
{
    FormFixture f;
    focus(f);
    QVERIFY(xdotool({"keydown", "i"}));
    hold(3000);
    QVERIFY(!atRest(f.form->p13));
    QVERIFY(xdotool({"keyup", "i"}));
    QTRY_VERIFY(atRest(f.form->p13));
    QCOMPARE(f.notesOn(), std::vector<int>{60});
    QCOMPARE(f.notesOff(), std::vector<int>{60});
}

void TestX11Keys::twoKeysHeldOneReleased()
{
    FormFixture f;
    focus(f);
    QVERIFY(xdotool({"keydown", "w"}));
    hold(300);
    QVERIFY(xdotool({"keydown", "e"}));
    hold(1000);
    QVERIFY(xdotool({"keyup", "w"}));
    hold(2000); // E goes on repeating
    QVERIFY(!atRest(f.form->p5));
    QVERIFY(xdotool({"keyup", "e"}));
    QTRY_VERIFY(atRest(f.form->p5));
    QCOMPARE(f.notesOn(), (std::vector<int>{50, 52}));
    QCOMPARE(f.notesOff(), (std::vector<int>{50, 52}));
}

// Without this the two tests above would prove nothing: the X server must
// really be repeating a held key. A text field counts the characters typed.
void TestX11Keys::autoRepeatReallyRuns()
{
    FormFixture f;
    focus(f);
    int presses = 0;
    struct Counter : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress) ++*n;
            return false;
        }
    } counter;
    counter.n = &presses;
    f.form->ListBox1->installEventFilter(&counter);
    QVERIFY(xdotool({"keydown", "q"}));
    hold(2000);
    QVERIFY(xdotool({"keyup", "q"}));
    QTest::qWait(200);
    f.form->ListBox1->removeEventFilter(&counter);
    QVERIFY2(presses > 10, qPrintable(QStringLiteral("%1 key presses arrived").arg(presses)));
    QCOMPARE(f.notesOn(), std::vector<int>{48});
}

QTEST_MAIN(TestX11Keys)
#include "tst_x11keys.moc"
