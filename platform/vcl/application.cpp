#include "application.h"
#include "endsignals.h"
#include "form.h"

#include <QFontDatabase>
#include <QSocketNotifier>
#include <QThread>

#ifdef TONMIRA_HAVE_WAYLAND
#include <wayland-client.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

TApplication* g_application = nullptr;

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
        names += std::getenv(name);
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
        std::fprintf(stderr, "Tonmira could not start: %s\n", qPrintable(said));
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

// What turns the notes off when the process ends from another thread (the
// X connection broken); set by the program.
std::atomic<void (*)()> g_abruptEnd{nullptr};
pid_t g_mainPid = 0;
using ExitFunction = void (*)(int);
std::atomic<ExitFunction> g_systemExit{nullptr};

ExitFunction systemExit()
{
    ExitFunction f = g_systemExit.load();
    if (!f) {
        f = reinterpret_cast<ExitFunction>(::dlsym(RTLD_NEXT, "_exit"));
        g_systemExit.store(f);
    }
    return f;
}

} // namespace

// The toolkit ends the process with _exit, running no exit handler, when its
// Wayland connection breaks; the notes left sounding are then the guardian's
// to turn off (midiOutStartGuardian), nothing is done here but what is safe
// anywhere, a signal handler included. Qt 6.4 ends so with status 1, later
// releases with -1 (255): the program ends with 1 on either, as it does when
// its X server goes. Any other process (the guardian, a child forked to start
// a browser) just ends.
extern "C" void _exit(int status) noexcept
{
    if (status == -1 && g_mainPid != 0 && ::getpid() == g_mainPid)
        status = 1;
    if (ExitFunction f = g_systemExit.load())
        f(status);
    ::syscall(SYS_exit_group, status);
    for (;;) {
    }
}

void TApplication::setAbruptEnd(void (*silence)())
{
    g_abruptEnd.store(silence);
}

TDesktopCheck::TDesktopCheck()
{
    g_mainPid = ::getpid();
    systemExit();
    catchEndSignals();
    // A platform chosen on purpose (offscreen in tests) needs no display.
    if (!isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
        noDesktop("no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    g_startMessages = new std::vector<StartMessage>;
    g_previousHandler = qInstallMessageHandler(holdStartMessage);
#ifdef TONMIRA_HAVE_WAYLAND
    wl_log_set_handler_client(holdWaylandMessage);
#endif
}

TApplication::TApplication(int& argc, char** argv) : m_app(argc, argv)
{
    // The toolkit found its display: give back what it said meanwhile.
    qInstallMessageHandler(g_previousHandler);
    for (const StartMessage& m : *g_startMessages)
        qt_message_output(m.type, QMessageLogContext(m.file, m.line, m.function, m.category), m.text);
    delete g_startMessages;
    g_startMessages = nullptr;

    g_application = this;
    endSignalsToolkitStarted();
    // The font database is filled at its first use, a pass over every font
    // installed; a thread of its own fills it while the window is built.
    m_fontsReady = std::thread([] { QFontDatabase::families(); });
    watchEndSignals();
    // The toolkit exits the process itself when its X connection breaks; the
    // window's destroy handler still runs then.
    std::atexit(displayLost);
}

TApplication::~TApplication()
{
    if (m_fontsReady.joinable())
        m_fontsReady.join();
    m_mainForm.reset();
    g_application = nullptr;
    releaseEndSignals();
}

void TApplication::watchEndSignals()
{
    if (endSignalFd() < 0)
        return;
    // A signal that came while the toolkit started: the window is not shown.
    if (takeEndSignals())
        m_ending = true;
    auto* notifier = new QSocketNotifier(endSignalFd(), QSocketNotifier::Read, &m_app);
    QObject::connect(notifier, &QSocketNotifier::activated, &m_app, [this] {
        takeEndSignals();
        endRequested();
    });
}

void TApplication::endRequested()
{
    // Leaves every loop, a modal box's too; Run then destroys the window.
    endSignalsEndingInOrder();
    m_ending = true;
    QCoreApplication::exit(0);
}

void TApplication::displayLost()
{
    // On the window's own thread its destroy handler runs; an exit from any
    // other thread must not touch the window, and only silences the notes.
    if (g_application && g_application->m_mainForm
        && QThread::currentThread() == g_application->m_app.thread())
        g_application->m_mainForm->destroying();
    else if (void (*silence)() = g_abruptEnd.load())
        silence();
}

void TApplication::Initialize()
{
    enableDetectableAutoRepeat();
}

void TApplication::setTitle(const std::string& title)
{
    const QString name = QString::fromStdString(title);
    QApplication::setApplicationName(name);
    QGuiApplication::setDesktopFileName(name.toLower());
}

int TApplication::Run()
{
    if (!m_mainForm)
        return 0;
    int rc = 0;
    // A signal during the start (an error box before the window opens) ends
    // the program without showing the window.
    if (!m_ending) {
        m_mainForm->show();
        rc = QApplication::exec();
    }
    endSignalsEndingInOrder();
    m_mainForm.reset();
    return m_ending ? 0 : rc;
}
