/*
 * Exports an unmangled factory function that returns a newly allocated BuiltinSynthDevice.
 */
#include "builtinsynth.h"
#include <midi/synthmodule.h>

extern "C" __attribute__((visibility("default"))) MidiDevice* tonmira_new_builtin_synth()
{
    return new BuiltinSynthDevice();
}
