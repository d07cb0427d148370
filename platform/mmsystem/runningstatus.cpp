#include "runningstatus.h"

int messageLength(std::uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0) {
        const std::uint8_t kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    switch (status) {
    case 0xF1: case 0xF3: return 2;
    case 0xF2: return 3;
    case 0xF6: return 1;
    case 0xF8: case 0xFA: case 0xFB: case 0xFC: case 0xFE: case 0xFF: return 1;
    default: return 0; // sysex start/end and the undefined F4, F5, F9, FD
    }
}

std::optional<MidiMessage> expandRunningStatus(std::uint32_t word, std::uint8_t& runningStatus)
{
    const std::uint8_t b0 = word & 0xFF;
    const std::uint8_t b1 = (word >> 8) & 0xFF;
    const std::uint8_t b2 = (word >> 16) & 0xFF;

    MidiMessage m;
    if (b0 < 0x80) {
        // A continuation: byte 0 is the first data byte.
        if (runningStatus == 0)
            return std::nullopt;
        m.size = static_cast<std::uint8_t>(messageLength(runningStatus));
        m.bytes = {runningStatus, b0, static_cast<std::uint8_t>(b1 & 0x7F)};
        if (m.size < 3)
            m.bytes[2] = 0;
        return m;
    }

    const int length = messageLength(b0);
    if (length == 0)
        return std::nullopt;
    m.size = static_cast<std::uint8_t>(length);
    m.bytes = {b0, length > 1 ? static_cast<std::uint8_t>(b1 & 0x7F) : std::uint8_t{0},
               length > 2 ? static_cast<std::uint8_t>(b2 & 0x7F) : std::uint8_t{0}};
    if (b0 < 0xF0)
        runningStatus = b0;
    else if (b0 < 0xF8)
        runningStatus = 0; // system common messages end running status
    // real-time messages (F8 and up) leave it alone
    return m;
}
