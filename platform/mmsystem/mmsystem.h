// The MIDI-out calls the keyboard is written against: open a numbered output
// device, send one short message, fetch the text of a result code, close.
// Underneath sit the ALSA sequencer ports and the built-in FluidSynth
// synthesizer, which is always the last device.
#pragma once

#include "devicelist.h"

#include <midi/midiresult.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MidiOutPort;
using HMIDIOUT = MidiOutPort*;
using LPHMIDIOUT = HMIDIOUT*;
using MMRESULT = std::uint32_t;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using DWORD_PTR = std::uintptr_t;
using LPSTR = char*;

/// No notifications: the only callback mode the port supports.
constexpr DWORD CALLBACK_NULL = 0;

/// The devices the calls below offer, made afresh each time they are listed:
/// the program gives systemMidiDevices at its start, before any other call.
/// Until then there is no device.
void midiOutSetDevices(MidiDeviceListFactory devices);

/// Number of output devices: the sequencer ports, then the built-in synth.
UINT midiOutGetNumDevs();

/// Opens output device `deviceId` and stores its handle in `*phmo`
/// (a null handle on failure). Only CALLBACK_NULL is accepted.
MMRESULT midiOutOpen(LPHMIDIOUT phmo, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);

/// Starts opening output device `deviceId` on a thread of its own (loading a
/// SoundFont, connecting to an audio server), so that the caller's own start
/// goes on meanwhile. The next midiOutOpen of that device takes the device so
/// opened, waiting for it if need be, and gives its result as its own.
void midiOutPrepare(UINT deviceId);

/// The periods in frames the built-in synthesizer offers to those who choose.
inline constexpr int kSynthBufferChoices[] = {64, 128, 256, 512};

/// The built-in synthesizer's period in frames (one of kSynthBufferChoices),
/// for those who choose it; 0, as without this call, leaves the choice to it.
/// Call before the built-in synthesizer is first prepared or opened.
void midiOutSetSynthBuffer(UINT frames);

/// When the built-in synthesizer's last note-on is heard, where its output's
/// graph tells (PipeWire's clock): the steady clock's nanoseconds when the
/// port took it and when the synth's step that starts it reaches the
/// device. False while there was none (benchmarks: key to sound as the
/// device has it).
bool midiOutSynthLastNoteOnHeard(std::int64_t& stampNs, std::int64_t& heardNs);

/// Sends one message at once. A word whose low byte is below 0x80 continues
/// the status last sent on this port (running status).
MMRESULT midiOutShortMsg(HMIDIOUT hmo, DWORD msg);

/// Writes the text for `result` into `text`, at most `size` bytes including
/// the terminating zero, which is always written when `size` > 0.
MMRESULT midiOutGetErrorTextA(MMRESULT result, LPSTR text, UINT size);

/// Closes the port; the handle is invalid afterwards.
MMRESULT midiOutClose(HMIDIOUT hmo);

/// For a process that ends at once, from any thread: every note still
/// sounding on an open port gets its note-off, and every port is closed.
/// Their handles are refused from then on.
void midiOutSilenceAll();

/// Starts the guardian: a process of its own (notewarden, beside the
/// program or where it is installed) that, should this one end without
/// turning its notes off (killed, crashed, ended at once by the toolkit),
/// turns off the notes still sounding on a synth that outlives it; one that
/// dies is replaced. Call once at launch, before the ports open. Where
/// nothing would outlive the process (no ALSA sequencer) it starts nothing.
void midiOutStartGuardian();

/// The output devices' names, in device order, as the user is shown them:
/// sequencer ports as "128:0 FLUID Synth (1234): Synth input port (1234:0)",
/// the built-in synthesizer last. Opens nothing.
std::vector<std::string> midiOutDeviceNames();

/// Chooses an output device now and returns its number, -1 when none:
/// `choose` is given the devices' names (as midiOutDeviceNames gives them)
/// and returns the number of the one chosen, or -1. The device itself is
/// held for the next midiOutPrepare or midiOutOpen of that number, so that a
/// list read again meanwhile, with a port come or gone, cannot put another
/// device under it.
int midiOutChooseDevice(const std::function<int(const std::vector<std::string>& names)>& choose);

// --- MIDI in ---------------------------------------------------------------
// One input: this program's sequencer port "Tonmira input", which any client
// may connect to, and which connects controllers by itself.

struct MidiInPort;
using HMIDIIN = MidiInPort*;
using LPHMIDIIN = HMIDIIN*;

/// The input calls `callback` (a MIDIINPROC) with what comes in.
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
/// What the callback is told: a short message came in (dwParam1 the
/// message, status in the low byte as midiOutShortMsg takes it; dwParam2 the
/// milliseconds since midiInStart).
constexpr UINT MIM_DATA = 0x3C3;

/// Input "device" numbers besides those of midiInDeviceNames: every hardware
/// controller (kernel clients' ports), at start and when plugged in; or
/// none, the port only.
constexpr UINT MIDI_IN_CONTROLLERS = 0xFFFFFFFF;
constexpr UINT MIDI_IN_NONE = 0xFFFFFFFE;

/// Runs on the input's own thread, never the window's: hand the message on
/// to where it is wanted and return. After midiInClose it runs no more.
using MIDIINPROC = void (*)(HMIDIIN hmi, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

/// The ports the input may connect, as the user is shown them ("20:0
/// Virtual Raw MIDI 0-0: VirMIDI 0-0"), in client and port order, without
/// this program's own. Empty without a sequencer.
std::vector<std::string> midiInDeviceNames();

/// Chooses an input port now, as midiOutChooseDevice does an output: the
/// port is held for the next midiInOpen of that number.
int midiInChooseDevice(const std::function<int(const std::vector<std::string>& names)>& choose);

/// Opens the input connected to `deviceId` (a number of midiInDeviceNames,
/// MIDI_IN_CONTROLLERS or MIDI_IN_NONE). Only CALLBACK_FUNCTION with a
/// callback. MIDIERR_NODEVICE when the machine has no sequencer. A source
/// that goes away while it holds notes or a pedal down (unplugged,
/// disconnected) is followed by their note-offs and pedal-ups. Events from
/// this program's own clients (its output connected back to its input) are
/// dropped. Nothing is delivered before midiInStart.
MMRESULT midiInOpen(LPHMIDIIN phmi, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);

/// Starts delivering.
MMRESULT midiInStart(HMIDIIN hmi);

/// Closes the input: its connections go, and the callback runs no more.
MMRESULT midiInClose(HMIDIIN hmi);
