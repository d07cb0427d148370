// The program as shipped, but playing into the recording device, which writes
// each message to the journal file named in TONMIRA_JOURNAL as it arrives
// ("on 60", "off 60", "close"), so that a test can see what the program sent
// however it ended; its guardian (endings_warden) writes the note-offs it
// sends there too. `--keymap MAP` first plays that key map.
#include "journalline.h"
#include "keytable.h"
#include "midimain.h"

#include <hlink/hlink.h>
#include <mmsystem/guardian.h>
#include <mmsystem/mmsystem.h>
#include <support/recordingdevice.h>
#include <vcl/application.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
int g_journal = -1;

void note(const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(g_journal, text.data(), text.size());
}
} // namespace

int main(int argc, char** argv)
{
    const char* path = std::getenv("TONMIRA_JOURNAL");
    if (!path || (g_journal = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644)) < 0) {
        std::fprintf(stderr, "endings_host: set TONMIRA_JOURNAL to a writable file\n");
        return 2;
    }
    if (argc >= 3 && std::string(argv[1]) == "--keymap") {
        if (const std::string fault = chooseKeyMap(argv[2]); !fault.empty())
            std::fprintf(stderr, "endings_host: %s\n", fault.c_str());
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    auto recorder = std::make_shared<MidiRecorder>();
    recorder->onSend = [](const MidiRecorder::Entry& e) { note(journalLine(e.message)); };
    recorder->onClose = [] { note("close"); };
    installRecordingDevice(recorder);
    // As the program does, the guardian, one that writes its note-offs to
    // the journal (endings_warden, beside the host), with the recording
    // device in the place of a synth on the sequencer.
    startBrowserLauncher(argc, argv);
    startGuardian("endings_warden");

    TApplication Application(argc, argv);
    Application.Initialize();
    Application.setTitle("Tonmira");
    Application.CreateForm(Form1);
    return Application.Run();
}
