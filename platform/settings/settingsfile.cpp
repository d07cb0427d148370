/*
 * Keeps settings as text in a map that is filled from an INI file once, in the constructor, and
 * answers every lookup from that map. setValue() changes the map first and then writes the one key
 * to the file. A file that was there but could not be understood turns writing off, so it is never
 * overwritten; reset() removes the file and turns writing on again.
 */
#include "settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <utility>

namespace {
// The group every key lives in: QSettings' own [General] would also do,
// but a name of ours tells a file of ours from another.
const char kGroup[] = "tonmira";
} // namespace

std::string SettingsFile::standardPath()
{
    // QStandardPaths follows XDG_CONFIG_HOME (when absolute) and falls back
    // on ~/.config.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (base + QLatin1String("/tonmira/tonmira.conf")).toStdString();
}

// A missing or empty file leaves writing on, so the first setValue() creates or fills it. An
// unreadable file, or one without our group, turns writing off.
SettingsFile::SettingsFile(std::string path) : m_path(std::move(path))
{
    const QString file = QString::fromStdString(m_path);
    const QFileInfo info(file);
    if (!info.exists())
        return;
    QFile probe(file);
    if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
        m_writable = false;
        say("the settings file " + m_path + " cannot be read (" + probe.errorString().toStdString()
            + "): the defaults hold, and the file is left as it is");
        return;
    }
    const bool empty = probe.size() == 0;
    probe.close();
    if (empty)
        return; // as good as none: nothing in it to keep
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || !settings.childGroups().contains(QLatin1String(kGroup))) {
        m_writable = false;
        say("the settings file " + m_path + " is not one Tonmira can read: the defaults hold, and the file"
            " is left as it is (remove it, or start with --reset-settings, to keep settings again)");
        return;
    }
    settings.beginGroup(QLatin1String(kGroup));
    // childKeys() lists only keys directly in the group, so a key must not contain a slash if it
    // is to be read back.
    for (const QString& key : settings.childKeys())
        m_values[key.toStdString()] = settings.value(key).toString().toStdString();
    m_read = true;
}

std::optional<std::string> SettingsFile::value(const std::string& key) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

// Accepts only digits after an optional minus; a number outside the range gives the fallback and
// is not clamped.
int SettingsFile::number(const std::string& key, int low, int high, int fallback) const
{
    const std::optional<std::string> text = value(key);
    // Nine characters hold at most 999999999, which fits an int, so the sum below cannot overflow.
    if (!text || text->empty() || text->size() > 9)
        return fallback;
    int n = 0;
    std::size_t i = (*text)[0] == '-' ? 1 : 0;
    // A lone minus has no digits.
    if (i == text->size())
        return fallback;
    for (; i < text->size(); ++i) {
        const char c = (*text)[i];
        if (c < '0' || c > '9')
            return fallback;
        n = n * 10 + (c - '0');
    }
    if ((*text)[0] == '-')
        n = -n;
    return n >= low && n <= high ? n : fallback;
}

bool SettingsFile::flag(const std::string& key, bool fallback) const
{
    // A missing key compares unequal to both words and so ends at the fallback, as does other
    // spelling such as "True".
    const std::optional<std::string> text = value(key);
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return fallback;
}

bool SettingsFile::setValue(const std::string& key, const std::string& value)
{
    // Stored before any check, so the choice holds for this run even when false is returned.
    m_values[key] = value;
    if (!m_writable)
        return false;
    const QString file = QString::fromStdString(m_path);
    // QSettings writes a new file and renames it over the old one, which a
    // read-only file in a writable folder would not stop: such a file is
    // left as it is too.
    const QFileInfo info(file);
    bool written = (!info.exists() || info.isWritable()) && QDir().mkpath(info.absolutePath());
    if (written) {
        // A fresh QSettings on the same file merges this key with those already there. sync()
        // writes at once, so that status() tells the outcome.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QLatin1String(kGroup) + QLatin1Char('/') + QString::fromStdString(key),
                          QString::fromStdString(value));
        settings.sync();
        written = settings.status() == QSettings::NoError;
    }
    // The exchange runs only after a failed write, so the message comes at the first failure and
    // not again.
    if (!written && !std::exchange(m_saidUnwritable, true))
        say("the settings file " + m_path + " cannot be written: choices hold until Tonmira ends");
    return written;
}

bool SettingsFile::reset()
{
    m_values.clear();
    // Lifts the ban set by an unreadable file, since that file is now to go.
    m_writable = true;
    m_read = false;
    const QString file = QString::fromStdString(m_path);
    if (!QFileInfo::exists(file) || QFile::remove(file))
        return true;
    // The old file is still there, so later choices stay in memory only.
    m_writable = false;
    say("the settings file " + m_path + " cannot be removed: the defaults hold until Tonmira ends");
    return false;
}

void SettingsFile::say(const std::string& line)
{
    std::fprintf(stderr, "tonmira: %s\n", line.c_str());
}
