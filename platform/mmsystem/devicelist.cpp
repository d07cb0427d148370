#include <synth/builtinsynth.h>
#include "mididevice.h"
#include "sequencerdevice.h"

MidiDeviceList systemMidiDevices()
{
    MidiDeviceList devices = sequencerDevices();
    devices.push_back(withRecordablePort(std::make_unique<BuiltinSynthDevice>()));
    return devices;
}
