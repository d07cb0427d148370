#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

#ifndef TONMIRA_TRANSLATIONS_DIR
#define TONMIRA_TRANSLATIONS_DIR "/usr/share/tonmira/translations"
#endif

namespace {

std::unique_ptr<QTranslator> g_ours;
std::unique_ptr<QTranslator> g_qts;

// Where our .qm files are: beside the program in the build tree
// (translations/), else where they are installed.
QStringList ourFolders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QLatin1String("/translations");
    else if (const QString self = QDir(QStringLiteral("/proc/self/exe")).canonicalPath(); !self.isEmpty())
        folders << QFileInfo(self).absolutePath() + QLatin1String("/translations");
    folders << QStringLiteral(TONMIRA_TRANSLATIONS_DIR);
    return folders;
}

} // namespace

void loadTranslations()
{
    if (g_ours)
        return;
    // The system locale reads LANGUAGE first, as gettext programs do.
    const QLocale locale = QLocale::system();
    g_ours = std::make_unique<QTranslator>();
    bool found = false;
    for (const QString& folder : ourFolders())
        if ((found = g_ours->load(locale, QStringLiteral("tonmira"), QStringLiteral("_"), folder)))
            break;
    if (!found) {
        g_ours.reset(new QTranslator);
        return;
    }
    g_qts = std::make_unique<QTranslator>();
    if (!g_qts->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        g_qts.reset();
}

void installTranslations()
{
    loadTranslations();
    if (!g_ours->isEmpty())
        QCoreApplication::installTranslator(g_ours.get());
    if (g_qts)
        QCoreApplication::installTranslator(g_qts.get());
}

std::string translate(const char* context, const char* source)
{
    if (g_ours && !g_ours->isEmpty()) {
        const QString text = g_ours->translate(context, source);
        if (!text.isEmpty())
            return text.toStdString();
    }
    return source;
}

std::string translationLanguage()
{
    if (!g_ours || g_ours->isEmpty())
        return {};
    return g_ours->language().toStdString();
}
