/*
 * Maps each result code it knows to a fixed English sentence through a single switch. The
 * sentences inside the mark can be translated under the context "Messages"; the others are plain
 * literals that lupdate does not collect from here.
 */
#include "midiresult.h"

// Marks the texts the window shows for translation (Qt Linguist's lupdate
// reads the mark); the window translates them, this layer knows no language.
#define QT_TRANSLATE_NOOP(context, text) text

// The mark expands to the text alone, so what comes back is the English literal and the context is
// gone: whoever translates it has to pass "Messages" again. The literals live as long as the
// program, so the caller neither frees nor copies them.
const char* midiResultText(std::uint32_t result)
{
    switch (result) {
    case MMSYSERR_NOERROR: return "The operation completed successfully.";
    case MMSYSERR_ERROR: return QT_TRANSLATE_NOOP("Messages", "An unexpected error occurred in the MIDI output.");
    case MMSYSERR_BADDEVICEID: return QT_TRANSLATE_NOOP("Messages", "There is no MIDI output device with that number.");
    case MMSYSERR_ALLOCATED: return QT_TRANSLATE_NOOP("Messages", "The MIDI output device is already in use by another program.");
    case MMSYSERR_INVALHANDLE: return QT_TRANSLATE_NOOP("Messages", "The MIDI output port is not open.");
    case MMSYSERR_NODRIVER: return QT_TRANSLATE_NOOP("Messages", "No MIDI output driver is available.");
    case MMSYSERR_NOMEM: return QT_TRANSLATE_NOOP("Messages", "There is not enough memory for the MIDI output.");
    case MMSYSERR_INVALFLAG: return "The MIDI output was opened with a callback it does not support.";
    case MMSYSERR_INVALPARAM: return "The MIDI message is not a valid short message.";
    case MIDIERR_NODEVICE: return QT_TRANSLATE_NOOP("Messages", "No MIDI output device is available.");
    case MIDIERR_NOSOUNDFONT:
        // The two adjacent literals join into one string, and that whole string is the key a
        // translation is found by. Changing a word or the space at the join loses the existing
        // translations until they are updated.
        return QT_TRANSLATE_NOOP("Messages", "No General MIDI SoundFont was found for the built-in synthesizer: "
               "install timgm6mb-soundfont or fluid-soundfont-gm.");
    case MIDIERR_BADSOUNDFONT:
        return QT_TRANSLATE_NOOP("Messages", "The General MIDI SoundFont could not be loaded: it may be damaged; "
               "reinstall timgm6mb-soundfont or fluid-soundfont-gm.");
    case MIDIERR_NOAUDIO:
        return QT_TRANSLATE_NOOP("Messages", "The built-in synthesizer found no audio output: start PulseAudio or PipeWire "
               "(pipewire-pulse), or make an ALSA or JACK audio device available.");
    case MIDIERR_NORUNNINGSTATUS:
        return "A running-status MIDI message was sent before any status byte.";
    case MIDIERR_SENDFAILED: return QT_TRANSLATE_NOOP("Messages", "The MIDI output device did not accept the message.");
    case MIDIERR_OPENFAILED: return QT_TRANSLATE_NOOP("Messages", "The MIDI output device could not be opened.");
    case MIDIERR_DEVICELOST:
        return QT_TRANSLATE_NOOP("Messages", "The MIDI output device has gone away. Tonmira plays it again as soon as it is back.");
    // A code without a case, such as 3, gives null rather than a general sentence, so a caller
    // checks the pointer before making a string of it.
    default: return nullptr;
    }
}
