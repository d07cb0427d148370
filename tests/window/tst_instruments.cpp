// Choosing an instrument, and the logo link.
#include "formfixture.h"

#include <hlink/hlink.h>

#include <QUrl>

namespace {
// The centre of list entry `index` in the window, scrolled into view.
QPoint entryCentre(FormFixture& f, int index)
{
    TListBox* list = f.form->ListBox1;
    // Scrolling has to come first: visualItemRect() gives the entry's place in the viewport as it
    // is scrolled now, so an entry far down, such as index 127, would otherwise yield a point
    // outside the visible list. mapTo() then turns that point into form coordinates, which the
    // mouse calls on f.window() expect.
    list->scrollToItem(list->item(index));
    return list->viewport()->mapTo(f.form.get(), list->visualItemRect(list->item(index)).center());
}

// Clicks list entry `index`, scrolling it into view first.
void clickEntry(FormFixture& f, int index, bool dbl = false)
{
    const QPoint p = entryCentre(f, index);
    // QTest's mouseDClick() delivers a full click and then the double-click press and its release,
    // so the list sees the button go down and up twice.
    if (dbl)
        QTest::mouseDClick(f.window(), Qt::LeftButton, {}, p);
    else
        QTest::mouseClick(f.window(), Qt::LeftButton, {}, p);
}

// Each instrument choice: the 97 note-offs, then the program change.
std::vector<std::uint32_t> choiceWords(int program, bool continued = false)
{
    // `continued` is for a run that follows another note-off: its first word then has no status
    // byte. After a program change it must stay false, as the status has changed in between.
    std::vector<std::uint32_t> words = stopAllWords(continued);
    // The status sits in the low byte and the program above it: program 40 gives 0xC0 | (0x28 <<
    // 8) = 0x28C0. With the 97 note-offs, one choice is 98 words.
    words.push_back(0xC0u | (std::uint32_t(program) << 8));
    return words;
}
} // namespace

// Each test that needs a window builds its own FormFixture, so it starts with entry 0 selected and
// nothing recorded. Most checks compare recorder->words(), the words as sent, where a repeated
// status byte is left out; that makes them sensitive to the order of messages as well as to their
// content.
class TestInstruments : public QObject {
    Q_OBJECT
private slots:
    void choosing_data();
    void choosing();
    void choosingTheSelectedEntryAgain();
    void doubleClickChoosesTwice();
    void otherButtonsChooseNothing_data();
    void otherButtonsChooseNothing();
    void pressAndReleaseInsideOrOutside_data();
    void pressAndReleaseInsideOrOutside();
    void arrowKeysChooseAtEachStep();
    void heldNotesStopWhileHoldStaysChecked();
    void selectingFromCodeSendsNothing();
    void refusedProgramChangeShowsTheBoxEachTime();
    void logoOpensTheMakersPage();
    void logoDoubleClickOpensOnce();
    void logoThatOpensNothingSaysSo();
    void synthGoneIsSaidOnce();
    void onlyWebAddressesAreOpened_data();
    void onlyWebAddressesAreOpened();
};

void TestInstruments::choosing_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("1   Acoustic Grand Piano") << 0;
    QTest::newRow("20  Church Organ") << 19;
    QTest::newRow("43  Cello") << 42;
    // The last entry lies furthest down the list, and its program, 127, is the highest that a MIDI
    // data byte can hold.
    QTest::newRow("128 Gunshot") << 127;
}

void TestInstruments::choosing()
{
    QFETCH(int, index);
    FormFixture f;
    clickEntry(f, index);
    QCOMPARE(f.form->ListBox1->itemIndex(), index);
    QCOMPARE(f.recorder->words(), choiceWords(index));
    QVERIFY(f.boxes.empty());
}

void TestInstruments::choosingTheSelectedEntryAgain()
{
    // Entry 0 is selected from the start, so neither click changes the selection. Both must still
    // send, which shows that a choice hangs on the click and not on a change of index.
    FormFixture f;
    clickEntry(f, 0);
    clickEntry(f, 0);
    std::vector<std::uint32_t> expected = choiceWords(0);
    // The second run starts with a whole note-off again, 0x7F0080 and not 0x7F00, because the
    // program change before it ended the run of note-offs.
    const std::vector<std::uint32_t> again = choiceWords(0);
    expected.insert(expected.end(), again.begin(), again.end());
    QCOMPARE(f.recorder->words(), expected);
}

void TestInstruments::doubleClickChoosesTwice()
{
    FormFixture f;
    clickEntry(f, 2, true);
    std::vector<std::uint32_t> expected = choiceWords(2);
    const std::vector<std::uint32_t> again = choiceWords(2);
    expected.insert(expected.end(), again.begin(), again.end());
    QCOMPARE(f.recorder->words(), expected);
}

void TestInstruments::otherButtonsChooseNothing_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("dbl");
    QTest::newRow("right click") << Qt::RightButton << false;
    QTest::newRow("middle click") << Qt::MiddleButton << false;
    QTest::newRow("right double click") << Qt::RightButton << true;
}

