// Opening a web address in the user's browser.
#pragma once

#include <cstdint>
#include <functional>

class QUrl;

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

/// Asks the desktop to open `target`, an absolute web address, in the
/// browser. `initiator` is not used. Nothing is run through a shell: the
/// address goes to the desktop's URL opener as one argument.
HRESULT HlinkNavigateString(void* initiator, const wchar_t* target);

/// Tests put their own opener in place of the desktop's; an empty function
/// brings it back.
void setUrlOpener(std::function<bool(const QUrl&)> opener);

/// Forks the process that starts the browser from now on, so that the browser
/// gets the limits the program was started with, not those the program sets
/// for itself later (the built-in synthesizer's real-time set-up lowers
/// RLIMIT_RTTIME, which no unprivileged process can raise again). Call at
/// launch, while the program runs no other thread and holds nothing another
/// process must not keep open, with the toolkit's arguments of the program
/// (argv[0] first), which the launcher's toolkit is started with. Without it,
/// or once the launcher is gone, the browser is started from the program
/// itself. The launcher is reaped when it ends; a process forked from the
/// program later holds no end of its socket.
void startBrowserLauncher(int argc, char** argv);
