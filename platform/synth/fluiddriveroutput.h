// The built-in synth's output through one of FluidSynth's own audio drivers
// (ALSA, JACK): the driver's thread calls back for each block.
#pragma once

#include "idlegate.h"
#include "synthoutput.h"

#include <fluidsynth/types.h>

#include <memory>
#include <string>

class FluidDriverOutput : public SynthOutput {
public:
    /// FluidSynth's callback for a block: the synth's own.
    using Callback = int (*)(void* data, int frames, int nfx, float* fx[], int nout, float* out[]);

    /// The driver `driver`, chosen in `settings`, calling `callback` with
    /// `data`; `gate` tells whether its thread still calls back. None when
    /// this FluidSynth has no driver of that name.
    static std::unique_ptr<FluidDriverOutput> make(const std::string& driver, fluid_settings_t* settings,
                                                   Callback callback, void* data, const IdleGate& gate);
    ~FluidDriverOutput() override;

    bool start(std::string& why) override;
    /// A driver's thread that has not been seen for `limit`, not asleep in
    /// the gate, has stopped calling back.
    bool lost(std::chrono::steady_clock::duration limit) const override { return !m_driver || m_gate.silentFor(limit); }

private:
    FluidDriverOutput(fluid_settings_t* settings, Callback callback, void* data, const IdleGate& gate);

    fluid_settings_t* m_settings;
    Callback m_callback;
    void* m_data;
    const IdleGate& m_gate;
    fluid_audio_driver_t* m_driver = nullptr;
};