void TestInstruments::otherButtonsChooseNothing()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, dbl);
    FormFixture f;
    // Entry 3 is not the selected one, so a wrong selection would show as an index other than 0.
    const QPoint p = entryCentre(f, 3);
    if (dbl)
        QTest::mouseDClick(f.window(), button, {}, p);
    else
        QTest::mouseClick(f.window(), button, {}, p);
    QCOMPARE(f.form->ListBox1->itemIndex(), 0);
    QCOMPARE(f.sent(), std::size_t(0));
    // A right press held while the pointer moves over other entries.
    QTest::mousePress(f.window(), button, {}, p);
    // A drag with the left button does move the selection, as the press-and-release test shows;
    // with these buttons it must leave both the index and the device alone.
    QTest::mouseMove(f.window(), entryCentre(f, 1));
    QTest::mouseRelease(f.window(), button, {}, entryCentre(f, 1));
    QCOMPARE(f.form->ListBox1->itemIndex(), 0);
    QCOMPARE(f.sent(), std::size_t(0));
}

void TestInstruments::pressAndReleaseInsideOrOutside_data()
{
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("movedTo");  // entry the pointer drags to, -1 none
    QTest::addColumn<bool>("releasedInside");
    QTest::addColumn<int>("program"); // program chosen, -1 none
    // The press alone has already moved the selection to entry 3, so letting go outside the list
    // still completes the choice.
    QTest::newRow("new entry, release outside") << 3 << -1 << false << 3;
    // Nothing has changed here between press and release, so a release outside drops the click. A
    // release on the selected entry, by contrast, chooses it again.
    QTest::newRow("selected entry, release outside") << 0 << -1 << false << -1;
    // Only the entry under the pointer at the end counts: passing from 1 to 2 must send program 2
    // once and nothing for program 1.
    QTest::newRow("drag to another entry") << 1 << 2 << true << 2;
    QTest::newRow("drag, then out of the list") << 1 << 2 << false << 2;
}

void TestInstruments::pressAndReleaseInsideOrOutside()
{
    QFETCH(int, pressed);
    QFETCH(int, movedTo);
    QFETCH(bool, releasedInside);
    QFETCH(int, program);
    FormFixture f;
    QTest::mousePress(f.window(), Qt::LeftButton, {}, entryCentre(f, pressed));
    QPoint at = entryCentre(f, pressed);
    if (movedTo >= 0) {
        at = entryCentre(f, movedTo);
        QTest::mouseMove(f.window(), at);
    }
    if (!releasedInside) {
        // Key panel p13 serves as a place outside the list. The button went down on the list, so
        // the release there must not play p13 either; a note would show up as extra words below.
        at = f.centreOf(f.form->p13);
        QTest::mouseMove(f.window(), at);
    }
    f.releaseAt(at);
    if (program < 0) {
        QCOMPARE(f.sent(), std::size_t(0));
    } else {
        QCOMPARE(f.form->ListBox1->itemIndex(), program);
        QCOMPARE(f.recorder->words(), choiceWords(program)); // one click, at the release
    }
}

void TestInstruments::arrowKeysChooseAtEachStep()
{
    FormFixture f;
    for (int step = 1; step <= 3; ++step) {
        f.keyDown(Qt::Key_Down);
        f.keyUp(Qt::Key_Down);
    }
    f.keyDown(Qt::Key_Up);
    f.keyUp(Qt::Key_Up);
    std::vector<std::uint32_t> expected;
    // The list starts at entry 0, so three steps down and one up pass through 1, 2, 3 and 2. Each
    // step sends a full choice, 4 times 98 words in all, and the key releases add nothing.
    for (int program : {1, 2, 3, 2}) {
        const std::vector<std::uint32_t> w = choiceWords(program);
        expected.insert(expected.end(), w.begin(), w.end());
    }
    QCOMPARE(f.recorder->words(), expected);
}

void TestInstruments::heldNotesStopWhileHoldStaysChecked()
{
    FormFixture f;
    // With Hold checked, releasing p13 sends no note-off. The count of exactly 97 below therefore
    // comes from the choice alone; a note-off from the release would make it 98.
    f.form->Hold->setChecked(true);
    f.press(f.form->p13);
    f.release(f.form->p13);
    clickEntry(f, 40);
    QVERIFY(f.form->Hold->isChecked());
    const std::vector<int> off = f.notesOff();
    QCOMPARE(off.size(), std::size_t(97));
    QCOMPARE(f.recorder->words().back(), 0x28C0u);
}

void TestInstruments::selectingFromCodeSendsNothing()
{
    FormFixture f;
    // setItemIndex() changes the selection without a click or a key, and only those may send.
    // Otherwise code that sets the index would stop sounding notes.
    f.form->ListBox1->setItemIndex(5);
    QCOMPARE(f.sent(), std::size_t(0));
}

