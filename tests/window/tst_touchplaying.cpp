// Playing the key panels on a touchscreen: Qt's own touch events through the
// real window, each finger a key of its own (chords, glissandi, a cancel), the
// mouse beside them, and the controls tapped.
#include "formfixture.h"

#include <qpa/qwindowsysteminterface.h>

#include <map>
#include <set>

namespace {

QPointingDevice* touchscreen()
{
    static QPointingDevice* const device = QTest::createTouchDevice();
    return device;
}

// The fingers on the screen. Each frame carries every finger down, the ones
// that did not move as stationary, as a touchscreen's driver reports them.
class Fingers {
public:
    explicit Fingers(QWindow* window) : m_window(window), m_seq(QTest::touchEvent(window, touchscreen(), false)) {}

    Fingers& down(int id, QPoint p) { m_seq.press(id, p, m_window); m_held[id] = p; m_moved.insert(id); return *this; }
    Fingers& move(int id, QPoint p) { m_seq.move(id, p, m_window); m_held[id] = p; m_moved.insert(id); return *this; }
    Fingers& up(int id)
    {
        m_seq.release(id, m_held.at(id), m_window);
        m_held.erase(id);
        m_moved.insert(id);
        return *this;
    }
    /// Sends the frame.
    void commit()
    {
        for (const auto& [id, p] : m_held)
            if (!m_moved.count(id))
                m_seq.stationary(id);
        m_moved.clear();
        m_seq.commit();
    }
    /// The desktop takes the fingers for a gesture of its own.
    void cancel()
    {
        QWindowSystemInterface::handleTouchCancelEvent<QWindowSystemInterface::SynchronousDelivery>(
            m_window, QDateTime::currentMSecsSinceEpoch(), touchscreen());
        m_held.clear();
        m_moved.clear();
    }

private:
    QWindow* m_window;
    QTest::QTouchEventSequence m_seq;
    std::map<int, QPoint> m_held;
    std::set<int> m_moved;
};

std::uint32_t noteOnWord(int note, bool running) { return running ? (note | 127u << 8) : (0x90u | note << 8 | 127u << 16); }
std::uint32_t noteOffWord(int note, bool running) { return running ? (note | 127u << 8) : (0x80u | note << 8 | 127u << 16); }

} // namespace

class TestTouchPlaying : public QObject {
    Q_OBJECT
private slots:
    void tapPlaysOnce_data();
    void tapPlaysOnce();
    void chord_data();
    void chord();
    void glissando_data();
    void glissando();
    void slidingOffTheKeysReleases();
    void cancelReleasesEveryFinger();
    void touchAndMouseTogether();
    void holdAndOctaveApply();
    void tapOnControls();
};

void TestTouchPlaying::tapPlaysOnce_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("white p13") << 13;
    QTest::newRow("black p14") << 14;
    QTest::newRow("lowest p1") << 1;
    QTest::newRow("highest p37") << 37;
}

void TestTouchPlaying::tapPlaysOnce()
{
    QFETCH(int, number);
    FormFixture f;
    TPanel* key = f.form->keys()[number - 1];
    const int note = 47 + number;
    Fingers fingers(f.window());
    fingers.down(0, f.centreOf(key)).commit();
    QVERIFY(!atRest(key));
    QCOMPARE(f.recorder->words(), (std::vector<std::uint32_t>{noteOnWord(note, false)}));
    fingers.up(0).commit();
    QVERIFY(atRest(key));
    // The touch came as no mouse press besides: one note-on, one note-off.
    QCOMPARE(f.recorder->words(), (std::vector<std::uint32_t>{noteOnWord(note, false), noteOffWord(note, false)}));
}

void TestTouchPlaying::chord_data()
{
    QTest::addColumn<std::vector<int>>("panels");
    QTest::addColumn<bool>("together");
    QTest::addColumn<std::vector<int>>("liftOrder"); // indices into panels
    const std::vector<int> major{13, 17, 20}; // C E G
    const std::vector<int> withBlack{13, 16, 20}; // C E flat G
    QTest::newRow("one by one, lifted in order") << major << false << std::vector<int>{0, 1, 2};
    QTest::newRow("one by one, lifted in reverse") << major << false << std::vector<int>{2, 1, 0};
    QTest::newRow("all at once, middle lifted first") << major << true << std::vector<int>{1, 0, 2};
    QTest::newRow("a black key among them, lifted at once") << withBlack << false << std::vector<int>{};
    QTest::newRow("two octaves apart") << std::vector<int>{1, 19, 37} << true << std::vector<int>{2, 0, 1};
}

