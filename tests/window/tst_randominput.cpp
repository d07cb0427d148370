// Random playing on the real window, far past ordinary use: every mouse
// button, computer keys in and out of the table with repeats, the space bar,
// octaves, Hold, Stop All, instruments, focus loss, drags that bend, the
// expression keys. A model synthesizer replays what was sent and tracks
// which notes sound, the bend and the modulation.
#include "formfixture.h"

#include <keytable.h>
#include <keyboard/virtualkeys.h>

#include <bitset>
#include <random>
#include <set>

namespace {

// What a General MIDI synth makes of the messages, with running status.
class ModelSynth {
public:
    // One bit for each note number, not a count: a second note-on for a sounding note changes
    // nothing, and a single note-off silences it.
    std::bitset<128> sounding;
    // 8192 is the centre of the 14-bit range 0 to 16383, so the model starts unbent.
    int bend = 8192;
    int modulation = 0;

    // Checks one recorded word in its running-status context; returns what is
    // wrong with it, or nothing.
    QString apply(const MidiRecorder::Entry& e)
    {
        const std::uint32_t w = e.word;
        std::array<int, 3> m{};
        int size = 0;
        if ((w & 0xFF) < 0x80) {
            // Running status needs an earlier status byte to lean on, and m_status is 0 until the
            // first full word has come.
            if (m_status == 0)
                return QStringLiteral("running-status word %1 with no status").arg(w, 0, 16);
            // Without a status byte the data start at the lowest byte: after 0x90, the word 0x7F3C
            // reads as {0x90, 60, 127}.
            m = {m_status, int(w & 0xFF), int((w >> 8) & 0xFF)};
            // A program change carries one data byte, the other kinds accepted below carry two.
            size = (m_status & 0xF0) == 0xC0 ? 2 : 3;
        } else {
            m_status = int(w & 0xFF);
            m = {m_status, int((w >> 8) & 0xFF), int((w >> 16) & 0xFF)};
            size = (m_status & 0xF0) == 0xC0 ? 2 : 3;
        }
        const int kind = m[0] & 0xF0;
        // Only channel 1 passes, and of the control changes only controller 1, modulation. A new
        // kind of message from the window has to be admitted here and given its effect below.
        if ((m[0] & 0x0F) != 0 || (kind != 0x80 && kind != 0x90 && kind != 0xC0 && kind != 0xE0 && kind != 0xB0)
            || (kind == 0xB0 && m[1] != 1))
            return QStringLiteral("unexpected status %1").arg(m[0], 0, 16);
        // Note-offs at 127, note-ons at the velocity stepped to.
        if (m[1] > 0x7F || m[2] > 0x7F || (kind == 0x80 && m[2] != 127) || (kind == 0x90 && m[2] == 0))
            return QStringLiteral("bad data in word %1").arg(w, 0, 16);
        // The highest key, p37, plays 84 and the upper octave adds 12, which makes 96 the top
        // note.
        if ((kind == 0x80 || kind == 0x90) && m[1] > 96)
            return QStringLiteral("note %1 is out of the keyboard's reach").arg(m[1]);
        // The recorder keeps both the packed word and the message it was expanded to; the two must
        // agree. The third byte counts only when the message has one.
        const MidiMessage& got = e.message;
        if (got.size != size || got.bytes[0] != m[0] || got.bytes[1] != m[1]
            || (size == 3 && got.bytes[2] != m[2]))
            return QStringLiteral("port expanded %1 differently").arg(w, 0, 16);
        // The first data byte holds the low seven bits and the second the high seven: 0 and 64
        // give 64 << 7 = 8192, the centre.
        if (kind == 0xE0)
            bend = m[1] | m[2] << 7;
        else if (kind == 0xB0)
            modulation = m[2];
        else if (kind == 0x90)
            sounding.set(std::size_t(m[1]));
        else if (kind == 0x80)
            sounding.reset(std::size_t(m[1]));
        // An empty string means the word was good. The sounding notes, bend and modulation change
        // only after every check has passed.
        return {};
    }

private:
    int m_status = 0;
};

// step() draws from this table with pick(25), so a key added or removed here means changing that
// number too.
const int kTableKeys[] = {Qt::Key_Q, Qt::Key_W, Qt::Key_E, Qt::Key_R, Qt::Key_T, Qt::Key_Y,
                          Qt::Key_U, Qt::Key_I, Qt::Key_Z, Qt::Key_X, Qt::Key_D, Qt::Key_C,
                          Qt::Key_F, Qt::Key_V, Qt::Key_B, Qt::Key_H, Qt::Key_N, Qt::Key_J,
                          Qt::Key_M, Qt::Key_K, Qt::Key_Comma, Qt::Key_Period,
                          Qt::Key_Semicolon, Qt::Key_Slash, Qt::Key_Apostrophe};
// The space bar stands here twice, which doubles its share of the draws.
const int kOtherKeys[] = {Qt::Key_S, Qt::Key_G, Qt::Key_L, Qt::Key_Shift, Qt::Key_O,
                          Qt::Key_Space, Qt::Key_Space, Qt::Key_Down, Qt::Key_Up,
                          Qt::Key_Equal, Qt::Key_Backspace, Qt::Key_QuoteLeft, Qt::Key_A,
                          Qt::Key_Backslash, Qt::Key_Return};
const Qt::MouseButton kButtons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};

