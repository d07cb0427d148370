// Turning short-message words, which may use running status, into complete
// MIDI messages for devices that know no running status.
#pragma once

#include <midi/midimessage.h>

#include <cstdint>
#include <optional>

/// Number of bytes (status included) of a message with this status byte,
/// or 0 when the byte cannot start a short message (sysex, undefined).
int messageLength(std::uint8_t status);

/// Expands `word` into a complete message. `runningStatus` is the port's
/// remembered status (0 for none); it is updated as the MIDI rules say only
/// when a message is returned. Returns nothing for a continuation with no
/// status yet, or for a status that cannot travel in a short message.
std::optional<MidiMessage> expandRunningStatus(std::uint32_t word, std::uint8_t& runningStatus);
