// The end signals: SIGTERM, SIGINT and SIGHUP end the program as its close
// box does, through the window's own event loop, which then turns the notes
// off in order. When the window's thread is held in a wait (an output that
// waits for an audio server that does not answer, a SoundFont being read) and
// cannot take the request soon, the process ends without it: the built-in
// synthesizer's sound goes with the process, and the guardian turns off what
// sounds on an external synthesizer. A second signal of the same kind ends
// the process at once, as the signal's own default does.
#pragma once

/// Catches the end signals from now on, before the toolkit starts: a signal
/// that comes while it starts is kept for the event loop and never kills the
/// process. Starts the thread that ends the process when the window's thread
/// does not take a request. Call while no other thread of the program runs
/// that could take the signals first (the guardian is forked already).
void catchEndSignals();

/// The pipe's read end the event loop watches (readable after a signal); -1
/// when the signals could not be caught.
int endSignalFd();

/// Empties the pipe; whether a signal had come.
bool takeEndSignals();

/// The toolkit has started: a request not taken in order within a short grace
/// from now on (or from the signal, whichever is later) ends the process.
void endSignalsToolkitStarted();

/// The window's thread is ending the program in order: nothing is cut short
/// any more.
void endSignalsEndingInOrder();

/// The signals' default actions again (the window is gone).
void releaseEndSignals();
