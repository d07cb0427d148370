// FluidSynth's messages and other libraries' noise, kept off the terminal:
// the last error becomes the detail of a failed open.
#pragma once

#include <string>

/// Sends FluidSynth's errors to us from now on (once per process); its
/// warnings and lesser messages are not even formatted.
void quietFluidLog();
/// The calling thread is an audio thread: what FluidSynth says on it is
/// dropped, with no lock taken and nothing kept.
void markAudioThread();
/// The first and the last error FluidSynth logged since the previous call,
/// if any.
std::string takeFluidError();

/// While it lives, stderr goes nowhere: JACK reports a missing server
/// there, and we report it ourselves.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved = -1;
};
