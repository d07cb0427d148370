// The four MIDI-out calls on top of MidiDevice: handles, running status,
// result codes and their texts. No exception leaves this file.
#include "mmsystem.h"
#include "guardian.h"
#include "runningstatus.h"
#include "synthmoduleloader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <optional>
#include <mutex>
#include <set>

struct MidiOutPort : MidiDeliveryListener {
    std::unique_ptr<MidiDevice> device;
    std::uint8_t runningStatus = 0;
    SoundingNotes sounding; // as the device took them
    std::uint16_t guardId = 0;
    GuardTarget guarded; // what the guardian was last told this port plays
    // A device that says when what it took reaches the receiver (a synth on
    // the sequencer, which keeps note-offs for one that does not read): the
    // guardian hears of a note-off only once the synth has it.
    bool reports = false;
    SoundingNotes there; // as the receiver has them, for such a device

    void follow(const MidiMessage& m)
    {
        followSounding(sounding, m);
        if (reports || !guardianRunning())
            return;
        // Told after the device took the message: a reconnected synth (a new
        // address) first, then what sounds there.
        if (const GuardTarget target = device->guardTarget(); target != guarded)
            playing(target);
        if (changesSounding(m))
            guardianMessage(guardId, m);
    }

    // From the device, in order, whichever thread delivers: nothing here
    // takes the ports' lock, which a send holds.
    void playing(GuardTarget target) override
    {
        guarded = target;
        there.reset();
        guardianTarget(guardId, target);
    }

    void delivered(const MidiMessage& m) override
    {
        followSounding(there, m);
        if (changesSounding(m))
            guardianMessage(guardId, m);
    }

    // Closes the device, which delivers what it kept first. The guardian
    // lets go of the port then, unless a note turned off here has not
    // reached the synth even so: that note still sounds there, and the
    // guardian turns it off should the program end first.
    void close()
    {
        try {
            device->close();
        } catch (...) {
        }
        if (!reports || (there & ~sounding).none())
            guardianForget(guardId);
    }
};

namespace {

std::mutex g_mutex; // the form is single-threaded; tests and benches may not be
std::set<MidiOutPort*> g_openPorts;
MidiDeviceListFactory g_devices; // as the program gave them
std::map<MMRESULT, std::string> g_details; // what the last failure with a code said

// A device being opened ahead of its midiOutOpen.
struct Opened {
    std::unique_ptr<MidiDevice> device;
    MMRESULT result = MMSYSERR_ERROR;
    std::string detail;
};
struct Prepared {
    UINT deviceId = 0;
    std::future<Opened> opened;
};
std::optional<Prepared> g_prepared;

MidiDeviceList currentDevices()
{
    return g_devices ? g_devices() : MidiDeviceList{};
}

// The device the user chose, as it was listed when chosen.
struct Chosen {
    UINT deviceId = 0;
    std::unique_ptr<MidiDevice> device;
};
std::optional<Chosen> g_chosen;

// Device `deviceId`: the one chosen under that number, else the list's.
// Null when there is none.
std::unique_ptr<MidiDevice> takeDevice(UINT deviceId, MidiDeviceList& devices)
{
    if (g_chosen && g_chosen->deviceId == deviceId) {
        std::unique_ptr<MidiDevice> device = std::move(g_chosen->device);
        g_chosen.reset();
        return device;
    }
    devices = currentDevices();
    return deviceId < devices.size() ? std::move(devices[deviceId]) : nullptr;
}

std::uint16_t g_nextGuardId = 0;

} // namespace

void midiOutSetDevices(MidiDeviceListFactory devices)
{
    std::lock_guard lock(g_mutex);
    g_devices = std::move(devices);
}

std::vector<std::string> midiOutDeviceNames()
{
    std::lock_guard lock(g_mutex);
    std::vector<std::string> names;
    try {
        for (const std::unique_ptr<MidiDevice>& device : currentDevices())
            names.push_back(device->name());
    } catch (...) {
        names.clear();
    }
    return names;
}

int midiOutChooseDevice(const std::function<int(const std::vector<std::string>& names)>& choose)
{
    std::lock_guard lock(g_mutex);
    try {
        MidiDeviceList devices = currentDevices();
        std::vector<std::string> names;
        for (const std::unique_ptr<MidiDevice>& device : devices)
            names.push_back(device->name());
        const int found = choose(names);
        if (found < 0 || static_cast<std::size_t>(found) >= devices.size())
            return -1;
        g_chosen = Chosen{static_cast<UINT>(found), std::move(devices[static_cast<std::size_t>(found)])};
        return found;
    } catch (...) {
        return -1;
    }
}

bool midiOutSynthLastNoteOnHeard(std::int64_t& stampNs, std::int64_t& heardNs)
{
    return builtinSynthLastNoteOnHeard(stampNs, heardNs);
}

void midiOutSetSynthBuffer(UINT frames)
{
    setBuiltinSynthBuffer(static_cast<int>(frames));
}

UINT midiOutGetNumDevs()
{
    std::lock_guard lock(g_mutex);
    try {
        return static_cast<UINT>(currentDevices().size());
    } catch (...) {
        return 0;
    }
}

