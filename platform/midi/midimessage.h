// One complete MIDI short message, as every device of the MIDI layer takes
// it: status byte first, running status already expanded.
#pragma once

#include <array>
#include <cstdint>

struct MidiMessage {
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t size = 0;

    bool operator==(const MidiMessage&) const = default;
};