// Drives the window with random events and keeps its own account of the buttons and keys that are
// down. That account, with the model synth, decides which notes may still sound at a checkpoint.
class RandomPlayer {
public:
    // The same seed repeats a run only with the same build tools: the distribution's algorithm and
    // the order in which two pick() calls in one argument list run are left to the implementation.
    RandomPlayer(FormFixture& f, unsigned seed) : m_f(f), m_rng(seed), m_seed(seed) {}

    int events = 0;
    int checkpoints = 0;
    QString failure;

    // Checks the window every 400 events and once more at the end, so 35000 events make 87 + 1 =
    // 88 checkpoints. The first failure ends the run, since what follows it would only be a
    // consequence.
    void run(int count)
    {
        while (events < count && failure.isEmpty()) {
            step();
            ++events;
            consume();
            if (events % 400 == 0)
                checkpoint();
        }
        if (failure.isEmpty())
            checkpoint();
    }

private:
    // Gives 0 to n - 1. n must be at least 1, which is why callers return early when a set they
    // would pick from is empty.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return pick(100) < percent; }

    QPoint anywhere()
    {
        switch (pick(4)) {
        case 0: return QPoint(pick(545), 66 + pick(113));      // over the keys
        case 1: return QPoint(pick(545), pick(65));            // over the strip
        case 2: return QPoint(-50 - pick(100), 300 + pick(50)); // outside the window
        default: return m_f.centreOf(m_f.form->keys()[std::size_t(pick(37))]);
        }
    }

    void fail(const QString& what)
    {
        // The first failure wins, with the trail as it stood then; later calls change nothing.
        if (failure.isEmpty())
            failure = QStringLiteral("seed %1, event %2: %3\nlast events:\n%4")
                          .arg(m_seed).arg(events).arg(what).arg(m_trail.join('\n'));
    }

    void note(const QString& what)
    {
        // Sent words share these 60 lines with the actions, so the trail usually reaches back
        // fewer than 60 events.
        m_trail << QStringLiteral("%1 %2").arg(events).arg(what);
        if (m_trail.size() > 60) m_trail.removeFirst();
    }

    // Notes that "Hold Notes" may rightly keep sounding: the note of a key
    // let go while it was checked, in whichever octave that key was pressed.
    // Nothing else is excused.
    void beforeRelease(TPanel* key)
    {
        if (!key || !m_f.form->Hold->isChecked())
            return;
        // The octave may have changed since the press, so a key whose tag is 60 looks at 48, 60
        // and 72, and only those sounding in the model are excused.
        for (int shift : {-12, 0, 12}) {
            const int n = key->tag() + shift;
            if (n >= 0 && n < 128 && m_model.sounding.test(std::size_t(n)))
                m_heldByHold.set(std::size_t(n));
        }
    }
    void beforeKeyRelease(int qtKey)
    {
        // Panel numbers start at 1 and 0 means the key plays nothing, hence the test and the - 1.
        if (const int panel = panelForKey(virtualKeyFromQtKey(qtKey)))
            beforeRelease(m_f.form->keys()[std::size_t(panel - 1)]);
    }
    TPanel* panelAt(QPoint p) const { return dynamic_cast<TPanel*>(m_f.form->childAt(p)); }

