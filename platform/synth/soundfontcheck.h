// Whether a file can be loaded as a SoundFont, said before FluidSynth tries:
// a clear reason for a broken file, and no complaints of its own loaders.
#pragma once

#include <string>

/// Empty when `path` looks like a whole SoundFont; else why not ("is empty",
/// "is truncated", ...).
std::string soundFontProblem(const std::string& path);

/// Whether `path` is a regular file.
bool isRegularFile(const std::string& path);
