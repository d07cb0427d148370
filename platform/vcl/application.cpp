#include "application.h"
#include "form.h"

#include <keyboard/autorepeat.h>
#include <lifecycle/endsignals.h>
#include <lifecycle/exitstatus.h>
#include <lifecycle/fontwarmup.h>
#include <lifecycle/startupcheck.h>

#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <cstdlib>

namespace {

TApplication* g_application = nullptr;

// What turns the notes off when the process ends from another thread (the
// X connection broken); set by the program.
std::atomic<void (*)()> g_abruptEnd{nullptr};

} // namespace

void TApplication::setAbruptEnd(void (*silence)())
{
    g_abruptEnd.store(silence);
}

TDesktopCheck::TDesktopCheck()
{
    keepExitStatus();
    catchEndSignals();
    beginStartupCheck();
}

TApplication::TApplication(int& argc, char** argv) : m_app(argc, argv)
{
    endStartupCheck();
    g_application = this;
    endSignalsToolkitStarted();
    m_fontsReady = warmUpFonts();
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
