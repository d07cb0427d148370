// Real key presses from the X server (XTest, through xdotool) with X's own
// auto-repeat, reaching the real keyboard window on the xcb platform, on the
// server's own keymaps. What the window sends goes to the recording device.
#include "formfixture.h"

#include <keyboard/autorepeat.h>
#include <keytable.h>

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

bool shell(const QString& command)
{
    return QProcess::execute(QStringLiteral("bash"), {"-c", command}) == 0;
}

// The server's keymap again, with its key codes numbered from the top down
// (k becomes 263 - k), as a keyboard that is not evdev's may number them;
// the keys keep their names, so their places are still known.
bool reverseServerKeycodes()
{
    return shell(QStringLiteral(
        R"(xkbcomp -xkb "$DISPLAY" - 2>/dev/null | awk '
            /^xkb_keycodes/ { k = 1 }
            k && /^};/ { k = 0 }
            k && /^[ \t]*</ && match($0, /= *[0-9]+;/) {
                n = substr($0, RSTART + 1, RLENGTH - 2) + 0
                if (n >= 8 && n <= 255) $0 = substr($0, 1, RSTART - 1) "= " (263 - n) ";" substr($0, RSTART + RLENGTH)
            }
            { print }' >/tmp/tonmira-reversed.xkb && xkbcomp -w 0 /tmp/tonmira-reversed.xkb "$DISPLAY" 2>/dev/null)"));
}
} // namespace

class TestX11Keys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void heldKeyPlaysOnce();
    void twoKeysHeldOneReleased();
    void keysPlayByPlaceOnTheServersKeymap();
    void fullMapByKeyCode_data();
    void fullMapByKeyCode();
    void cleanupTestCase();

private:
    void focus(FormFixture& f);
};

void TestX11Keys::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(enableDetectableAutoRepeat());
    QVERIFY(xdotool({"version"}));
    QProcess::execute(QStringLiteral("xset"), {"r", "on"});
    // Without this the held-key tests would prove nothing: the X server must
    // really repeat a held key. A text field counts the presses.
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
    QTRY_VERIFY(atRest(f.form->p1));
    f.form->ListBox1->removeEventFilter(&counter);
    QVERIFY2(presses > 10, qPrintable(QStringLiteral("the X server repeated a held key %1 times").arg(presses)));
}

void TestX11Keys::cleanupTestCase()
{
    shell(QStringLiteral("setxkbmap -layout us"));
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

// The same places on a German layout (Y and Z swapped on it), first with
// evdev's key codes, then with codes of the keyboard's own: Z's place plays
// Z's note (59), Y's place Y's (57), whatever the key prints.
void TestX11Keys::keysPlayByPlaceOnTheServersKeymap()
{
    FormFixture f;
    focus(f);
    QVERIFY(shell(QStringLiteral("setxkbmap -layout de")));
    for (bool reversed : {false, true}) {
        if (reversed)
            QVERIFY(reverseServerKeycodes());
        const std::size_t from = f.sent();
        QVERIFY(xdotool({"key", "y"})); // at Z's place
        QVERIFY(xdotool({"key", "z"})); // at Y's place
        QTRY_COMPARE(f.notesOff(from).size(), std::size_t(2));
        QCOMPARE(f.notesOn(from), (std::vector<int>{59, 57}));
    }
}

void TestX11Keys::fullMapByKeyCode_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("US") << "us";
    QTest::newRow("German") << "de";
    QTest::newRow("French") << "fr";
}

// The full map under each layout: the same 37 key codes (evdev + 8, the
// lower rows and then the upper) play the 37 notes upward, whatever the keys
// print. Each code is typed by a symbol it alone carries there, so that the
// server itself finds the code from its own keymap.
void TestX11Keys::fullMapByKeyCode()
{
    QFETCH(QString, layout);
    struct FullMap {
        FullMap() { chooseKeyMap("full"); }
        ~FullMap() { chooseKeyMap("classic"); }
    } full;
    FormFixture f;
    focus(f);
    QVERIFY(shell("setxkbmap -layout " + layout));
    const int codes[] = {52, 39, 53, 40, 54, 55, 42, 56, 43, 57, 44, 58, 59, 46, 60, 47, 61,
                         24, 11, 25, 12, 26, 13, 27, 28, 15, 29, 16, 30, 31, 18, 32, 19, 33, 20, 34, 35};
    QProcess xmodmap;
    xmodmap.start(QStringLiteral("xmodmap"), {"-pke"});
    QVERIFY(xmodmap.waitForFinished(10000));
    QMap<int, QStringList> symbols;
    QMap<QString, int> carriers; // how many key codes carry a symbol
    for (const QString& line : QString::fromLatin1(xmodmap.readAllStandardOutput()).split('\n')) {
        const QStringList words = line.simplified().split(' ');
        if (words.size() < 4 || words[0] != "keycode" || words[2] != "=")
            continue;
        QStringList carried = words.mid(3);
        carried.removeDuplicates();
        symbols[words[1].toInt()] = carried;
        for (const QString& symbol : carried)
            ++carriers[symbol];
    }
    QStringList keys;
    for (int code : codes) {
        // A symbol of its own (the lowest level that has one), else xdotool
        // might take another key (French '$' is also AltGr+4).
        QString chosen;
        for (const QString& symbol : symbols.value(code))
            if (chosen.isEmpty() && carriers.value(symbol) == 1)
                chosen = symbol;
        QVERIFY2(!chosen.isEmpty(), qPrintable(QStringLiteral("key code %1 carries nothing of its own").arg(code)));
        keys << chosen;
    }
    QVERIFY(xdotool(QStringList{"key", "--delay", "20"} + keys));
    QTRY_COMPARE(f.notesOff().size(), std::size_t(37));
    std::vector<int> upward;
    for (int note = 48; note <= 84; ++note)
        upward.push_back(note);
    QCOMPARE(f.notesOn(), upward);
    QCOMPARE(f.notesOff(), upward);
}

QTEST_MAIN(TestX11Keys)
#include "tst_x11keys.moc"
