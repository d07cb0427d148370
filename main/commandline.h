// The command line: which MIDI output to play, the list of outputs, help
// and version. Read before the toolkit starts, so that none of it needs a
// display.
#pragma once

#include <mmsystem/mmsystem.h>

/// Takes this program's own options out of argv (the toolkit's, with a
/// single dash, stay). Returns -1 to go on and start the window, with the
/// output to play in `device`; otherwise the program is done and this is
/// its exit status (0 after --help, --version or --list-outputs; 2 for an
/// unknown option or output, said in one line on stderr).
int readCommandLine(int& argc, char** argv, UINT& device);