    // One draw from 0 to 99 chooses the action, each limit being the sum of the shares so far: 22%
    // presses, 22% releases, 20% keys down, 20% keys up, and so on. Focus loss is 10% of the last
    // 1%, about 50 times in 50000 events. A draw that cannot apply still counts as an event.
    void step()
    {
        const int action = pick(100);
        TForm1& w = *m_f.form;
        // While a button is down its key receives the mouse's events, so the controls below are
        // then worked with click() instead of the mouse.
        const bool mouseFree = m_buttons.empty();
        if (action < 22) { // mouse press
            std::vector<Qt::MouseButton> up;
            for (Qt::MouseButton b : kButtons)
                if (!m_buttons.count(b)) up.push_back(b);
            if (up.empty()) return;
            const Qt::MouseButton b = up[std::size_t(pick(int(up.size())))];
            TPanel* key = w.keys()[std::size_t(pick(37))];
            // Stays at least one pixel inside the key's edges. Another key may still lie on top at
            // that point, so the name in the trail is the key aimed at, not always the one hit.
            const QPoint p = mouseFree ? key->mapTo(&w, QPoint(1 + pick(key->width() - 2), 1 + pick(key->height() - 2)))
                                       : anywhere();
            if (chance(3)) { // press, release, press, release
                note(QStringLiteral("dclick %1 at %2,%3 %4").arg(int(b)).arg(p.x()).arg(p.y()).arg(key->objectName()));
                QTest::mouseDClick(m_f.window(), b, {}, p);
                // The model must have these note-ons before beforeRelease() looks, or notes that
                // Hold kept would not be excused.
                consume();
                beforeRelease(mouseFree ? panelAt(p) : m_grab); // its releases came while Hold was as it is now
            } else {
                note(QStringLiteral("press %1 at %2,%3 %4").arg(int(b)).arg(p.x()).arg(p.y()).arg(mouseFree ? key->objectName() : QString()));
                QTest::mousePress(m_f.window(), b, {}, p);
                if (mouseFree)
                    m_grab = panelAt(p); // every button's events go there until all are up
                m_buttons.insert(b);
            }
        } else if (action < 44) { // mouse release, anywhere
            if (m_buttons.empty()) return;
            const Qt::MouseButton b = *std::next(m_buttons.begin(), pick(int(m_buttons.size())));
            beforeRelease(m_grab);
            const QPoint p = anywhere();
            note(QStringLiteral("release %1 at %2,%3").arg(int(b)).arg(p.x()).arg(p.y()));
            QTest::mouseRelease(m_f.window(), b, {}, p);
            m_buttons.erase(b);
            if (m_buttons.empty())
                m_grab = nullptr;
        } else if (action < 64) { // key down, or a repeat of a key held
            const int key = chance(75) ? kTableKeys[pick(25)] : kOtherKeys[pick(int(std::size(kOtherKeys)))];
            const bool held = m_keys.count(key) > 0;
            // For a held key this draw and the one in keyDown() below are independent, so repeats
            // come with and without a release before them, and flagged or not.
            if (held && chance(50))
                m_f.keyUp(key, true);
            note(QStringLiteral("keydown %1%2").arg(key, 0, 16).arg(held ? " (held)" : ""));
            m_f.keyDown(key, held && chance(50));
            m_keys.insert(key);
        } else if (action < 84) { // key up
            if (m_keys.empty()) return;
            const int key = *std::next(m_keys.begin(), pick(int(m_keys.size())));
            beforeKeyRelease(key);
            note(QStringLiteral("keyup %1").arg(key, 0, 16));
            m_f.keyUp(key);
            m_keys.erase(key);
        } else if (action < 89) { // octave
            TRadioButton* radios[3] = {w.RadioButton1, w.RadioButton2, w.RadioButton3};
            TRadioButton* r = radios[pick(3)];
            note(QStringLiteral("octave %1").arg(r->tag()));
            if (mouseFree) m_f.click(r); else r->click();
        } else if (action < 94) { // Hold Notes
            note(QStringLiteral("hold toggle"));
            if (mouseFree) m_f.click(w.Hold); else w.Hold->click();
        } else if (action < 96) { // Stop All Notes
            note(QStringLiteral("stop all"));
            if (mouseFree) m_f.click(w.ButtonAll); else w.ButtonAll->click();
        } else if (action < 99) { // an instrument
            // The list is chosen from by a real click, which needs the mouse free.
            if (!mouseFree) return;
            const int index = pick(128);
            note(QStringLiteral("instrument %1").arg(index));
            // The row has to be scrolled into view first, or its rectangle would lie outside the
            // viewport and the click would miss it.
            w.ListBox1->scrollToItem(w.ListBox1->item(index));
            QTest::mouseClick(m_f.window(), Qt::LeftButton, {},
                              w.ListBox1->viewport()->mapTo(&w, w.ListBox1->visualItemRect(w.ListBox1->item(index)).center()));
        } else if (chance(10)) { // another window takes the keyboard
            for (int key : m_keys) // the window lets go of the keys held
                beforeKeyRelease(key);
            if (!m_buttons.empty()) // and of the key the mouse holds
                beforeRelease(m_grab);
            note(QStringLiteral("focus lost"));
            m_other.show();
            m_other.activateWindow();
            if (!QTest::qWaitForWindowActive(&m_other)) return fail(QStringLiteral("focus did not move"));
            // Only the keys are forgotten. The mouse buttons are still down for Qt Test and get
            // their releases later.
            m_keys.clear();
            w.activateWindow();
            if (!QTest::qWaitForWindowActive(&w)) return fail(QStringLiteral("focus did not come back"));
        }
    }

