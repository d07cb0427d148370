// The font database is filled at its first use, a pass over every font
// installed: a thread of its own fills it while the window is built.
#pragma once

#include <thread>

/// Starts filling the font database; join the thread before the toolkit goes.
std::thread warmUpFonts();
