#include "startupcheck.h"

#include <text/printable.h>

#include <QString>
#include <QtGlobal>

#ifdef TONMIRA_HAVE_WAYLAND
#include <wayland-client.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// What the toolkit says while it looks for its display, held back until it
// is known whether it found one.
struct StartMessage {
    QtMsgType type;
    const char* file; // the toolkit's own static strings
    int line;
    const char* function;
    const char* category;
    QString text;
};
// The toolkit's threads, libwayland's and the synth's opening thread may all
// speak at once: the list is taken under the lock.
std::mutex g_startMutex;
std::vector<StartMessage>* g_startMessages = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void noDesktop(const std::string& why)
{
    std::fprintf(stderr, "Tonmira needs a graphical desktop (X11 or Wayland): %s.\n", why.c_str());
    std::fflush(stderr);
    std::exit(1);
}

std::string displayNames()
{
    std::string names;
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        if (!isSet(name))
            continue;
        if (!names.empty())
            names += " or ";
        names += '"';
        names += printableName(std::getenv(name));
        names += '"';
    }
    return names;
}

// Whether what the toolkit said while it started shows that the display
// itself could not be reached (rather than, say, a platform plugin missing).
bool displayWasTheCause(const QString& fatal)
{
    static const char* const signs[] = {
        "could not connect to display",   // X11
        "Failed to create wl_display",    // Wayland
        "XDG_RUNTIME_DIR is invalid",     // libwayland: no socket to look for
    };
    const auto said = [&](const QString& text) {
        for (const char* sign : signs)
            if (text.contains(QLatin1String(sign), Qt::CaseInsensitive))
                return true;
        return false;
    };
    if (said(fatal))
        return true;
    for (const StartMessage& m : *g_startMessages)
        if (said(m.text))
            return true;
    return false;
}

void holdStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    std::unique_lock lock(g_startMutex);
    if (!g_startMessages) {
        // Come in as the check ended: said as it would have been.
        lock.unlock();
        if (g_previousHandler)
            g_previousHandler(type, context, text);
        else
            qt_message_output(type, context, text);
        return;
    }
    if (type == QtFatalMsg) {
        if (displayWasTheCause(text))
            noDesktop("the display " + displayNames() + " cannot be reached");
        // Something else stopped the toolkit: say what it said, in one line.
        QString said;
        for (const StartMessage& m : *g_startMessages)
            said += m.text + QLatin1Char(' ');
        said += text;
        said = said.simplified();
        std::fprintf(stderr, "Tonmira could not start: %s\n", printableName(said.toStdString()).c_str());
        std::fflush(stderr);
        std::exit(1);
    }
    g_startMessages->push_back(
        {type, context.file, context.line, context.function, context.category, text});
}

#ifdef TONMIRA_HAVE_WAYLAND
// libwayland writes its complaints straight to stderr; while the toolkit
// starts they are held with its own, and said only if it starts.
void holdWaylandMessage(const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    QString message = QString::fromLocal8Bit(text).trimmed();
    std::lock_guard lock(g_startMutex);
    if (g_startMessages)
        g_startMessages->push_back({QtWarningMsg, nullptr, 0, nullptr, "wayland", message});
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
#endif

} // namespace

void beginStartupCheck()
{
    // A platform chosen on purpose (offscreen in tests) needs no display.
    if (!isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
        noDesktop("no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    {
        std::lock_guard lock(g_startMutex);
        g_startMessages = new std::vector<StartMessage>;
    }
    g_previousHandler = qInstallMessageHandler(holdStartMessage);
#ifdef TONMIRA_HAVE_WAYLAND
    wl_log_set_handler_client(holdWaylandMessage);
#endif
}

void endStartupCheck()
{
    // The toolkit found its display: give back what it said meanwhile.
    qInstallMessageHandler(g_previousHandler);
    std::vector<StartMessage>* held = nullptr;
    {
        std::lock_guard lock(g_startMutex);
        held = std::exchange(g_startMessages, nullptr);
    }
    for (const StartMessage& m : *held)
        qt_message_output(m.type, QMessageLogContext(m.file, m.line, m.function, m.category), m.text);
    delete held;
}
