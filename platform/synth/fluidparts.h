// FluidSynth's parts of the built-in synth, for its own source files only:
// the headers others include know them by name alone.
#pragma once

#include <fluidsynth.h>

struct FluidParts {
    /// MIDI channels played.
    static constexpr int kChannels = 16;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
};
