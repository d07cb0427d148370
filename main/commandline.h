// The command line: which MIDI output to play, the velocity and channel of
// the notes, the built-in synthesizer's buffer, the list of outputs, help
// and version. Read before the toolkit starts, so that none of it needs a
// display.
#pragma once

#include <mmsystem/mmsystem.h>
#include <text/printable.h>

#include <string>
#include <string_view>
#include <vector>

/// How the window plays, as the command line asks.
struct PlayOptions {
    UINT device = 0;                 ///< the output: device 0 unless chosen
    int velocity = 127;              ///< of every note-on, 1 to 127
    bool velocityByPosition = false; ///< a pointed press's velocity from where it lands
    int channel = 1;                 ///< of every message, 1 to 16
    int bufferFrames = 0;            ///< the built-in synth's period: 64, 128, 256 or 512; 0 automatic
    // Expression
    bool holdPedal = false;          ///< "Hold Notes" and the space bar work a sustain pedal
    std::string keymap;              ///< "classic" (or empty), "full" or a key map file's path
    // MIDI in
    UINT input = MIDI_IN_CONTROLLERS; ///< what the input connects: every controller unless chosen
    bool thru = true;                 ///< what comes in plays at the output
    bool keepInputChannel = false;    ///< passed on on its own channel, not moved to `channel`

    // The settings kept between runs (keptsettings.cpp): which of the above
    // the command line gave, as they win over the settings for this run,
    // and whether it asked to forget the settings.
    bool deviceGiven = false;
    bool velocityGiven = false;
    bool velocityByPositionGiven = false;
    bool channelGiven = false;
    bool bufferGiven = false;
    bool holdGiven = false;
    bool keymapGiven = false;
    bool resetSettings = false;
};

/// Takes this program's own options out of argv (the toolkit's, with a
/// single dash, stay). Returns -1 to go on and start the window, playing as
/// `options` says; otherwise the program is done and this is its exit
/// status (0 after --help, --version, --list-outputs or --list-inputs; 2 for an unknown
/// option, output or input or a value out of range, said in one line on stderr).
int readCommandLine(int& argc, char** argv, PlayOptions& options);

/// The number of the device in `names` that `choice` names: its number, its
/// sequencer address ("128:0"), or a part of its name in any case (the first
/// that has it). -1 when none does.
int findMidiOutDevice(const std::vector<std::string>& names, std::string_view choice);
