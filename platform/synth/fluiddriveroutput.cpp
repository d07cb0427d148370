/*
 * Runs the synth's callback on a FluidSynth audio driver: make() only selects the driver in the
 * settings, start() opens it, and the destructor deletes it.
 */
#include "fluiddriveroutput.h"
#include "fluidlog.h"

#include <fluidsynth.h>

std::unique_ptr<FluidDriverOutput> FluidDriverOutput::make(const std::string& driver, fluid_settings_t* settings,
                                                           Callback callback, void* data, const IdleGate& gate)
{
    // The choice is stored in the caller's settings and read by start(), so it must not be changed
    // there in between.
    if (fluid_settings_setstr(settings, "audio.driver", driver.c_str()) != FLUID_OK)
        return nullptr;
    return std::unique_ptr<FluidDriverOutput>(new FluidDriverOutput(settings, callback, data, gate));
}

FluidDriverOutput::FluidDriverOutput(fluid_settings_t* settings, Callback callback, void* data, const IdleGate& gate)
    : m_settings(settings), m_callback(callback), m_data(data), m_gate(gate)
{
}

FluidDriverOutput::~FluidDriverOutput()
{
    // Null when start() was not called or failed.
    if (m_driver)
        delete_fluid_audio_driver(m_driver);
}

bool FluidDriverOutput::start(std::string& why)
{
    {
        // JACK reports a missing server on stderr; we report it ourselves.
        QuietStderr quiet;
        m_driver = new_fluid_audio_driver2(m_settings, m_callback, m_data);
    }
    if (!m_driver)
        why = takeFluidError();
    return m_driver != nullptr;
}
