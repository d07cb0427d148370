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
#include <string>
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
    g_startMessages = new std::vector<StartMessage>;
    g_previousHandler = qInstallMessageHandler(holdStartMessage);
#ifdef TONMIRA_HAVE_WAYLAND
    wl_log_set_handler_client(holdWaylandMessage);
#endif
}

void endStartupCheck()
{
    // The toolkit found its display: give back what it said meanwhile.
    qInstallMessageHandler(g_previousHandler);
    for (const StartMessage& m : *g_startMessages)
        qt_message_output(m.type, QMessageLogContext(m.file, m.line, m.function, m.category), m.text);
    delete g_startMessages;
    g_startMessages = nullptr;
}
