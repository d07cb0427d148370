// The 128 General MIDI instruments, in program order.
#pragma once

#include <array>
#include <string>
#include <string_view>

/// Names as the General MIDI Level 1 sound set spells them; index = program.
extern const std::array<std::string_view, 128> kGeneralMidiInstruments;

/// The list entry for `program` (0-127): the program counted from 1, padded
/// with blanks to four characters, then the name ("43  Cello").
std::string instrumentEntry(int program);
