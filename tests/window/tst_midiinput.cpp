// MIDI in at the window: what comes in lights its key (and a mark at the end
// for a note beyond the keys) and goes on to the output on the window's
// channel; what clears the keys' notes clears the input's too.
#include "formfixture.h"

#include <algorithm>

namespace {

// Plays as the command line asked, for one test.
struct InputOptions {
    InputOptions(int channel, bool thru = true, bool keep = false)
    {
        MidiChannel = BYTE(channel - 1);
        MidiInThru = thru;
        MidiInKeepChannel = keep;
        MidiInDevice = MIDI_IN_NONE; // the machine's controllers stay out of it
    }
    ~InputOptions()
    {
        MidiChannel = 0;
        MidiInThru = true;
        MidiInKeepChannel = false;
        MidiInDevice = MIDI_IN_CONTROLLERS;
    }
};

std::uint32_t word(int status, int a, int b = 0)
{
    return std::uint32_t(status) | std::uint32_t(a) << 8 | std::uint32_t(b) << 16;
}

bool lit(const TPanel* panel)
{
    return panel->mark() == kIncomingColor;
}

// The colour on screen at `at` of `panel`.
QColor shown(TPanel* panel, QPoint at)
{
    return panel->grab().toImage().pixelColor(at);
}

bool has(const std::vector<std::uint32_t>& words, std::uint32_t w)
{
    return std::find(words.begin(), words.end(), w) != words.end();
}

} // namespace

class TestMidiInput : public QObject {
    Q_OBJECT
private slots:
    void thru_data();
    void thru();
    void lightsBesideAPress();
    void beyondTheKeys();
    void clearing_data();
    void clearing();
    void heldByHoldNotes();
    void programChangeChoosesTheInstrument();
};

void TestMidiInput::thru_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("thru");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<std::uint32_t>("in");
    QTest::addColumn<std::uint32_t>("out"); // 0: nothing
    QTest::addColumn<int>("litKey");        // the panel lit after it, -1 none
    QTest::newRow("note-on moved to channel 3") << 3 << true << false << word(0x90, 60, 100) << word(0x92, 60, 100) << 12;
    QTest::newRow("note-on of channel 10 moved to 1") << 1 << true << false << word(0x99, 48, 5) << word(0x90, 48, 5) << 0;
    QTest::newRow("kept on its channel") << 3 << true << true << word(0x95, 60, 100) << word(0x95, 60, 100) << 12;
    QTest::newRow("--no-thru: only the light") << 1 << false << false << word(0x90, 60, 100) << 0u << 12;
    QTest::newRow("pitch bend") << 2 << true << false << word(0xE0, 0, 80) << word(0xE1, 0, 80) << -1;
    QTest::newRow("modulation") << 2 << true << false << word(0xB3, 1, 64) << word(0xB1, 1, 64) << -1;
    QTest::newRow("sustain") << 2 << true << false << word(0xB0, 64, 127) << word(0xB1, 64, 127) << -1;
    QTest::newRow("key pressure") << 2 << true << false << word(0xA0, 60, 30) << word(0xA1, 60, 30) << -1;
    QTest::newRow("channel pressure") << 2 << true << false << word(0xD0, 30) << word(0xD1, 30) << -1;
    QTest::newRow("a system message is not passed on") << 2 << true << false << word(0xF8, 0) << 0u << -1;
}

void TestMidiInput::thru()
{
    QFETCH(int, channel);
    QFETCH(bool, thru);
    QFETCH(bool, keep);
    QFETCH(std::uint32_t, in);
    QFETCH(std::uint32_t, out);
    QFETCH(int, litKey);
    InputOptions options(channel, thru, keep);
    FormFixture f;
    f.recorder->clear();
    f.form->midiInData(in);
    QCOMPARE(f.recorder->words(), out ? std::vector<std::uint32_t>{out} : std::vector<std::uint32_t>{});
    for (int i = 0; i < kKeyCount; ++i)
        QVERIFY2(lit(f.form->keys()[std::size_t(i)]) == (i == litKey), qPrintable(QString::number(i)));
}

void TestMidiInput::lightsBesideAPress()
{
    InputOptions options(1);
    FormFixture f;
    TPanel* p13 = f.form->p13;
    const QPoint band(p13->width() / 2, p13->height() - 6);
    const QColor resting = shown(p13, band);
    f.form->midiInData(word(0x90, 60, 100));
    QVERIFY(lit(p13));
    QCOMPARE(shown(p13, band), QColor(0xFF, 0x80, 0x00));
    QCOMPARE(p13->bevelOuter(), bvRaised); // lit, not pressed
    // A press of the same key: both are seen at once.
    f.press(p13);
    QCOMPARE(p13->bevelOuter(), bvLowered);
    QCOMPARE(shown(p13, band), QColor(0xFF, 0x80, 0x00));
    QCOMPARE(shown(p13, QPoint(0, 0)), QColor(128, 128, 128)); // the lowered bevel's shadow
    // A note-on of velocity 0 is its note-off; the press stays.
    f.form->midiInData(word(0x90, 60, 0));
    QVERIFY(!lit(p13));
    QCOMPARE(shown(p13, band), resting);
    QCOMPARE(p13->bevelOuter(), bvLowered);
    f.release(p13);
    // The same note held from two channels goes out with the last of them.
    f.form->midiInData(word(0x90, 62, 100));
    f.form->midiInData(word(0x93, 62, 100));
    f.form->midiInData(word(0x80, 62, 0));
    QVERIFY(lit(f.form->p15));
    f.form->midiInData(word(0x83, 62, 0));
    QVERIFY(!lit(f.form->p15));
}

