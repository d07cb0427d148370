#include "instrumentpins.h"
#include "fluidparts.h"

#include <algorithm>

namespace {
// What the channel plays: the preset itself, not the bank and program it was
// asked for. Where the SoundFont lacks those, FluidSynth plays another in
// their place (the program in bank 0, the first drum kit, the first
// instrument), and only that one holds samples.
std::array<int, 3> channelPreset(fluid_synth_t* synth, int channel)
{
    fluid_preset_t* preset = fluid_synth_get_channel_preset(synth, channel);
    fluid_sfont_t* font = preset ? fluid_preset_get_sfont(preset) : nullptr;
    if (!font)
        return {-1, -1, -1};
    return {fluid_sfont_get_id(font), fluid_preset_get_banknum(preset), fluid_preset_get_num(preset)};
}
} // namespace

void InstrumentPins::pinChannels()
{
    fluid_synth_t* synth = m_fluid.synth;
    std::array<std::array<int, 3>, FluidParts::kChannels> inUse;
    for (int channel = 0; channel < FluidParts::kChannels; ++channel) {
        const std::array<int, 3> preset = inUse[std::size_t(channel)] = channelPreset(synth, channel);
        if (preset[0] >= 0 && std::find(m_pinned.begin(), m_pinned.end(), preset) == m_pinned.end()
            && fluid_synth_pin_preset(synth, preset[0], preset[1], preset[2]) == FLUID_OK)
            m_pinned.push_back(preset);
    }
    // A pinned instrument that no channel holds any more (however few are
    // pinned: most channels share one) is for the housekeeping thread to
    // let go of once it no longer sounds.
    const auto held = [&](const std::array<int, 3>& preset) {
        return std::find(inUse.begin(), inUse.end(), preset) != inUse.end();
    };
    if (!std::all_of(m_pinned.begin(), m_pinned.end(), held))
        m_unpinWanted = true;
}

bool InstrumentPins::unpinUnused()
{
    // Nothing sounds, so no note holds a sample, and none starts meanwhile
    // (messages are played under the synth's lock): what is let go of is
    // freed here and now.
    fluid_synth_t* synth = m_fluid.synth;
    // A voice whose release has fallen below what the output shows still
    // holds its samples: the audio thread renders on, rather than resting,
    // until FluidSynth ends it.
    if (fluid_synth_get_active_voice_count(synth) > 0)
        return !m_voicesLeft.exchange(true);
    std::vector<std::array<int, 3>> inUse;
    for (int channel = 0; channel < FluidParts::kChannels; ++channel)
        inUse.push_back(channelPreset(synth, channel));
    const auto unused = [&](const std::array<int, 3>& preset) {
        if (std::find(inUse.begin(), inUse.end(), preset) != inUse.end())
            return false;
        fluid_synth_unpin_preset(synth, preset[0], preset[1], preset[2]);
        return true;
    };
    m_pinned.erase(std::remove_if(m_pinned.begin(), m_pinned.end(), unused), m_pinned.end());
    m_unpinWanted = false;
    m_voicesLeft = false;
    return false;
}

void InstrumentPins::clear()
{
    m_pinned.clear();
    m_unpinWanted = false;
    m_voicesLeft = false;
}
