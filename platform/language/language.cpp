/*
 * Keeps two translators for the whole program, one for its own texts and one for the toolkit's,
 * and looks the program's texts up in the first. loadTranslations fills them from the system
 * locale without needing an application object; installTranslations hands them to Qt once that
 * object exists. useLanguage replaces both at once with a named language. A null or empty g_ours
 * means English, and the toolkit's translator is loaded only after ours was found.
 */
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
    // Before the application object exists, the kernel's link to the running program gives the
    // folder instead: /opt/x/tonmira leads to /opt/x/translations.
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
        // The empty translator marks the search as done: g_ours is no longer null, so a later call
        // returns at the top instead of searching again.
        g_ours.reset(new QTranslator);
        return;
    }
    g_qts = std::make_unique<QTranslator>();
    if (!g_qts->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        g_qts.reset();
}

bool useLanguage(const std::string& language, const std::string& folder)
{
    if (g_ours && QCoreApplication::instance())
        QCoreApplication::removeTranslator(g_ours.get());
    if (g_qts && QCoreApplication::instance())
        QCoreApplication::removeTranslator(g_qts.get());
    g_ours = std::make_unique<QTranslator>();
    g_qts.reset();
    if (language.empty())
        return true;
    const QString name = QString::fromStdString(language);
    bool found = false;
    const QStringList folders = folder.empty() ? ourFolders() : QStringList{QString::fromStdString(folder)};
    // Qt also tries shorter names, cut at the underscore: "pt_BR" looks for tonmira_pt_BR, then
    // tonmira_pt, in one folder before the next is tried.
    for (const QString& place : folders)
        if ((found = g_ours->load(QStringLiteral("tonmira_") + name, place)))
            break;
    // The earlier translators are gone by now, so a failed choice leaves the program's texts in
    // English, not in the previous language.
    if (!found)
        return false;
    g_qts = std::make_unique<QTranslator>();
    if (!g_qts->load(QStringLiteral("qtbase_") + name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        g_qts.reset();
    if (QCoreApplication::instance()) {
        QCoreApplication::installTranslator(g_ours.get());
        if (g_qts)
            QCoreApplication::installTranslator(g_qts.get());
    }
    return true;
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
        // An untranslated message comes back empty; the source text then stands in for it.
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
