// The journal the endings host and its guardian (endings_warden) write for
// the tests: one line per message the recording device is sent.
#pragma once

#include <midi/midimessage.h>

#include <string>

/// "on 60", "off 60", or "other 64" for any other message (its first data
/// byte).
inline std::string journalLine(const MidiMessage& message)
{
    const int kind = message.bytes[0] & 0xF0;
    const char* name = kind == 0x90 ? "on " : kind == 0x80 ? "off " : "other ";
    return name + std::to_string(message.bytes[1]);
}
