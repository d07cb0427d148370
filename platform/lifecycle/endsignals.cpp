#include "endsignals.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// How long the window's thread has to take a request before the process
// ends without it: the event loop answers in milliseconds when it runs.
constexpr auto kGrace = std::chrono::milliseconds(600);

// Written by the signal handler: one byte per signal for the event loop, one
// for the watcher. A signal handler may do nothing but write a byte.
int g_loopPipe[2] = {-1, -1};
int g_watchPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_seen[NSIG] = {};

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_toolkitStarted = false; // guarded by g_mutex
bool g_inOrder = false;        // guarded by g_mutex

void onEndSignal(int signal)
{
    const int saved = errno;
    if (g_seen[signal]) {
        // Asked again: the signal's own default, at once (it is held until
        // this handler returns).
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
        raise(signal);
        errno = saved;
        return;
    }
    g_seen[signal] = 1;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t n = ::write(g_loopPipe[1], &byte, 1);
    n = ::write(g_watchPipe[1], &byte, 1);
    errno = saved;
}

// Waits for the first signal, then gives the window's thread the grace to
// take it once the toolkit runs; ends the process when it does not.
void watch()
{
    unsigned char byte;
    while (::read(g_watchPipe[0], &byte, 1) != 1) {
        if (errno != EINTR)
            return;
    }
    std::unique_lock lock(g_mutex);
    // While the toolkit starts the request waits for it: that start ends in
    // order (the window is not shown).
    g_changed.wait(lock, [] { return g_toolkitStarted || g_inOrder; });
    if (g_changed.wait_for(lock, kGrace, [] { return g_inOrder; }))
        return;
    // The window's thread is held in a wait. _exit runs no exit handler:
    // they would wait for the same thing.
    ::_exit(0);
}

} // namespace

void catchEndSignals()
{
    if (g_loopPipe[0] >= 0)
        return;
    if (::pipe2(g_loopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    if (::pipe2(g_watchPipe, O_CLOEXEC) != 0) {
        ::close(g_loopPipe[0]);
        ::close(g_loopPipe[1]);
        g_loopPipe[0] = g_loopPipe[1] = -1;
        return;
    }
    std::thread(watch).detach();
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kEndSignals)
        sigaction(signal, &action, nullptr);
}

int endSignalFd()
{
    return g_loopPipe[0];
}

bool takeEndSignals()
{
    bool any = false;
    unsigned char byte;
    while (g_loopPipe[0] >= 0 && ::read(g_loopPipe[0], &byte, 1) == 1)
        any = true;
    return any;
}

void endSignalsToolkitStarted()
{
    std::lock_guard lock(g_mutex);
    g_toolkitStarted = true;
    g_changed.notify_all();
}

void endSignalsEndingInOrder()
{
    std::lock_guard lock(g_mutex);
    g_inOrder = true;
    g_changed.notify_all();
}

void releaseEndSignals()
{
    for (int signal : kEndSignals)
        std::signal(signal, SIG_DFL);
}
