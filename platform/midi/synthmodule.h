// The entry of the built-in synthesizer's module: the synth is a module of
// its own (FluidSynth and the audio servers' libraries with it), loaded by
// the MIDI-out layer on the thread that opens it, so that a program that
// starts does not wait for those libraries. What the module exports and the
// loader looks for.
#pragma once

#include <cstdint>

class MidiDevice;

/// The name the user is shown for the built-in synthesizer.
inline constexpr char kBuiltinSynthName[] = "Built-in synthesizer";

/// The module's file, and where it lies from the program's own directory:
/// beside it in the build tree, in the library directory once installed.
inline constexpr char kSynthModuleFile[] = "tonmira-synth.so";
inline constexpr const char* kSynthModuleDirs[] = {"lib/tonmira", "../lib/tonmira"};

/// The one function the module exports: a new, closed built-in synthesizer
/// playing with a period of `bufferFrames` (0: its automatic choice).
extern "C" {
using NewBuiltinSynth = MidiDevice* (*)(int bufferFrames);
}
inline constexpr char kNewBuiltinSynthSymbol[] = "tonmira_new_builtin_synth";

/// The other: when the synth's last note-on is heard, where its output's
/// graph tells (PipeWire): the steady clock's nanoseconds when the port took
/// it and when the synth's step that starts it reaches the device; false
/// while there was none (benchmarks). Lock-free.
extern "C" {
using LastNoteOnHeard = bool (*)(std::int64_t* stampNs, std::int64_t* heardNs);
}
inline constexpr char kLastNoteOnHeardSymbol[] = "tonmira_last_note_on_heard";
