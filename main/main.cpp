// Tonmira: a 37-key piano keyboard that plays through the first MIDI output.
#include "commandline.h"
#include "midimain.h"

#include <mmsystem/mmsystem.h>
#include <vcl/application.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // A JACK client must not start a JACK server just because the built-in
    // synthesizer looked for one. Set before any thread runs: setenv races
    // getenv on other threads.
    setenv("JACK_NO_START_SERVER", "1", 0);
    if (const int status = readCommandLine(argc, argv, MidiOutDevice); status >= 0)
        return status;
    // The output (a SoundFont to load, an audio stream to start) opens while
    // the toolkit starts and the window is built; the window takes it.
    midiOutPrepare(MidiOutDevice);
    TApplication Application(argc, argv);
    Application.Initialize();
    Application.setTitle("Tonmira");
    Application.CreateForm(Form1);
    return Application.Run();
}