void TestMidiInput::beyondTheKeys()
{
    InputOptions options(1);
    FormFixture f;
    TPanel* left = f.form->Panel38;
    TPanel* right = f.form->Panel39;
    f.form->midiInData(word(0x90, 47, 100)); // below p1 (48)
    QVERIFY(lit(left));
    QVERIFY(!lit(right));
    QCOMPARE(shown(left, QPoint(left->width() / 2, left->height() - 6)), QColor(0xFF, 0x80, 0x00));
    f.form->midiInData(word(0x90, 85, 100)); // above p37 (84)
    QVERIFY(lit(right));
    f.form->midiInData(word(0x90, 84, 100));
    QVERIFY(lit(f.form->p37));
    f.form->midiInData(word(0x80, 47, 0));
    QVERIFY(!lit(left));
    QVERIFY(lit(right));
    f.form->midiInData(word(0x80, 85, 0));
    QVERIFY(!lit(right));
    QVERIFY(lit(f.form->p37));
}

void TestMidiInput::clearing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop All Notes") << "stop all";
    QTest::newRow("an instrument chosen") << "instrument";
    QTest::newRow("an octave up") << "octave";
    QTest::newRow("All Notes Off from the controller") << "cc123";
    QTest::newRow("All Sound Off from the controller") << "cc120";
    QTest::newRow("the window's end") << "end";
}

// A controller's notes held, its pedal down: whatever clears, the keys go
// out and nothing of the input's is left sounding at the synth.
void TestMidiInput::clearing()
{
    QFETCH(QString, how);
    InputOptions options(2, true, true); // on their own channels: Stop All's note-offs are on channel 2 alone
    FormFixture f;
    f.form->midiInData(word(0x94, 60, 100));
    f.form->midiInData(word(0x94, 110, 100)); // beyond what Stop All reaches
    f.form->midiInData(word(0xB4, 64, 127));
    f.recorder->clear();
    if (how == "stop all") {
        f.form->ButtonAll->click();
    } else if (how == "instrument") {
        f.form->ListBox1->setItemIndex(3);
        f.form->ListBox1Click(f.form->ListBox1);
    } else if (how == "octave") {
        f.press(f.form->RadioButton3);
        f.release(f.form->RadioButton3);
        QVERIFY(f.form->RadioButton3->isChecked());
    } else if (how == "cc123" || how == "cc120") {
        f.form->midiInData(word(0xB4, how == "cc123" ? 123 : 120, 0));
    } else {
        f.form->close();
        f.form.reset();
    }
    const std::vector<std::uint32_t> words = f.recorder->words();
    if (how.startsWith("cc")) {
        QCOMPARE(words, std::vector<std::uint32_t>{word(0xB4, how == "cc123" ? 123 : 120, 0)});
    } else {
        QVERIFY(has(words, word(0x84, 60, 0)));
        QVERIFY(has(words, word(0x84, 110, 0)));
        QVERIFY(has(words, word(0xB4, 64, 0)));
    }
    if (f.form) {
        QVERIFY(!f.form->incoming().anyLit());
        for (TPanel* key : f.form->keys())
            QVERIFY(!lit(key));
        QVERIFY(!lit(f.form->Panel39));
    }
}

// Hold Notes holds what comes in as it holds the keys: the note-off waits
// for "Stop All Notes".
void TestMidiInput::heldByHoldNotes()
{
    InputOptions options(1);
    FormFixture f;
    f.form->Hold->setChecked(true);
    f.form->midiInData(word(0x90, 64, 90));
    f.recorder->clear();
    f.form->midiInData(word(0x80, 64, 0));
    QVERIFY(f.recorder->words().empty());
    QVERIFY(!lit(f.form->p17)); // the key is up, as a key let go is
    f.form->ButtonAll->click();
    const std::vector<std::uint32_t> words = f.recorder->words();
    QVERIFY(has(words, word(0x80, 64, 0)));
    f.recorder->clear();
    f.form->ButtonAll->click();
    QCOMPARE(f.recorder->words(), stopAllWords(true)); // nothing of the input's left
}

void TestMidiInput::programChangeChoosesTheInstrument()
{
    InputOptions options(3);
    FormFixture f;
    f.recorder->clear();
    f.form->midiInData(word(0xC7, 24));
    QCOMPARE(f.form->ListBox1->itemIndex(), 24);
    const std::vector<std::uint32_t> words = f.recorder->words();
    QVERIFY(!words.empty());
    QCOMPARE(words.back(), word(0xC2, 24)); // once, on the window's channel, after Stop All
    QCOMPARE(std::count_if(words.begin(), words.end(), [](std::uint32_t w) { return (w & 0xF0) == 0xC0; }), 1);
}

QTEST_MAIN(TestMidiInput)
#include "tst_midiinput.moc"
