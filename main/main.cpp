// Tonmira: a 37-key piano keyboard that plays through the first MIDI output.
#include "commandline.h"
#include "midimain.h"

#include <vcl/application.h>

int main(int argc, char** argv)
{
    if (const int status = readCommandLine(argc, argv, MidiOutDevice); status >= 0)
        return status;
    TApplication Application(argc, argv);
    Application.Initialize();
    Application.setTitle("Tonmira");
    Application.CreateForm(Form1);
    return Application.Run();
}
