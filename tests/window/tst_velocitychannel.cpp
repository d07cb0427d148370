// The velocity and the channel the command line chooses: the words each
// choice sends, and a press's velocity from where it lands on the key.
#include "formfixture.h"

#include <keyboard/keycodes.h>

namespace {

// Plays as the command line asked, for one test.
class Options {
public:
    Options(int velocity, bool byPosition, int channel)
    {
        NoteVelocity = BYTE(velocity);
        VelocityByPosition = byPosition;
        MidiChannel = BYTE(channel - 1);
    }
    ~Options()
    {
        NoteVelocity = 127;
        VelocityByPosition = false;
        MidiChannel = 0;
    }
};

QPointingDevice* touchscreen()
{
    static QPointingDevice* const device = QTest::createTouchDevice();
    return device;
}

} // namespace

class TestVelocityChannel : public QObject {
    Q_OBJECT
private slots:
    void wordsSent_data();
    void wordsSent();
    void velocityByPosition_data();
    void velocityByPosition();
};

void TestVelocityChannel::wordsSent_data()
{
    QTest::addColumn<int>("velocity");
    QTest::addColumn<bool>("byPosition");
    QTest::addColumn<int>("channel");
    // A click in the middle of p13 (note 60), its release, the computer key Q
    // (note 48), "Stop All Notes", then the second instrument.
    QTest::addColumn<std::uint32_t>("clickOn");
    QTest::addColumn<std::uint32_t>("clickOff");
    QTest::addColumn<std::uint32_t>("keyOn");
    QTest::addColumn<std::uint32_t>("stopAllFirst");
    QTest::addColumn<std::uint32_t>("program");
    QTest::newRow("none: as ever") << 127 << false << 1 << 0x7F3C90u << 0x7F3C80u << 0x7F3090u << 0x7F00u << 0x01C0u;
    QTest::newRow("--velocity 64") << 64 << false << 1 << 0x403C90u << 0x7F3C80u << 0x403090u << 0x7F00u << 0x01C0u;
    QTest::newRow("--velocity 1") << 1 << false << 1 << 0x013C90u << 0x7F3C80u << 0x013090u << 0x7F00u << 0x01C0u;
    QTest::newRow("--channel 10") << 127 << false << 10 << 0x7F3C99u << 0x7F3C89u << 0x7F3099u << 0x7F00u << 0x01C9u;
    QTest::newRow("--channel 16") << 127 << false << 16 << 0x7F3C9Fu << 0x7F3C8Fu << 0x7F309Fu << 0x7F00u << 0x01CFu;
    QTest::newRow("--velocity 90 --channel 2") << 90 << false << 2 << 0x5A3C91u << 0x7F3C81u << 0x5A3091u << 0x7F00u << 0x01C1u;
    // The middle of a white key, 56 of 113 pixels down, is velocity 64; the
    // computer key keeps the chosen 80.
    QTest::newRow("--velocity 80 --velocity-by-position") << 80 << true << 1 << 0x403C90u << 0x7F3C80u << 0x503090u << 0x7F00u << 0x01C0u;
}

void TestVelocityChannel::wordsSent()
{
    QFETCH(int, velocity);
    QFETCH(bool, byPosition);
    QFETCH(int, channel);
    QFETCH(std::uint32_t, clickOn);
    QFETCH(std::uint32_t, clickOff);
    QFETCH(std::uint32_t, keyOn);
    QFETCH(std::uint32_t, stopAllFirst);
    QFETCH(std::uint32_t, program);
    Options options(velocity, byPosition, channel);
    FormFixture f;
    f.press(f.form->p13);
    f.release(f.form->p13);
    f.keyDown(Qt::Key_Q);
    f.keyUp(Qt::Key_Q);
    const std::uint32_t keyOff = 0x7F3000u | (0x80 | (channel - 1)); // note-offs at 127
    QCOMPARE(f.recorder->words(), (std::vector<std::uint32_t>{clickOn, clickOff, keyOn, keyOff}));

    // Stop-all goes on from the key's note-off in running status, on the
    // same channel: its word for note 0 is the data alone.
    f.recorder->clear();
    f.click(f.form->ButtonAll);
    QCOMPARE(f.sent(), std::size_t(97));
    QCOMPARE(f.recorder->words().front(), stopAllFirst);
    for (const auto& m : f.messages())
        QCOMPARE(m[0], 0x80 | (channel - 1));

    f.recorder->clear();
    f.form->ListBox1->setItemIndex(1);
    f.form->ListBox1Click(f.form->ListBox1);
    QCOMPARE(f.recorder->words().back(), program);
    for (const auto& m : f.messages())
        QCOMPARE(m[0] & 0x0F, channel - 1);
}

void TestVelocityChannel::velocityByPosition_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("y"); // pixels down the key; -1 the lowest row
    QTest::addColumn<bool>("touch");
    QTest::addColumn<int>("velocity");
    for (bool touch : {false, true}) {
        const char* how = touch ? "touch" : "click";
        // A white key is 113 pixels long, a black key 65.
        QTest::addRow("%s, white key, top", how) << 13 << 0 << touch << 1;
        QTest::addRow("%s, white key, middle", how) << 13 << 56 << touch << 64;
        QTest::addRow("%s, white key, bottom", how) << 13 << -1 << touch << 127;
        QTest::addRow("%s, black key, top", how) << 14 << 0 << touch << 1;
        QTest::addRow("%s, black key, middle", how) << 14 << 32 << touch << 64;
        QTest::addRow("%s, black key, bottom", how) << 14 << -1 << touch << 127;
    }
    // Below a black key its white neighbour is struck, near its own lower end.
    QTest::newRow("click, white key below a black one") << 15 << 100 << false << 114;
}

void TestVelocityChannel::velocityByPosition()
{
    QFETCH(int, number);
    QFETCH(int, y);
    QFETCH(bool, touch);
    QFETCH(int, velocity);
    Options options(100, true, 1);
    FormFixture f;
    TPanel* key = f.form->keys()[number - 1];
    const int row = y < 0 ? key->height() - 1 : y;
    // A white key's left edge lies under no black key.
    const QPoint at = key->mapTo(f.form.get(), QPoint(key->color() == clBlack ? key->width() / 2 : 4, row));
    if (touch) {
        QTest::touchEvent(f.window(), touchscreen()).press(0, at, f.window());
        QTest::touchEvent(f.window(), touchscreen()).release(0, at, f.window());
    } else {
        QTest::mousePress(f.window(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(f.window(), Qt::LeftButton, {}, at);
    }
    QCOMPARE(f.messages(), (std::vector<std::array<int, 3>>{{0x90, 47 + number, velocity}, {0x80, 47 + number, 127}}));
    // A screen reader's press lands nowhere: the chosen velocity.
    f.recorder->clear();
    key->onMouseDown(key, mbLeft, 0, 0, 0);
    key->onMouseUp(key, mbLeft, 0, 0, 0);
    QCOMPARE(f.messages().front(), (std::array<int, 3>{0x90, 47 + number, 100}));
}

QTEST_MAIN(TestVelocityChannel)
#include "tst_velocitychannel.moc"
