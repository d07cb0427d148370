/*
 * Merges the saved settings into the play options one value at a time, skipping each one the
 * command line gave, and then settles the MIDI devices. Input and output are both picked inside a
 * chooser's callback, which receives the current names and answers with an index, or -1 for none.
 * Both find a saved name through the same search. The output comes last because a device given on
 * the command line returns early.
 */
#include "keptsettings.h"

#include <settings/settingsfile.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>

namespace {
// Takes a copy, so the caller's text keeps its digits: "Synth 128:0" becomes "Synth :".
std::string withoutDigits(std::string text)
{
    std::erase_if(text, [](char c) { return c >= '0' && c <= '9'; });
    return text;
}
} // namespace

int findKeptOutput(const std::vector<std::string>& names, const std::string& kept)
{
    // The whole list is tried for an exact match first: with "Port 1" and "Port 2", a kept "Port
    // 2" must give 1, while the loose pass would stop at 0.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == kept)
            return static_cast<int>(i);
    const std::string loose = withoutDigits(kept);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (withoutDigits(names[i]) == loose)
            return static_cast<int>(i);
    return -1;
}

void useKeptInput(const SettingsFile& settings, PlayOptions& options)
{
    const std::optional<std::string> kept = settings.value("input");
    // Returning here leaves options.input as the caller had it.
    if (!kept || *kept == "controllers")
        return;
    if (*kept == "none") {
        options.input = MIDI_IN_NONE;
        return;
    }
    // A port by its name, found again as an output is (a new number after
    // it was plugged in again); held until the window opens it.
    const int found = midiInChooseDevice([&](const std::vector<std::string>& names) {
        const int index = findKeptOutput(names, *kept);
        if (index >= 0)
            options.inputName = names[std::size_t(index)];
        return index;
    });
    if (found < 0) {
        std::fprintf(stderr, "tonmira: the input kept in the settings is not there now; connecting every controller\n");
        return;
    }
    options.input = static_cast<UINT>(found);
}

std::string useKeptSettings(SettingsFile& settings, PlayOptions& options)
{
    // Has to come before the first read below, or the old values would still be taken.
    if (options.resetSettings)
        settings.reset();
    if (!options.velocityGiven)
        options.velocity = settings.number("velocity", 1, 127, options.velocity);
    if (!options.channelGiven)
        options.channel = settings.number("channel", 1, 16, options.channel);
    if (!options.velocityByPositionGiven)
        options.velocityByPosition = settings.flag("velocityByPosition", options.velocityByPosition);
    // Unlike the flags, this has no fallback to the current option: a missing or different value
    // gives false.
    if (!options.holdGiven)
        options.holdPedal = settings.value("hold") == "pedal";
    // Only the maps the menu offers are kept; a file is the command line's.
    if (!options.keymapGiven)
        if (const std::optional<std::string> map = settings.value("keymap"); map == "classic" || map == "full")
            options.keymap = *map;
    if (!options.bufferGiven) {
        const int frames = settings.number("buffer", 0, 512, 0);
        // A number in range but not among the choices leaves bufferFrames unchanged; 0 is accepted
        // without being looked up.
        if (frames == 0 || std::find(std::begin(kSynthBufferChoices), std::end(kSynthBufferChoices), frames)
                               != std::end(kSynthBufferChoices))
            options.bufferFrames = frames;
    }

    if (!options.thruGiven)
        options.thru = settings.flag("thru", options.thru);
    if (!options.inputChannelGiven)
        options.keepInputChannel = settings.value("inputChannel") == "keep";
    if (!options.inputGiven)
        useKeptInput(settings, options);

    std::string name;
    if (options.deviceGiven) {
        // Chosen and held by the command line already.
        const std::vector<std::string> names = midiOutDeviceNames();
        if (options.device < names.size())
            name = names[options.device];
        return name;
    }
    const std::optional<std::string> kept = settings.value("output");
    bool missing = false;
    const int found = midiOutChooseDevice([&](const std::vector<std::string>& names) {
        int index = kept ? findKeptOutput(names, *kept) : -1;
        // With no output saved, the first device is taken without a message.
        missing = kept && index < 0;
        if (index < 0)
            index = names.empty() ? -1 : 0;
        if (index >= 0)
            name = names[std::size_t(index)];
        return index;
    });
    if (missing)
        std::fprintf(stderr, "tonmira: the output kept in the settings is not there now; playing the first one\n");
    options.device = found < 0 ? 0 : static_cast<UINT>(found);
    // A failed choice gives device 0 with an empty name, even if the callback had already filled
    // the name in.
    return found < 0 ? std::string() : name;
}
