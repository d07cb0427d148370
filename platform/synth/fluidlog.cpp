/*
 * Keeps the first and latest FluidSynth errors in process-wide strings under one mutex until
 * takeFluidError joins and clears them. Separately, a scope object points the stderr descriptor at
 * /dev/null and puts it back when destroyed.
 */
#include "fluidlog.h"

#include <fluidsynth.h>

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace {
std::mutex g_logMutex;
std::string g_firstFluidError, g_lastFluidError;
thread_local bool t_audioThread = false;

void collectFluidLog(int level, const char* message, void*)
{
    // Lower levels are graver, so panics pass as well as errors.
    if (level <= FLUID_ERR && message && !t_audioThread) {
        // The first error says what went wrong, the last what gave up; the
        // ones between add little.
        std::lock_guard lock(g_logMutex);
        if (g_firstFluidError.empty())
            g_firstFluidError = message;
        else
            g_lastFluidError = message;
    }
}
} // namespace

void quietFluidLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, level <= FLUID_ERR ? collectFluidLog : nullptr, nullptr);
    });
}

void markAudioThread()
{
    t_audioThread = true;
}

std::string takeFluidError()
{
    std::lock_guard lock(g_logMutex);
    std::string first = std::exchange(g_firstFluidError, {});
    std::string last = std::exchange(g_lastFluidError, {});
    // A single error leaves last empty; "A" then "B" gives "A. B".
    if (last.empty() || last == first)
        return first;
    if (!first.empty() && first.back() != '.')
        first += '.';
    return first + " " + last;
}

QuietStderr::QuietStderr()
{
    std::fflush(stderr);
    // Close-on-exec: a program another thread starts meanwhile must not
    // keep the terminal's stderr open.
    m_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a saved copy the destructor could not restore stderr, so it is then left alone.
    if (m_saved >= 0 && null >= 0)
        dup2(null, STDERR_FILENO);
    if (null >= 0)
        ::close(null);
}

QuietStderr::~QuietStderr()
{
    // Anything still buffered must go to /dev/null before the descriptor is switched back.
    std::fflush(stderr);
    if (m_saved >= 0) {
        dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
}
