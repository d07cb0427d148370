/*
 * Maps a MIDI result code to a fixed English sentence through one switch. The texts are string
 * literals, so a caller may keep the pointer for as long as it likes and must not free it.
 */
#include "midiresult.h"

const char* midiResultText(std::uint32_t result)
{
    // The codes arrive as plain integers, so the compiler does not point out a missing case: a new
    // code needs its text added here.
    switch (result) {
    case MMSYSERR_NOERROR: return "The operation completed successfully.";
    case MMSYSERR_ERROR: return "An unexpected error occurred in the MIDI output.";
    case MMSYSERR_BADDEVICEID: return "There is no MIDI output device with that number.";
    case MMSYSERR_ALLOCATED: return "The MIDI output device is already in use by another program.";
    case MMSYSERR_INVALHANDLE: return "The MIDI output port is not open.";
    case MMSYSERR_NODRIVER: return "No MIDI output driver is available.";
    case MMSYSERR_NOMEM: return "There is not enough memory for the MIDI output.";
    case MMSYSERR_INVALFLAG: return "The MIDI output was opened with a callback it does not support.";
    case MMSYSERR_INVALPARAM: return "The MIDI message is not a valid short message.";
    case MIDIERR_NODEVICE: return "No MIDI output device is available.";
    // None was found, so the advice is to install one; the next case has a file that would not
    // load and advises reinstalling.
    case MIDIERR_NOSOUNDFONT:
        return "No General MIDI SoundFont was found for the built-in synthesizer: "
               "install timgm6mb-soundfont or fluid-soundfont-gm.";
    case MIDIERR_BADSOUNDFONT:
        return "The General MIDI SoundFont could not be loaded: it may be damaged; "
               "reinstall timgm6mb-soundfont or fluid-soundfont-gm.";
    case MIDIERR_NOAUDIO:
        return "The built-in synthesizer found no audio output: start PulseAudio or PipeWire "
               "(pipewire-pulse), or make an ALSA or JACK audio device available.";
    case MIDIERR_NORUNNINGSTATUS:
        return "A running-status MIDI message was sent before any status byte.";
    case MIDIERR_SENDFAILED: return "The MIDI output device did not accept the message.";
    case MIDIERR_OPENFAILED: return "The MIDI output device could not be opened.";
    case MIDIERR_DEVICELOST:
        return "The MIDI output device has gone away. Tonmira plays it again as soon as it is back.";
    // A number without a case, such as 3, ends here, so test for null before making a string of
    // the result.
    default: return nullptr;
    }
}
