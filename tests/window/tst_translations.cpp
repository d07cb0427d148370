// Every language the program speaks: each of its texts translated (none left
// unfinished, the same placeholders as the English), every caption of the
// window whole in its control at the scale the test runs at (1x, and 2x in
// the row with QT_SCALE_FACTOR=2), the boxes' titles and the standard
// buttons in the language, the help no wider than a terminal.
#include "formfixture.h"

#include <language/language.h>

#include <QDomDocument>
#include <QFile>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QStyleOptionButton>

namespace {

const QStringList kLanguages = {"de", "fr", "es", "it", "pt_BR", "ru", "cs", "zh_CN", "ja"};

QString tsPath(const QString& language)
{
    return QStringLiteral(TONMIRA_SOURCE_DIR "/translations/tonmira_%1.ts").arg(language);
}

QStringList placeholders(const QString& text)
{
    QStringList found;
    for (const QRegularExpressionMatch& m : QRegularExpression("%\\d").globalMatch(text))
        found << m.captured();
    found.sort();
    return found;
}

// Columns a line takes on a terminal: East Asian wide characters take two.
int columns(const QString& line)
{
    int n = 0;
    for (const QChar c : line)
        n += (c.unicode() >= 0x1100 && (c.unicode() <= 0x115f || (c.unicode() >= 0x2e80 && c.unicode() <= 0xa4cf)
                                       || (c.unicode() >= 0xac00 && c.unicode() <= 0xd7a3)
                                       || (c.unicode() >= 0xf900 && c.unicode() <= 0xfaff)
                                       || (c.unicode() >= 0xfe30 && c.unicode() <= 0xfe4f)
                                       || (c.unicode() >= 0xff00 && c.unicode() <= 0xff60)))
                 ? 2
                 : 1;
    return n;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { useLanguage(""); }
    void filesUpToDate();
    void everyTextTranslated_data();
    void everyTextTranslated();
    void captionsFit_data();
    void captionsFit();
};

// The texts of a .ts file, each as its context and source.
QStringList textsOf(const QString& path)
{
    QFile file(path);
    QDomDocument ts;
    if (!file.open(QIODevice::ReadOnly) || !ts.setContent(&file))
        return {"(unreadable: " + path + ")"};
    QStringList texts;
    const QDomNodeList contexts = ts.elementsByTagName("context");
    for (int c = 0; c < contexts.size(); ++c) {
        const QString name = contexts.at(c).firstChildElement("name").text();
        for (QDomElement m = contexts.at(c).firstChildElement("message"); !m.isNull(); m = m.nextSiblingElement("message"))
            texts << name + ": " + m.firstChildElement("source").text();
    }
    texts.sort();
    return texts;
}

// Every text of the program is in every language's file, and no file holds
// a text the program no longer has: a text changed in the code is
// untranslated until its files are brought up to date (scripts/translations.sh)
// and translated.
void TestTranslations::filesUpToDate()
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("tonmira_xx.ts");
    QProcess lupdate;
    lupdate.setWorkingDirectory(TONMIRA_SOURCE_DIR);
    lupdate.start(TONMIRA_LUPDATE, {"-silent", "-no-obsolete", "-locations", "none", "MidiMain", "main",
                                    "platform/vcl", "platform/midi", "-ts", fresh});
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);
    const QStringList code = textsOf(fresh);
    QVERIFY(code.size() > 30);
    for (const QString& language : kLanguages) {
        const QStringList file = textsOf(tsPath(language));
        for (const QString& text : code)
            QVERIFY2(file.contains(text), qPrintable(language + ": not in the file: " + text.left(80)));
        for (const QString& text : file)
            QVERIFY2(code.contains(text), qPrintable(language + ": no longer in the program: " + text.left(80)));
    }
}

void TestTranslations::everyTextTranslated_data()
{
    QTest::addColumn<QString>("language");
    for (const QString& language : kLanguages)
        QTest::newRow(qPrintable(language)) << language;
}

