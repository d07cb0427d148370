#include "hlink.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
std::function<bool(const QUrl&)> g_opener;

// The program's end of the launcher's socket; -1 where none runs.
int g_launcher = -1;
// The launcher's process id until it has ended and been reaped.
std::atomic<pid_t> g_launcherPid{0};
struct sigaction g_previousChildAction {};

// The program's own toolkit arguments (-platform, -display and the like),
// for the toolkit a child of the launcher starts.
int g_argc = 0;
char** g_argv = nullptr;

// Reaps the launcher once it has ended, whenever that is; any other child
// is left to whoever started it.
void childEnded(int signal, siginfo_t* info, void* context)
{
    const int saved = errno;
    if (const pid_t launcher = g_launcherPid.load(); launcher > 0 && ::waitpid(launcher, nullptr, WNOHANG) == launcher)
        g_launcherPid.store(0);
    errno = saved;
    if (g_previousChildAction.sa_flags & SA_SIGINFO) {
        if (g_previousChildAction.sa_sigaction)
            g_previousChildAction.sa_sigaction(signal, info, context);
    } else if (g_previousChildAction.sa_handler != SIG_DFL && g_previousChildAction.sa_handler != SIG_IGN) {
        g_previousChildAction.sa_handler(signal);
    }
}

// In any process forked from the program later, the guardian among them:
// the launcher's socket is the program's alone, so that the launcher sees
// its end as the program ends.
void closeLauncherInChild()
{
    if (g_launcher >= 0)
        ::close(g_launcher);
    g_launcher = -1;
    g_launcherPid.store(0);
}

// How long the window waits to hear whether the browser started.
constexpr int kLaunchWaitMs = 10000;
// A request is out and its answer not yet in.
bool g_awaiting = false;

// In a child of the launcher, which never started the toolkit: the desktop's
// own opener, as the program would have run it.
[[noreturn]] void openInChild(const QByteArray& address, pid_t launcher)
{
    // Ends with the launcher, as the launcher does with the program.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != launcher)
        ::_exit(1);
    // The program's start-up notice is its own, not the browser's.
    ::unsetenv("DESKTOP_STARTUP_ID");
    ::unsetenv("XDG_ACTIVATION_TOKEN");
    // The toolkit as the program started it: on its display, its platform.
    char name[] = "tonmira";
    std::vector<char*> argv(g_argv, g_argv + g_argc);
    if (argv.empty())
        argv.push_back(name);
    int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    // The program is the session manager's client; this toolkit, here for a
    // moment, is none. The browser still gets the address of the session.
    const char* manager = std::getenv("SESSION_MANAGER");
    const std::string session = manager ? manager : "";
    ::unsetenv("SESSION_MANAGER");
    QGuiApplication app(argc, argv.data());
    if (manager)
        ::setenv("SESSION_MANAGER", session.c_str(), 1);
    const bool opened = QDesktopServices::openUrl(QUrl::fromEncoded(address, QUrl::StrictMode));
    // No exit handler: this is the program's image, not the program.
    ::_exit(opened ? 0 : 1);
}

[[noreturn]] void launch(int fd, pid_t program)
{
    ::prctl(PR_SET_NAME, "tonmira-launch");
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != program)
        ::_exit(0);
    std::string pending;
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            ::_exit(0); // the program is gone
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::_exit(0);
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const QByteArray address(pending.data(), static_cast<qsizetype>(end));
            pending.erase(0, end + 1);
            char answer = '0';
            const pid_t launcher = ::getpid();
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(fd);
                openInChild(address, launcher);
            }
            int status = 0;
            while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                answer = '1';
            [[maybe_unused]] const ssize_t w = ::write(fd, &answer, 1);
        }
    }
}

void dropLauncher()
{
    ::close(g_launcher);
    g_launcher = -1;
}

enum class Answer { Came, NotInTime, Ending };

// Waits up to kLaunchWaitMs for the launcher's answer. The window goes on
// meanwhile (a key let go must end its note at once, not when the browser
// has started): the wait is an event loop of its own, woken by the socket.
// Ending when the application ends meanwhile.
Answer awaitAnswer(char& answer)
{
    if (!QCoreApplication::instance()) {
        pollfd wait{g_launcher, POLLIN, 0};
        int ready;
        while ((ready = ::poll(&wait, 1, kLaunchWaitMs)) < 0 && errno == EINTR) {
        }
        return ready > 0 && ::read(g_launcher, &answer, 1) == 1 ? Answer::Came : Answer::NotInTime;
    }
    Answer result = Answer::Ending;
    QEventLoop loop;
    QSocketNotifier notifier(g_launcher, QSocketNotifier::Read);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        ssize_t n;
        while ((n = ::read(g_launcher, &answer, 1)) < 0 && errno == EINTR) {
        }
        result = n == 1 ? Answer::Came : Answer::NotInTime;
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        result = Answer::NotInTime;
        loop.quit();
    });
    timer.start(kLaunchWaitMs);
    loop.exec();
    return result;
}

// Asks the launcher; false when it said no or its answer did not come. A
// launcher that is gone (killed, say) is not asked: the page is opened by
// the program itself, from now on.
bool openThroughLauncher(const QUrl& url)
{
    // Clicked again while the page asked for opens: that page is the one.
    if (g_awaiting)
        return true;
    const QByteArray line = url.toEncoded() + '\n';
    if (::send(g_launcher, line.constData(), static_cast<std::size_t>(line.size()), MSG_NOSIGNAL) != line.size()) {
        dropLauncher();
        return QDesktopServices::openUrl(url);
    }
    char answer = '0';
    g_awaiting = true;
    const Answer came = awaitAnswer(answer);
    g_awaiting = false;
    if (came != Answer::Came) {
        // An answer that does not come would be taken for the next one's.
        dropLauncher();
        // The program ends: there is no one to tell, and the page may open.
        return came == Answer::Ending;
    }
    return answer == '1';
}
} // namespace

void setUrlOpener(std::function<bool(const QUrl&)> opener)
{
    g_opener = std::move(opener);
}

void startBrowserLauncher(int argc, char** argv)
{
    if (g_launcher >= 0)
        return;
    g_argc = argc;
    g_argv = argv;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    const pid_t program = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        launch(fds[1], program);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return;
    }
    g_launcher = fds[0];
    g_launcherPid.store(child);
    struct sigaction action {};
    action.sa_sigaction = childEnded;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, &g_previousChildAction);
    // Ended before the handler was there: reaped now.
    if (::waitpid(child, nullptr, WNOHANG) == child)
        g_launcherPid.store(0);
    static bool once = [] { return ::pthread_atfork(nullptr, nullptr, closeLauncherInChild) == 0; }();
    (void)once;
}

HRESULT HlinkNavigateString(void*, const wchar_t* target)
{
    if (!target)
        return E_INVALIDARG;
    const QUrl url(QString::fromWCharArray(target), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web pages: a file or another scheme could make the opener run
    // something instead of showing a page.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return E_INVALIDARG;
    bool opened;
    if (g_opener)
        opened = g_opener(url);
    else if (g_launcher >= 0)
        opened = openThroughLauncher(url);
    else
        opened = QDesktopServices::openUrl(url);
    return opened ? S_OK : E_FAIL;
}
