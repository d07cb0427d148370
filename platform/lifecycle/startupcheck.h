// The start-up diagnosis. Without a desktop to show a window on the toolkit
// aborts with words of its own; the program says instead, in one line, that
// it needs a desktop (or what else kept the toolkit from starting) and exits
// with status 1.
#pragma once

/// Before the toolkit starts: exits when no display is named; from now on
/// holds back what the toolkit (and libwayland) says, and turns its fatal
/// complaint into that one line.
void beginStartupCheck();

/// The toolkit has started: what it said meanwhile is said now.
void endStartupCheck();
