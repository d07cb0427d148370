#include "exitstatus.h"

#include <atomic>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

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

void keepExitStatus()
{
    g_mainPid = ::getpid();
    systemExit();
}