void TestTranslations::everyTextTranslated()
{
    QFETCH(QString, language);
    QFile file(tsPath(language));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QDomDocument ts;
    QVERIFY(ts.setContent(&file));
    QCOMPARE(ts.documentElement().attribute("language"), language);
    const QDomNodeList messages = ts.elementsByTagName("message");
    QVERIFY(messages.size() > 30);
    for (int i = 0; i < messages.size(); ++i) {
        const QDomElement message = messages.at(i).toElement();
        const QString source = message.firstChildElement("source").text();
        const QDomElement translation = message.firstChildElement("translation");
        const QString what = language + ": " + source.left(60);
        QVERIFY2(translation.attribute("type") != "unfinished" && translation.attribute("type") != "vanished"
                     && translation.attribute("type") != "obsolete",
                 qPrintable("unfinished: " + what));
        QVERIFY2(!translation.text().isEmpty(), qPrintable("empty: " + what));
        QVERIFY2(placeholders(translation.text()) == placeholders(source), qPrintable("placeholders: " + what));
        // A caption with a mnemonic keeps one.
        if (source.contains(QRegularExpression("&[^&]")))
            QVERIFY2(translation.text().contains(QRegularExpression("&[^& ]")), qPrintable("mnemonic: " + what));
        // The help fits a terminal of 80 columns.
        if (source.startsWith("Usage: tonmira"))
            for (const QString& line : translation.text().split('\n'))
                QVERIFY2(columns(line) <= 79, qPrintable(language + " --help: " + line));
    }
}

void TestTranslations::captionsFit_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QString();
    for (const QString& language : kLanguages)
        QTest::newRow(qPrintable(language)) << language;
}

void TestTranslations::captionsFit()
{
    QFETCH(QString, language);
    QVERIFY(useLanguage(language.toStdString(), TONMIRA_QM_DIR));
    FormFixture f;
    TForm1& w = *f.form;
    if (!language.isEmpty())
        QVERIFY2(w.Hold->text() != "Hold Notes", "the translation is not in use");

    // The check box's text in the room its style leaves beside the box.
    QStyleOptionButton check;
    check.initFrom(w.Hold);
    check.text = w.Hold->text();
    const QRect checkText = w.Hold->style()->subElementRect(QStyle::SE_CheckBoxContents, &check, w.Hold);
    const int holdWidth = w.Hold->fontMetrics().horizontalAdvance(w.Hold->text());
    QVERIFY2(holdWidth <= checkText.width(),
             qPrintable(QString("\"%1\": %2 px in %3").arg(w.Hold->text()).arg(holdWidth).arg(checkText.width())));

    QStyleOptionButton push;
    push.initFrom(w.ButtonAll);
    push.text = w.ButtonAll->text();
    const QRect pushText = w.ButtonAll->style()->subElementRect(QStyle::SE_PushButtonContents, &push, w.ButtonAll);
    const int stopWidth = w.ButtonAll->fontMetrics().horizontalAdvance(w.ButtonAll->text());
    QVERIFY2(stopWidth <= pushText.width(),
             qPrintable(QString("\"%1\": %2 px in %3").arg(w.ButtonAll->text()).arg(stopWidth).arg(pushText.width())));
    QVERIFY(w.ButtonAll->fontMetrics().height() <= pushText.height() + 2);

    // The group's caption is drawn from 8 pixels in, with room to the
    // group's right edge.
    const int octaveWidth = w.RadioGroup1->fontMetrics().horizontalAdvance(w.RadioGroup1->title());
    QVERIFY2(8 + octaveWidth + 2 <= w.RadioGroup1->width() - 2,
             qPrintable(QString("\"%1\": %2 px").arg(w.RadioGroup1->title()).arg(octaveWidth)));

    // Every glyph of the captions is in the fonts the window draws with.
    for (QWidget* control : std::initializer_list<QWidget*>{w.Hold, w.ButtonAll, w.RadioGroup1}) {
        const QString text = control == w.RadioGroup1 ? w.RadioGroup1->title()
                                                      : static_cast<QAbstractButton*>(control)->text();
        for (const QChar c : text)
            QVERIFY2(c.isSpace() || QFontMetrics(control->font()).inFontUcs4(c.unicode())
                         || QFontMetrics(QFont("Noto Sans CJK JP")).inFontUcs4(c.unicode()),
                     qPrintable(QString("no glyph for %1 in %2").arg(c).arg(text)));
    }

    // A box says its kind, and Qt's own standard button, in the language.
    w.ReportMidiError(MMSYSERR_ERROR);
    QCOMPARE(f.boxes.size(), std::size_t(1));
    QCOMPARE(f.boxes[0].title, QString::fromStdString(translate("Messages", "Error")));
    if (language == "de")
        QCOMPARE(f.boxes[0].title, QString("Fehler"));
    if (language == "de")
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QString("OK"));
    if (language == "ru")
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Отмена"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