void TestInstruments::refusedProgramChangeShowsTheBoxEachTime()
{
    FormFixture f;
    f.recorder->failSends(-1);
    clickEntry(f, 3);
    clickEntry(f, 4);
    // A choice consists of 98 messages, yet a refused one shows a single box. The second choice
    // shows its own, so the error is not silenced after the first time.
    QCOMPARE(f.boxes.size(), std::size_t(2));
    QCOMPARE(f.boxes[0].title, QStringLiteral("Error"));
    QVERIFY(f.boxes[0].text.contains(QStringLiteral("did not accept")));
    // Once the device takes messages again the next note goes out whole.
    f.recorder->failSends(0);
    f.press(f.form->p13);
    // Read from the low byte up, the word is 0x90, note 0x3C (60) and velocity 0x7F (127). The
    // status byte must be there, and nothing from the refused choices may have been recorded.
    QCOMPARE(f.recorder->words(), std::vector<std::uint32_t>{0x7F3C90});
}

void TestInstruments::logoOpensTheMakersPage()
{
    FormFixture f;
    std::vector<QUrl> opened;
    setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    f.click(f.form->Image1);
    // The opener holds references to locals of this test, so it is taken out before the checks: a
    // failing QCOMPARE returns at once and would leave it installed with those references
    // dangling.
    setUrlOpener({});
    QCOMPARE(opened.size(), std::size_t(1));
    QCOMPARE(opened[0].toString(), QStringLiteral(TONMIRA_HOME_PAGE));
    QCOMPARE(f.sent(), std::size_t(0));
    QVERIFY(f.boxes.empty());
}

void TestInstruments::logoDoubleClickOpensOnce()
{
    FormFixture f;
    int opened = 0;
    setUrlOpener([&](const QUrl&) {
        ++opened;
        return true;
    });
    // The logo gets two presses here, as the list does, but the second must not open the page
    // again.
    QTest::mouseDClick(f.window(), Qt::LeftButton, {}, f.centreOf(f.form->Image1));
    setUrlOpener({});
    QCOMPARE(opened, 1);
}

void TestInstruments::logoThatOpensNothingSaysSo()
{
    FormFixture f;
    setUrlOpener([](const QUrl&) { return false; }); // no browser took it
    f.click(f.form->Image1);
    setUrlOpener({});
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0].title, QStringLiteral("Error"));
    // The box has to contain the address, so that the user can still reach the page by hand.
    QVERIFY(f.boxes[0].text.contains(QStringLiteral(TONMIRA_HOME_PAGE)));
    QCOMPARE(f.sent(), std::size_t(0));
}

void TestInstruments::synthGoneIsSaidOnce()
{
    // The port says once that its synth went away, on whichever message
    // finds it gone, a note too; then notes fail quietly as before.
    FormFixture f;
    // Only one send fails, and the press of p13 uses it up. The release then gets through, which
    // is why its note-off, 0x7F3C80, is the first word recorded.
    f.recorder->failSends(1, MIDIERR_DEVICELOST);
    f.press(f.form->p13);
    f.release(f.form->p13);
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QVERIFY(f.boxes[0].text.contains(QStringLiteral("gone away")));
    // Both messages of p14 are refused with a different error. A note that fails this way shows no
    // box, unlike a refused program change, so the count stays at one.
    f.recorder->failSends(-1, MIDIERR_SENDFAILED);
    f.press(f.form->p14);
    f.release(f.form->p14);
    QCOMPARE(f.boxes.size(), std::size_t(1));
    // Back again: the next note goes out whole.
    f.recorder->failSends(0);
    f.press(f.form->p13);
    QCOMPARE(f.recorder->words(), (std::vector<std::uint32_t>{0x7F3C80, 0x7F3C90}));
}

void TestInstruments::onlyWebAddressesAreOpened_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    // The reserved .example names cannot be real sites, and the opener below only records what it
    // gets, so no browser starts.
    QTest::newRow("https") << "https://velquor.example/" << true;
    QTest::newRow("http with path and query") << "http://velquor.example/a?b=c&d=e" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("relative") << "velquor.example" << false;
    // Shell characters do not make an address invalid: this one has a web scheme and a host, so it
    // is opened, and the last check makes sure that it arrives unchanged.
    QTest::newRow("shell text") << "https://x.example/;$(touch%20/tmp/pwned)&&id" << true;
    QTest::newRow("blank inside") << "https://x.example/a b" << false;
    // The scheme alone is not enough; an address without a host is turned down too.
    QTest::newRow("no host") << "https:///path" << false;
}

void TestInstruments::onlyWebAddressesAreOpened()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    std::vector<QUrl> opened;
    setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    const std::wstring wide = address.toStdWString();
    // `wide` is a named variable because c_str() points into it and must stay valid for the whole
    // call.
    const HRESULT result = HlinkNavigateString(nullptr, wide.c_str());
    setUrlOpener({});
    QCOMPARE(result == S_OK, opens);
    // The result code and the opener must agree: a refused address may not reach the opener at
    // all.
    QCOMPARE(opened.size(), std::size_t(opens ? 1 : 0));
    if (opens) // handed on as one address, never through a shell
        QCOMPARE(opened[0].toString(QUrl::FullyEncoded), QUrl(address).toString(QUrl::FullyEncoded));
}

QTEST_MAIN(TestInstruments)
#include "tst_instruments.moc"
