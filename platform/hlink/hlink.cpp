#include "hlink.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QString>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::function<bool(const QUrl&)> g_opener;

// The program's end of the launcher's socket; -1 where none runs.
int g_launcher = -1;

// How long the window waits to hear whether the browser started.
constexpr int kLaunchWaitMs = 10000;

// In a child of the launcher, which never started the toolkit: the desktop's
// own opener, as the program would have run it.
[[noreturn]] void openInChild(const QByteArray& address)
{
    // The program's start-up notice is its own, not the browser's.
    ::unsetenv("DESKTOP_STARTUP_ID");
    ::unsetenv("XDG_ACTIVATION_TOKEN");
    int argc = 1;
    char name[] = "tonmira";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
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
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(fd);
                openInChild(address);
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

// Asks the launcher; false when it could not be asked or said no.
bool openThroughLauncher(const QUrl& url)
{
    const QByteArray line = url.toEncoded() + '\n';
    if (::send(g_launcher, line.constData(), static_cast<std::size_t>(line.size()), MSG_NOSIGNAL) != line.size())
        return false;
    pollfd wait{g_launcher, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&wait, 1, kLaunchWaitMs)) < 0 && errno == EINTR) {
    }
    char answer = '0';
    if (ready <= 0 || ::read(g_launcher, &answer, 1) != 1) {
        // An answer that does not come would be taken for the next one's.
        ::close(g_launcher);
        g_launcher = -1;
        return false;
    }
    return answer == '1';
}
} // namespace

void setUrlOpener(std::function<bool(const QUrl&)> opener)
{
    g_opener = std::move(opener);
}

void startBrowserLauncher()
{
    if (g_launcher >= 0)
        return;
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
