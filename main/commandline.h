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
};

/// Takes this program's own options out of argv (the toolkit's, with a
/// single dash, stay). Returns -1 to go on and start the window, playing as
/// `options` says; otherwise the program is done and this is its exit
/// status (0 after --help, --version or --list-outputs; 2 for an unknown
/// option or output or a value out of range, said in one line on stderr).
int readCommandLine(int& argc, char** argv, PlayOptions& options);

/// The number of the device in `names` that `choice` names: its number, its
/// sequencer address ("128:0"), or a part of its name in any case (the first
/// that has it). -1 when none does.
int findMidiOutDevice(const std::vector<std::string>& names, std::string_view choice);