    // Feeds what was sent since the last call to the model, in order. Each word enters the trail
    // before its verdict is acted on, so a failure's trail ends with the word at fault.
    void consume()
    {
        for (const MidiRecorder::Entry& e : m_f.recorder->entries) {
            const QString wrong = m_model.apply(e);
            note(QStringLiteral("   sent %1").arg(e.word, 0, 16));
            if (!wrong.isEmpty()) return fail(wrong);
        }
        m_f.recorder->clear();
        // A note that has stopped loses its excuse; should it sound again, only another release
        // under Hold excuses it.
        m_heldByHold &= m_model.sounding;
    }

    // Lets go of everything, then compares the window and the model with a keyboard at rest. Hold
    // is unchecked only after the releases, so they happen under whatever state the random play
    // left.
    void checkpoint()
    {
        ++checkpoints;
        TForm1& w = *m_f.form;
        while (!m_buttons.empty()) {
            beforeRelease(m_grab);
            QTest::mouseRelease(m_f.window(), *m_buttons.begin(), {}, anywhere());
            m_buttons.erase(m_buttons.begin());
        }
        m_grab = nullptr;
        while (!m_keys.empty()) {
            beforeKeyRelease(*m_keys.begin());
            m_f.keyUp(*m_keys.begin());
            m_keys.erase(m_keys.begin());
        }
        if (w.Hold->isChecked()) w.Hold->click();
        consume();
        if (!failure.isEmpty()) return;
        if (!w.keysDown().empty()) return fail(QStringLiteral("the window thinks keys are down"));
        for (TPanel* key : w.keys())
            if (!atRest(key)) return fail(key->objectName() + QStringLiteral(" is drawn pressed"));
        // With 60 and 64 sounding and only 60 held by Hold, 64 is left over and is reported. The
        // lowest such note is the one named.
        const std::bitset<128> stuck = m_model.sounding & ~m_heldByHold;
        if (stuck.any()) {
            for (int n = 0; n < 128; ++n)
                if (stuck.test(std::size_t(n))) return fail(QStringLiteral("note %1 sounds on").arg(n));
        }
        if (m_model.bend != 8192)
            return fail(QStringLiteral("bent to %1 with every key up").arg(m_model.bend));
        // After Stop All the excuses no longer count: held notes must be silent too. Modulation is
        // checked only here, as it may rightly stay up when the keys are let go.
        m_f.click(w.ButtonAll);
        consume();
        if (m_model.sounding.any()) return fail(QStringLiteral("a note sounds after Stop All Notes"));
        if (m_model.modulation != 0) return fail(QStringLiteral("modulation %1 after Stop All Notes").arg(m_model.modulation));
    }

    FormFixture& m_f;
    std::mt19937 m_rng;
    unsigned m_seed;
    ModelSynth m_model;
    std::bitset<128> m_heldByHold;
    std::set<Qt::MouseButton> m_buttons;
    TPanel* m_grab = nullptr; // the key the mouse's buttons went down on
    std::set<int> m_keys;
    // Has no parent, so it is a window of its own and can take the focus from the form.
    QWidget m_other;
    QStringList m_trail;
};

} // namespace

class TestRandomInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void play_data();
    void play();
};

void TestRandomInput::initTestCase()
{
    // Releases outside the window are meant; Qt Test warns of each one.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            // Other messages go on to the handler that was there before. The match is on Qt Test's
            // wording; if that changes, the warnings merely show again.
            if (!message.contains(QLatin1String("occurs outside target window")))
                previous(type, context, message);
        });
}

void TestRandomInput::play_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("events");
    // The u matters: a row's value must have exactly its column's type, here unsigned.
    QTest::newRow("seed 1") << 1u << 50000;
    QTest::newRow("seed 2") << 2u << 35000;
    QTest::newRow("seed 20261215") << 20261215u << 35000;
}

void TestRandomInput::play()
{
    QFETCH(unsigned, seed);
    QFETCH(int, events);
    FormFixture f;
    // Declared after the fixture it refers to, so it is destroyed first.
    RandomPlayer player(f, seed);
    QElapsedTimer timer;
    timer.start();
    player.run(events);
    qInfo("seed %u: %d events, %d checkpoints, %lld ms", seed, player.events, player.checkpoints,
          timer.elapsed());
    if (!player.failure.isEmpty()) {
        // Logged line by line through "%s", so a percent sign in the trail is not taken for a
        // format.
        for (const QString& line : player.failure.split('\n'))
            qWarning("%s", qPrintable(line));
    }
    // The first line alone, seed, event and what went wrong, makes the verdict; the trail is
    // already in the log.
    QVERIFY2(player.failure.isEmpty(), qPrintable(player.failure.section('\n', 0, 0)));
    QVERIFY(f.boxes.empty());
}

// Supplies a main() with the QApplication that widgets need. The .moc is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestRandomInput)
#include "tst_randominput.moc"
