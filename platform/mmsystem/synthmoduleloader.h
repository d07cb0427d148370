// The built-in synthesizer as the port layer sees it: a device that loads
// the synth's module (tonmira-synth.so) when it is first opened.
#pragma once

#include <midi/mididevice.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// A closed built-in synthesizer; its module is loaded at the first open,
/// on the thread that opens it, and kept to the end of the process.
std::unique_ptr<MidiDevice> makeBuiltinSynthModule();

/// When the built-in synthesizer's last note-on is heard (the module's
/// LastNoteOnHeard); false before its module is loaded.
bool builtinSynthLastNoteOnHeard(std::int64_t& stampNs, std::int64_t& heardNs);

/// The period the built-in synthesizer plays with, in frames, from its next
/// first open on (0: its automatic choice).
void setBuiltinSynthBuffer(int frames);

/// Where the built-in synthesizer's module is looked for, in order, for the
/// program at `executable` (its resolved path): beside the program's own
/// directory where that is known and absolute, then the directory it is
/// installed to. Never a path relative to the working directory.
std::vector<std::string> synthModulePaths(const std::string& executable);