void midiOutPrepare(UINT deviceId)
{
    // A program that ends before it opens the device (no display) lets it go
    // at exit, before the libraries it uses are torn down.
    static const bool atExit = std::atexit([] {
        std::optional<Prepared> prepared;
        {
            std::lock_guard lock(g_mutex);
            prepared.swap(g_prepared);
        }
        if (prepared)
            prepared->opened.get().device.reset();
    }) == 0;
    (void)atExit;
    std::lock_guard lock(g_mutex);
    try {
        MidiDeviceList devices;
        std::unique_ptr<MidiDevice> chosen = takeDevice(deviceId, devices);
        if (!chosen)
            return;
        g_prepared = Prepared{deviceId, std::async(std::launch::async, [device = std::move(chosen)]() mutable {
                                  Opened opened;
                                  try {
                                      opened.result = device->open(opened.detail);
                                  } catch (const std::bad_alloc&) {
                                      opened.result = MMSYSERR_NOMEM;
                                  } catch (...) {
                                      opened.result = MMSYSERR_ERROR;
                                  }
                                  opened.device = std::move(device);
                                  return opened;
                              })};
    } catch (...) {
        g_prepared.reset(); // opened the usual way, then
    }
}

MMRESULT midiOutOpen(LPHMIDIOUT phmo, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags)
{
    (void)instance;
    if (!phmo)
        return MMSYSERR_INVALPARAM;
    *phmo = nullptr;
    if (flags != CALLBACK_NULL || callback != 0)
        return MMSYSERR_INVALFLAG;

    std::lock_guard lock(g_mutex);
    try {
        auto port = std::make_unique<MidiOutPort>();
        std::string detail;
        MMRESULT result;
        if (g_prepared && g_prepared->deviceId == deviceId) {
            Opened opened = g_prepared->opened.get();
            g_prepared.reset();
            port->device = std::move(opened.device);
            result = opened.result;
            detail = std::move(opened.detail);
        } else {
            MidiDeviceList devices;
            port->device = takeDevice(deviceId, devices);
            if (!port->device)
                return devices.empty() ? MIDIERR_NODEVICE : MMSYSERR_BADDEVICEID;
            result = port->device->open(detail);
        }
        if (result != MMSYSERR_NOERROR) {
            if (detail.empty())
                g_details.erase(result);
            else
                g_details[result] = detail;
            return result;
        }
        port->guardId = g_nextGuardId++;
        port->reports = port->device->setDeliveryListener(port.get());
        if (guardianRunning()) {
            port->guarded = port->device->guardTarget();
            guardianTarget(port->guardId, port->guarded);
        }
        *phmo = port.get();
        g_openPorts.insert(port.release());
        return MMSYSERR_NOERROR;
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    } catch (...) {
        return MMSYSERR_ERROR;
    }
}

MMRESULT midiOutShortMsg(HMIDIOUT hmo, DWORD msg)
{
    std::lock_guard lock(g_mutex);
    if (!g_openPorts.count(hmo))
        return MMSYSERR_INVALHANDLE;
    std::uint8_t status = hmo->runningStatus;
    const std::optional<MidiMessage> message = expandRunningStatus(msg, status);
    if (!message)
        return (msg & 0xFF) < 0x80 ? MIDIERR_NORUNNINGSTATUS : MMSYSERR_INVALPARAM;
    MMRESULT result;
    try {
        result = hmo->device->send(*message);
    } catch (...) {
        result = MIDIERR_SENDFAILED;
    }
    // The port's status follows only what the device took, so a continuation
    // never rides on a status the device did not see.
    if (result == MMSYSERR_NOERROR) {
        hmo->runningStatus = status;
        hmo->follow(*message);
    } else if (std::string detail = hmo->device->failureDetail(); !detail.empty()) {
        g_details[result] = std::move(detail);
    }
    return result;
}

MMRESULT midiOutGetErrorTextA(MMRESULT result, LPSTR text, UINT size)
{
    if (!text || size == 0)
        return MMSYSERR_INVALPARAM;
    const char* base = midiResultText(result);
    std::string full = base ? base : "An unknown MIDI output error occurred (code " + std::to_string(result) + ").";
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_details.find(result);
        if (it != g_details.end())
            full += "\n\n" + it->second;
    }
    const std::size_t n = std::min<std::size_t>(full.size(), size - 1);
    std::memcpy(text, full.data(), n);
    text[n] = '\0';
    return base ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM;
}

MMRESULT midiOutClose(HMIDIOUT hmo)
{
    std::lock_guard lock(g_mutex);
    if (!g_openPorts.erase(hmo))
        return MMSYSERR_INVALHANDLE;
    std::unique_ptr<MidiOutPort> port(hmo);
    port->close();
    return MMSYSERR_NOERROR;
}

void midiOutSilenceAll()
{
    std::lock_guard lock(g_mutex);
    for (MidiOutPort* port : g_openPorts) {
        try {
            for (const MidiMessage& message : restoringMessages(port->sounding))
                port->device->send(message);
        } catch (...) {
        }
        port->close();
    }
    // Kept, not torn down: the process is ending. A handle still held
    // elsewhere is refused from now on.
    static auto* const silenced = new std::vector<MidiOutPort*>;
    silenced->insert(silenced->end(), g_openPorts.begin(), g_openPorts.end());
    g_openPorts.clear();
}
