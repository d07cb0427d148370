// The MIDI-in calls on top of SequencerInput: the input's handle, the list
// of ports it may connect, the callback. No exception leaves this file.
#include "mmsystem.h"
#include "inputrules.h"
#include "sequencerinput.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <set>

// What an HMIDIIN points to. midiInOpen owns it through a unique_ptr until it succeeds; from then
// on g_openInputs stands for that ownership, until midiInClose takes it back.
struct MidiInPort {
    std::unique_ptr<SequencerInput> input;
    MIDIINPROC callback = nullptr;
    DWORD_PTR instance = 0;
    // Set by midiInStart; the callback's milliseconds count from here.
    std::chrono::steady_clock::time_point started;
};

namespace {

// Guards g_openInputs and g_chosenInput. It is not recursive, so code that runs under it must not
// call the functions here that lock it.
std::mutex g_inMutex;
std::set<MidiInPort*> g_openInputs;
// The chosen number with the port as it was listed then. The next midiInOpen of that number uses
// it up; an open of another number leaves it in place.
std::optional<std::pair<UINT, SequencerPort>> g_chosenInput;

// The ports as midiInDeviceNames lists them.
std::vector<SequencerPort> inputPorts()
{
    // Reads the ports through a client that lives only for this call. When it cannot be opened the
    // list is empty, which midiInOpen reports as MIDIERR_NODEVICE.
    std::vector<SequencerPort> ports;
    std::string error;
    const std::unique_ptr<SequencerClient> probe = SequencerClient::open(error);
    if (!probe)
        return ports;
    const std::vector<SequencerPort> all = probe->readablePorts();
    for (std::size_t i : choosableInputs(all))
        ports.push_back(all[i]);
    return ports;
}

std::vector<std::string> namesOf(const std::vector<SequencerPort>& ports)
{
    std::vector<std::string> names;
    for (const SequencerPort& port : ports)
        names.push_back(port.displayName());
    return names;
}

DWORD packed(const MidiMessage& m)
{
    // The status goes in the low byte: 0x90, 0x3C, 0x64 become 0x643C90. For a two-byte message
    // bytes[2] is ignored and those bits stay zero.
    return DWORD(m.bytes[0]) | DWORD(m.bytes[1]) << 8 | (m.size > 2 ? DWORD(m.bytes[2]) << 16 : 0);
}

} // namespace

std::vector<std::string> midiInDeviceNames()
{
    try {
        return namesOf(inputPorts());
    } catch (...) {
        return {};
    }
}

int midiInChooseDevice(const std::function<int(const std::vector<std::string>& names)>& choose)
{
    // Held while `choose` runs too, so `choose` must not call midiInOpen, midiInStart or
    // midiInClose on this thread.
    std::lock_guard lock(g_inMutex);
    try {
        const std::vector<SequencerPort> ports = inputPorts();
        const int found = choose(namesOf(ports));
        if (found < 0 || static_cast<std::size_t>(found) >= ports.size())
            return -1;
        g_chosenInput.emplace(static_cast<UINT>(found), ports[std::size_t(found)]);
        return found;
    } catch (...) {
        return -1;
    }
}

MMRESULT midiInOpen(LPHMIDIIN phmi, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (!phmi)
        return MMSYSERR_INVALPARAM;
    *phmi = nullptr;
    if (flags != CALLBACK_FUNCTION || callback == 0)
        return MMSYSERR_INVALFLAG;
    std::lock_guard lock(g_inMutex);
    try {
        InputSources sources;
        if (deviceId == MIDI_IN_NONE) {
            sources.kind = InputSources::None;
        } else if (deviceId != MIDI_IN_CONTROLLERS) {
            sources.kind = InputSources::One;
            // Takes the port remembered from the choice instead of listing again, so ports that
            // came or went since cannot shift the number onto another one. The choice is spent
            // here even if the open fails further down.
            if (g_chosenInput && g_chosenInput->first == deviceId) {
                sources.port = g_chosenInput->second;
                g_chosenInput.reset();
            } else {
                const std::vector<SequencerPort> ports = inputPorts();
                // With two ports listed, number 2 is a bad device id; with none listed, any number
                // means no device.
                if (deviceId >= ports.size())
                    return ports.empty() ? MIDIERR_NODEVICE : MMSYSERR_BADDEVICEID;
                sources.port = ports[deviceId];
            }
        }
        auto port = std::make_unique<MidiInPort>();
        port->callback = reinterpret_cast<MIDIINPROC>(callback);
        port->instance = instance;
        // The callback captures this raw pointer because the unique_ptr gives up ownership later;
        // the object itself stays at the same address until midiInClose.
        MidiInPort* handle = port.get();
        std::string error;
        port->input = SequencerInput::open(
            sources,
            [handle](const MidiMessage& m) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - handle->started);
                handle->callback(handle, MIM_DATA, handle->instance, packed(m), DWORD_PTR(ms.count()));
            },
            error);
        // A null input is a failure without an exception; whether there is a sequencer at all
        // decides which code the caller gets.
        if (!port->input)
            return haveSequencer() ? MMSYSERR_ERROR : MIDIERR_NODEVICE;
        *phmi = port.get();
        g_openInputs.insert(port.release());
        return MMSYSERR_NOERROR;
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    } catch (...) {
        return MMSYSERR_ERROR;
    }
}

MMRESULT midiInStart(HMIDIIN hmi)
{
    std::lock_guard lock(g_inMutex);
    // Looks the pointer up without dereferencing it, so a null or already closed handle is
    // refused.
    if (!g_openInputs.count(hmi))
        return MMSYSERR_INVALHANDLE;
    try {
        // Set before start(), since the callback subtracts it on the input's thread as soon as
        // messages are delivered.
        hmi->started = std::chrono::steady_clock::now();
        hmi->input->start();
        return MMSYSERR_NOERROR;
    } catch (...) {
        return MMSYSERR_ERROR;
    }
}

MMRESULT midiInClose(HMIDIIN hmi)
{
    std::unique_ptr<MidiInPort> port;
    {
        std::lock_guard lock(g_inMutex);
        // Erasing under the lock lets just one call take the handle; a second close finds nothing
        // and returns MMSYSERR_INVALHANDLE.
        if (!g_openInputs.erase(hmi))
            return MMSYSERR_INVALHANDLE;
        port.reset(hmi);
    }
    // The input's thread joined first, outside the lock (its callback may
    // call in here); the handle it delivers with goes after it.
    port->input.reset();
    return MMSYSERR_NOERROR;
}
