// FluidSynth's parts of the built-in synth, for its own source files only.
#pragma once

#include "builtinsynth.h"

#include <fluidsynth.h>

struct BuiltinSynthDevice::Fluid {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
};
