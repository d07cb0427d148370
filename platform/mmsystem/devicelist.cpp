#include "builtinsynth.h"
#include "mididevice.h"
#include "sequencerdevice.h"

MidiDeviceList systemMidiDevices()
{
    MidiDeviceList devices = sequencerDevices();
    devices.push_back(std::make_unique<BuiltinSynthDevice>());
    return devices;
}
