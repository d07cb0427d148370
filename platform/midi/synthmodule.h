// The entry of the built-in synthesizer's module: the synth is a module of
// its own (FluidSynth and the audio servers' libraries with it), loaded by
// the MIDI-out layer on the thread that opens it, so that a program that
// starts does not wait for those libraries. What the module exports and the
// loader looks for.
#pragma once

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
