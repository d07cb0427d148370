// The module's entries: the functions the built-in synth's module exports
// (declared, with what the loader looks for, in midi/synthmodule.h).
#include "builtinsynth.h"
#include <midi/synthmodule.h>

extern "C" __attribute__((visibility("default"))) MidiDevice* tonmira_new_builtin_synth(int bufferFrames)
{
    BuiltinSynthDevice::Options options;
    options.bufferFrames = bufferFrames;
    return new BuiltinSynthDevice(options);
}

extern "C" __attribute__((visibility("default"))) bool tonmira_last_note_on_heard(std::int64_t* stampNs,
                                                                                  std::int64_t* heardNs)
{
    SynthEngine::NoteOnHeard noteOn;
    if (!stampNs || !heardNs || !SynthEngine::lastNoteOnHeard(noteOn))
        return false;
    *stampNs = std::chrono::duration_cast<std::chrono::nanoseconds>(noteOn.stamp.time_since_epoch()).count();
    *heardNs = std::chrono::duration_cast<std::chrono::nanoseconds>(noteOn.heard.time_since_epoch()).count();
    return true;
}
