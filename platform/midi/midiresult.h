// The result codes of the MIDI layer, shared by the MIDI-out calls and every
// device, and the text the user is shown for each.
#pragma once

#include <cstdint>

/// Result codes. 0 is success; the low numbers keep their classic meaning.
enum : std::uint32_t {
    MMSYSERR_NOERROR = 0,
    MMSYSERR_ERROR = 1,
    MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_ALLOCATED = 4,
    MMSYSERR_INVALHANDLE = 5,
    MMSYSERR_NODRIVER = 6,
    MMSYSERR_NOMEM = 7,
    MMSYSERR_BADERRNUM = 9,
    MMSYSERR_INVALFLAG = 10,
    MMSYSERR_INVALPARAM = 11,
    MIDIERR_NODEVICE = 68,

    // Our own codes, for what a Linux user can do something about.
    MIDIERR_NOSOUNDFONT = 512,   ///< no General MIDI SoundFont installed
    MIDIERR_BADSOUNDFONT = 513,  ///< a SoundFont was found but would not load
    MIDIERR_NOAUDIO = 514,       ///< the built-in synth found no audio output
    MIDIERR_NORUNNINGSTATUS = 515, ///< a running-status word with no status yet
    MIDIERR_SENDFAILED = 516,    ///< the device did not take the message
    MIDIERR_OPENFAILED = 517,    ///< the device could not be opened
    MIDIERR_DEVICELOST = 518,    ///< the device went away; said once, then it is looked for
};

/// The text for `result`, a sentence the user can act on; null for a code
/// that is none of the above.
const char* midiResultText(std::uint32_t result);
