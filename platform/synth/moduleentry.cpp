// The module's entry: the one function the built-in synth's module exports
// (declared, with what the loader looks for, in midi/synthmodule.h).
#include "builtinsynth.h"
#include <midi/synthmodule.h>

extern "C" __attribute__((visibility("default"))) MidiDevice* tonmira_new_builtin_synth(int bufferFrames)
{
    BuiltinSynthDevice::Options options;
    options.bufferFrames = bufferFrames;
    return new BuiltinSynthDevice(options);
}
