/*
 * Lists the sequencer devices, then the synth, whose index is thus their count.
 */
#include "devicelist.h"
#include "sequencerdevice.h"
#include "synthmoduleloader.h"

MidiDeviceList systemMidiDevices()
{
    MidiDeviceList devices = sequencerDevices();
    devices.push_back(withRecordablePort(makeBuiltinSynthModule()));
    return devices;
}
