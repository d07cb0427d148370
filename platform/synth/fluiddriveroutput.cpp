#include "fluiddriveroutput.h"
#include "fluidlog.h"

#include <fluidsynth.h>

#include <utility>

FluidDriverOutput::FluidDriverOutput(std::string driver, fluid_settings_t* settings, Callback callback, void* data,
                                     const IdleGate& gate)
    : m_name(std::move(driver)), m_settings(settings), m_callback(callback), m_data(data), m_gate(gate)
{
}

FluidDriverOutput::~FluidDriverOutput()
{
    if (m_driver)
        delete_fluid_audio_driver(m_driver);
}

bool FluidDriverOutput::start(std::string& why)
{
    if (fluid_settings_setstr(m_settings, "audio.driver", m_name.c_str()) != FLUID_OK) {
        why = "no such driver";
        return false;
    }
    {
        // JACK reports a missing server on stderr; we report it ourselves.
        QuietStderr quiet;
        m_driver = new_fluid_audio_driver2(m_settings, m_callback, m_data);
    }
    if (!m_driver)
        why = takeFluidError();
    return m_driver != nullptr;
}