void TestTouchPlaying::chord()
{
    QFETCH(std::vector<int>, panels);
    QFETCH(bool, together);
    QFETCH(std::vector<int>, liftOrder);
    FormFixture f;
    Fingers fingers(f.window());
    std::vector<std::uint32_t> expected;
    for (int i = 0; i < 3; ++i) {
        fingers.down(i, f.centreOf(f.form->keys()[panels[i] - 1]));
        if (!together)
            fingers.commit();
        expected.push_back(noteOnWord(47 + panels[i], i > 0));
    }
    if (together) {
        // Fingers that land in one frame sound in no set order.
        fingers.commit();
        std::vector<int> on = f.notesOn();
        std::sort(on.begin(), on.end());
        QCOMPARE(on, (std::vector<int>{47 + panels[0], 47 + panels[1], 47 + panels[2]}));
        QCOMPARE(f.recorder->words().size(), std::size_t(3));
        expected = f.recorder->words();
    } else {
        QCOMPARE(f.recorder->words(), expected);
    }
    for (int number : panels)
        QVERIFY2(!f.form->keys()[number - 1]->isHidden() && !atRest(f.form->keys()[number - 1]),
                 qPrintable(QString("p%1 shows pressed").arg(number)));

    if (liftOrder.empty()) { // every finger in one frame
        for (int i = 0; i < 3; ++i)
            fingers.up(i);
        fingers.commit();
        std::vector<int> off = f.notesOff();
        std::sort(off.begin(), off.end());
        QCOMPARE(off, (std::vector<int>{47 + panels[0], 47 + panels[1], 47 + panels[2]}));
    } else {
        for (std::size_t k = 0; k < liftOrder.size(); ++k) {
            fingers.up(liftOrder[k]).commit();
            expected.push_back(noteOffWord(47 + panels[liftOrder[k]], k > 0));
        }
        QCOMPARE(f.recorder->words(), expected);
    }
    for (TPanel* key : f.form->keys())
        QVERIFY2(atRest(key), qPrintable(key->objectName()));
}

void TestTouchPlaying::glissando_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<std::vector<int>>("notes");
    // Along the white keys' lower half, C D E F G; across the black keys'
    // reach, C C# D D# E F F# (G lies under F sharp there).
    QTest::newRow("white keys") << 160 << std::vector<int>{60, 62, 64, 65, 67};
    QTest::newRow("over the black keys") << 100 << std::vector<int>{60, 61, 62, 63, 64, 65, 66};
}

void TestTouchPlaying::glissando()
{
    QFETCH(int, y);
    QFETCH(std::vector<int>, notes);
    FormFixture f;
    Fingers fingers(f.window());
    // From the left edge of p13 in small steps, so that every key is crossed.
    const int startX = f.form->p13->x() + 3;
    const int endX = f.form->p20->x() + 5;
    fingers.down(0, {startX, y}).commit();
    for (int x = startX + 2; x <= endX; x += 2) {
        fingers.move(0, {x, y}).commit();
        // One finger never sounds two notes at once.
        int sounding = 0;
        for (const auto& m : f.messages())
            sounding += (m[0] & 0xF0) == 0x90 ? 1 : -1;
        QVERIFY2(sounding == 1, qPrintable(QString("%1 notes sound at x=%2").arg(sounding).arg(x)));
    }
    fingers.up(0).commit();

    std::vector<std::array<int, 3>> expected;
    for (int note : notes) {
        expected.push_back({0x90, note, 127});
        expected.push_back({0x80, note, 127});
    }
    QCOMPARE(f.notesOn(), notes);
    QCOMPARE(f.messages(), expected);
    for (TPanel* key : f.form->keys())
        QVERIFY2(atRest(key), qPrintable(key->objectName()));
}

void TestTouchPlaying::slidingOffTheKeysReleases()
{
    FormFixture f;
    Fingers fingers(f.window());
    fingers.down(0, f.centreOf(f.form->p13)).commit();
    fingers.move(0, {f.centreOf(f.form->p13).x(), 30}).commit(); // onto the control strip
    QCOMPARE(f.notesOn(), std::vector<int>{60});
    QCOMPARE(f.notesOff(), std::vector<int>{60});
    QVERIFY(atRest(f.form->p13));
    fingers.move(0, {4, 150}).commit(); // the side bar
    fingers.move(0, f.centreOf(f.form->p15)).commit(); // and back onto a key, which it plays
    QCOMPARE(f.notesOn(), (std::vector<int>{60, 62}));
    fingers.move(0, {700, 300}).commit(); // off the window
    fingers.up(0).commit();
    QCOMPARE(f.notesOff(), (std::vector<int>{60, 62}));
    QCOMPARE(f.sent(), std::size_t(4));
}

