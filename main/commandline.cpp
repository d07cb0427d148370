#include "commandline.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifndef TONMIRA_VERSION
#define TONMIRA_VERSION "1.0"
#endif

namespace {

void printHelp()
{
    std::printf("Usage: tonmira [OPTION]...\n"
                "A 37-key piano keyboard on screen that plays through a MIDI output:\n"
                "the first one the system lists unless another is chosen.\n"
                "\n"
                "  -o, --output=OUTPUT  play OUTPUT: its number or sequencer address\n"
                "                       (128:0) as --list-outputs shows them, or a part\n"
                "                       of its name in any case\n"
                "  -l, --list-outputs   list the MIDI outputs in order and exit\n"
                "      --help           display this help and exit\n"
                "      --version        output version information and exit\n"
                "\n"
                "Without --output the first output plays: the first ALSA sequencer\n"
                "port that accepts MIDI (leaving out Midi Through), else the built-in\n"
                "synthesizer.\n");
}

int usageError(const std::string& what)
{
    std::fprintf(stderr, "tonmira: %s\nTry 'tonmira --help' for more information.\n", what.c_str());
    return 2;
}

} // namespace

int readCommandLine(int& argc, char** argv, UINT& device)
{
    const char* choice = nullptr;
    bool list = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            printHelp();
            return 0;
        }
        if (arg == "--version") {
            std::printf("tonmira " TONMIRA_VERSION "\n");
            return 0;
        }
        if (arg == "--list-outputs" || arg == "-l") {
            list = true;
        } else if (arg == "--output" || arg == "-o") {
            if (i + 1 >= argc)
                return usageError("option '" + std::string(arg) + "' requires an argument");
            choice = argv[++i];
        } else if (arg.substr(0, 9) == "--output=") {
            choice = argv[i] + 9;
        } else if (arg.substr(0, 2) == "--") {
            return usageError("unrecognized option '" + std::string(arg) + "'");
        } else {
            argv[kept++] = argv[i]; // the toolkit's
        }
    }
    argc = kept;
    argv[argc] = nullptr;

    if (!list && !choice)
        return -1;
    const std::vector<std::string> names = midiOutDeviceNames();
    if (list) {
        for (std::size_t i = 0; i < names.size(); ++i)
            std::printf("%zu  %s\n", i, printableName(names[i]).c_str());
        return 0;
    }
    const int found = findMidiOutDevice(names, choice);
    if (found < 0) {
        std::fprintf(stderr, "tonmira: there is no MIDI output '%s' (tonmira --list-outputs lists them)\n",
                     printableName(choice).c_str());
        return 2;
    }
    device = static_cast<UINT>(found);
    return -1;
}
