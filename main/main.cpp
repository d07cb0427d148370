// Tonmira: a 37-key piano keyboard that plays through the first MIDI output.
#include "commandline.h"
#include "keptsettings.h"
#include "keytable.h"
#include "midimain.h"

#include <hlink/hlink.h>
#include <language/language.h>
#include <mmsystem/mmsystem.h>
#include <settings/settingsfile.h>
#include <vcl/application.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Large blocks keep pages of their own, returned when freed. By default the
// C library raises the size from which they do to the largest such block
// freed, up to 32 MiB: an audio stream that goes (its converter has buffers
// of megabytes, mostly never touched) would leave every later stream's
// buffers in the heap, zeroed there and so resident, some 9 MB after the
// first lost server. So it stays at the library's own default. A size the
// user set for the C library is kept.
void keepLargeBlocksApart()
{
#if defined(__GLIBC__)
    constexpr int kOwnPagesFrom = 128 * 1024;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (std::getenv("MALLOC_MMAP_THRESHOLD_") || (tunables && std::strstr(tunables, "mmap_threshold")))
        return;
    mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
#endif
}
} // namespace

int main(int argc, char** argv)
{
    // A JACK client must not start a JACK server just because the built-in
    // synthesizer looked for one. Set before any thread runs: setenv races
    // getenv on other threads.
    setenv("JACK_NO_START_SERVER", "1", 0);
    keepLargeBlocksApart();
    // The outputs the program plays: the sequencer's ports, then the built-in
    // synthesizer.
    midiOutSetDevices(systemMidiDevices);
    // In the user's language from the help on.
    loadTranslations();
    PlayOptions options;
    if (const int status = readCommandLine(argc, argv, options); status >= 0)
        return status;
    // The menu's choices from earlier runs, where the command line says
    // nothing, and the output they name.
    SettingsFile settings;
    keptSettings = &settings;
    midiOutName = useKeptSettings(settings, options);
    synthBufferFrames = options.bufferFrames;
    MidiOutDevice = options.device;
    NoteVelocity = static_cast<BYTE>(options.velocity);
    VelocityByPosition = options.velocityByPosition;
    MidiChannel = static_cast<BYTE>(options.channel - 1);
    HoldAsPedal = options.holdPedal;
    // A map that will not do is said in a line; the classic map plays.
    if (const std::string fault = chooseKeyMap(options.keymap); !fault.empty())
        std::fprintf(stderr, "tonmira: %s\n", printableName(fault).c_str());
    else if (!options.keymap.empty())
        keyMapName = options.keymap;
    MidiInDevice = options.input;
    midiInName = options.inputName;
    MidiInThru = options.thru;
    MidiInKeepChannel = options.keepInputChannel;
    midiOutSetSynthBuffer(static_cast<UINT>(options.bufferFrames));
    // While this is the only thread: the launcher forks. The browser's
    // launcher first, so that it holds nothing of the guardian's.
    startBrowserLauncher(argc, argv);
    midiOutStartGuardian();
    // The output (its module to load, a SoundFont to read, an audio stream to
    // start) opens on a thread of its own while the window is built, and the
    // window takes it. Not before the toolkit has started: loading its
    // libraries then would hold up the toolkit's own.
    TApplication Application(argc, argv);
    installTranslations();
    midiOutPrepare(MidiOutDevice);
    Application.Initialize();
    Application.setTitle("Tonmira");
    Application.CreateForm(Form1);
    return Application.Run();
}
