// The program's exit status when the toolkit ends the process at once. Its
// Wayland platform calls _exit when the compositor's connection breaks, with
// status 1 on Qt 6.4 and -1 (255) on later releases; the program's own _exit,
// exported from the executable, makes that 1 on every release, as when the X
// server goes. The notes left sounding are the guardian's to turn off.
#pragma once

/// In the program's own process, before any thread: from now on its _exit
/// with -1 ends it with 1 (any other process just ends).
void keepExitStatus();