void TestTouchPlaying::cancelReleasesEveryFinger()
{
    FormFixture f;
    Fingers fingers(f.window());
    fingers.down(0, f.centreOf(f.form->p13)).commit();
    fingers.down(1, f.centreOf(f.form->p14)).commit();
    fingers.move(1, f.centreOf(f.form->p16)).commit(); // slid on: p16 is what it holds
    fingers.down(2, f.centreOf(f.form->p20)).commit();
    const std::size_t before = f.notesOff().size();
    fingers.cancel();
    std::vector<int> off = f.notesOff();
    off.erase(off.begin(), off.begin() + before);
    std::sort(off.begin(), off.end());
    QCOMPARE(off, (std::vector<int>{60, 63, 67}));
    for (TPanel* key : f.form->keys())
        QVERIFY2(atRest(key), qPrintable(key->objectName()));
    // The next touch plays as ever.
    Fingers again(f.window());
    again.down(5, f.centreOf(f.form->p15)).commit();
    again.up(5).commit();
    QCOMPARE(f.notesOn().back(), 62);
    QCOMPARE(f.notesOff().back(), 62);
    QCOMPARE(f.notesOn().size(), f.notesOff().size());
}

void TestTouchPlaying::touchAndMouseTogether()
{
    FormFixture f;
    Fingers fingers(f.window());
    fingers.down(0, f.centreOf(f.form->p13)).commit();
    f.press(f.form->p20);
    fingers.down(1, f.centreOf(f.form->p17)).commit();
    QCOMPARE(f.notesOn(), (std::vector<int>{60, 67, 64}));
    f.release(f.form->p20);
    fingers.up(0).commit();
    fingers.up(1).commit();
    QCOMPARE(f.notesOff(), (std::vector<int>{67, 60, 64}));
    // The mouse first, then a finger on the key it holds: two presses, two releases.
    f.press(f.form->p15);
    fingers.down(2, f.centreOf(f.form->p15)).commit();
    fingers.up(2).commit();
    f.release(f.form->p15);
    QCOMPARE(f.notesOn(), (std::vector<int>{60, 67, 64, 62, 62}));
    QCOMPARE(f.notesOff(), (std::vector<int>{67, 60, 64, 62, 62}));
}

void TestTouchPlaying::holdAndOctaveApply()
{
    FormFixture f;
    f.form->RadioButton3->click();
    Fingers fingers(f.window());
    fingers.down(0, f.centreOf(f.form->p13)).commit();
    f.form->RadioButton2->click(); // the octave changes under the finger
    fingers.up(0).commit();
    QCOMPARE(f.notesOn(), std::vector<int>{72});
    QCOMPARE(f.notesOff(), std::vector<int>{72});
    f.form->Hold->setChecked(true);
    fingers.down(1, f.centreOf(f.form->p13)).commit();
    fingers.move(1, f.centreOf(f.form->p15)).commit();
    fingers.up(1).commit();
    QCOMPARE(f.notesOn(), (std::vector<int>{72, 60, 62}));
    QCOMPARE(f.notesOff(), std::vector<int>{72}); // held on
    QVERIFY(atRest(f.form->p13) && atRest(f.form->p15));
}

void TestTouchPlaying::tapOnControls()
{
    FormFixture f;
    Fingers fingers(f.window());
    const auto tap = [&](int id, QPoint p) {
        fingers.down(id, p).commit();
        fingers.up(id).commit();
    };
    tap(0, f.centreOf(f.form->RadioButton3));
    QVERIFY(f.form->RadioButton3->isChecked());
    QCOMPARE(OctaveOffset, 12);
    tap(1, f.centreOf(f.form->Hold));
    QVERIFY(f.form->Hold->isChecked());
    tap(2, f.centreOf(f.form->ButtonAll));
    QCOMPARE(f.notesOff().size(), std::size_t(97));
    // The second entry, "Bright Acoustic Piano": a stop-all, then its program.
    f.recorder->clear();
    TListBox* list = f.form->ListBox1;
    tap(3, list->viewport()->mapTo(f.form.get(), list->visualItemRect(list->item(1)).center()));
    QCOMPARE(f.form->ListBox1->itemIndex(), 1);
    QCOMPARE(f.messages().back(), (std::array<int, 3>{0xC0, 1, 0}));
    // The side bar and the strip play nothing.
    f.recorder->clear();
    tap(4, {4, 150});
    tap(5, {250, 60});
    QCOMPARE(f.sent(), std::size_t(0));
}

QTEST_MAIN(TestTouchPlaying)
#include "tst_touchplaying.moc"
