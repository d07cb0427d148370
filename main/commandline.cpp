/*
 * Turns the program's own words in argv into PlayOptions, and settles here whether the run ends
 * before a window opens. readCommandLine offers each argument to a chain of small parsers that
 * share one convention: the return value says whether the argument was theirs, while status stays
 * -1 unless an error has been printed. Words that none of them claims, and that do not begin with
 * two dashes, are moved down in argv for the toolkit. The devices are looked up after the loop,
 * inputs before outputs, so an error in the syntax is reported before any device is asked for.
 * Input and output choices are matched by the same function, findMidiOutDevice.
 */
#include "commandline.h"

#include <language/language.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifndef TONMIRA_VERSION
// Must be a string literal, because --version joins it to the text before and after it at compile
// time. A definition from the build takes precedence over this one.
#define TONMIRA_VERSION "1.0"
#endif

namespace {

// Writes to stdout, as help that was asked for is a normal result; the error messages go to
// stderr. The text is two separate translation entries, so changing a word in either changes the
// key its translation is looked up by.
void printHelp()
{
    // The defaults and ranges in this text are typed by hand. They have to be kept in step with
    // PlayOptions, kSynthBufferChoices and the limits passed to numberOption.
    std::fputs(translate("Help", "Usage: tonmira [OPTION]...\n"
                "A 37-key piano keyboard on screen that plays through a MIDI output:\n"
                "the first one the system lists unless another is chosen.\n"
                "\n"
                "  -o, --output=OUTPUT  play OUTPUT: its number or sequencer address\n"
                "                       (128:0) as --list-outputs shows them, or a part\n"
                "                       of its name in any case\n"
                "  -l, --list-outputs   list the MIDI outputs in order and exit\n"
                "      --velocity=N     play every note at velocity N, 1 to 127\n"
                "                       (default 127)\n"
                "      --velocity-by-position\n"
                "                       a key clicked or touched sounds softer the\n"
                "                       farther up it is struck, louder near its\n"
                "                       lower end; the computer keys keep --velocity\n"
                "      --channel=N      send on MIDI channel N, 1 to 16 (default 1;\n"
                "                       10 plays General MIDI drums)\n"
                "      --buffer=FRAMES  the built-in synthesizer's buffer: 64, 128, 256\n"
                "                       or 512 frames at 48 kHz (1.3 to 10.7 ms), kept\n"
                "                       whatever the machine; without it 128, and 256\n"
                "                       for a while where 128 gives gaps\n"
                "      --hold=HOLD      what Hold Notes and the space bar do: classic\n"
                "                       (the default) keeps the note-offs back until\n"
                "                       let go; pedal works a sustain pedal (controller\n"
                "                       64) and sends each note-off as its key goes up\n"
                "      --keymap=MAP     the computer keys: classic (the default, 25 keys\n"
                "                       play 23 notes), full (all 37 keys: Z to / and\n"
                "                       the row above from C3, Q to ] and the digits\n"
                "                       from F4), or a FILE of lines 'KEY NOTE' such as\n"
                "                       'AD01 F4' or 'q 65'\n"
                "      --reset-settings forget the settings kept from earlier runs (the\n"
                "                       menu's choices) and start from the defaults\n"
                "      --help           display this help and exit\n"
                "      --version        output version information and exit\n"
                "\n"
                "Without --output the first output plays: the first ALSA sequencer\n"
                "port that accepts MIDI (leaving out Midi Through), else the built-in\n"
                "synthesizer.\n"
                "\n"
                "While playing: drag a held key up or down to bend it (it springs back\n"
                "when let go), or hold \\ or Enter; turn the mouse wheel over the keys,\n"
                "or press ` and A, for less or more modulation; = and Backspace step the\n"
                "velocity softer and louder. Keys by position, as on a US keyboard.\n"
                "\n"
                "The menu (a right click outside the keys, the Menu key or Shift+F10)\n"
                "offers these choices too, and keeps them in\n"
                "$XDG_CONFIG_HOME/tonmira/tonmira.conf; an option given here wins over\n"
                "them for that run.\n").c_str(), stdout);
    // The empty line between the two parts is printed on its own, so neither translated text has
    // to carry it.
    std::fputs("\n", stdout);
    std::fputs(translate("Help", "MIDI in: a controller (a USB keyboard) lights the keys it plays and\n"
                "sounds through the output on the channel of --channel. Every hardware MIDI\n"
                "input is connected at start and when plugged in; any program may\n"
                "connect to the port \"Tonmira input\" (aconnect, a DAW).\n"
                "  -i, --input=PORT     connect only PORT: its number or address\n"
                "                       (20:0) as --list-inputs shows them, or a part\n"
                "                       of its name; 'none' connects nothing\n"
                "      --list-inputs    list the MIDI inputs one may connect and exit\n"
                "      --input-channel=keep\n"
                "                       pass what comes in on its own channels\n"
                "                       (default: moved to --channel, so that the\n"
                "                       instrument chosen plays it)\n"
                "      --no-thru        only light the keys; play nothing of it\n").c_str(), stdout);
}

// --list-outputs' and --list-inputs' lines: a device's number, then its name.
void printDevices(const std::vector<std::string>& names)
{
    // Counts from 0, the same numbering findMidiOutDevice accepts, so a number read here can be
    // given back to --output or --input.
    for (std::size_t i = 0; i < names.size(); ++i)
        std::printf("%zu  %s\n", i, printableName(names[i]).c_str());
}

// Returns the exit status as well as printing, so that a caller can report and leave in one
// statement.
int usageError(const std::string& what)
{
    std::fprintf(stderr, "tonmira: %s\nTry 'tonmira --help' for more information.\n", what.c_str());
    return 2;
}

// Reads a whole decimal number from `low` to `high`; -1 if `text` is not one.
int numberIn(const char* text, int low, int high)
{
    // Three digits are enough for the ranges used here, and the limit keeps the sum below far from
    // overflow. Leading zeros count towards it: "007" is 7, but "0127" is refused.
    if (!*text || std::strlen(text) > 3)
        return -1;
    // For "127" the value goes 1, 12, 127. A sign, a space or a decimal point makes the whole text
    // invalid, rather than ending the number early as atoi would.
    int value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return -1;
        value = value * 10 + (*c - '0');
    }
    // Since -1 means failure, low must not be negative.
    return value >= low && value <= high ? value : -1;
}

// Whether argv[i] is option `name` (--name VALUE or --name=VALUE) or its
// short `alias` (-x VALUE); its value in `value`. A missing value is said,
// and `status` becomes 2.
bool optionValue(int argc, char** argv, int& i, const char* name, const char* alias, const char*& value,
                 int& status)
{
    // i is advanced only when the value is a separate word, so the caller's loop then steps over
    // both. On a missing value the result is still true, with value left untouched: callers must
    // look at status before they read it.
    const std::string_view arg = argv[i];
    const std::size_t n = std::strlen(name);
    if (arg == name || (alias && arg == alias)) {
        if (i + 1 >= argc) {
            status = usageError("option '" + printableName(arg) + "' requires an argument");
            return true;
        }
        // The next word is taken whatever it looks like: "--output --help" looks for an output
        // called "--help".
        value = argv[++i];
        return true;
    }
    // The character after the name must be '=', which keeps options with a common beginning apart.
    // For "--velocity=90" n is 10, arg[10] is '=' and the value starts at 11; in
    // "--velocity-by-position" arg[10] is '-', so it does not match here.
    if (arg.size() > n && arg.substr(0, n) == name && arg[n] == '=') {
        value = argv[i] + n + 1;
        return true;
    }
    return false;
}

// Option `name` at argv[i] as a number from `low` to `high`: whether argv[i]
// is that option (then `given`); `status` becomes 2 (said) when its value is
// missing or out of range.
bool numberOption(int argc, char** argv, int& i, const char* name, int low, int high, int& value, bool& given,
                  int& status)
{
    const char* text = nullptr;
    if (!optionValue(argc, argv, i, name, nullptr, text, status))
        return false;
    given = true;
    // The missing value has already been reported, and text is still null.
    if (status >= 0)
        return true;
    // A bad number leaves -1 in value, so the options are not fit for use once status is 2.
    value = numberIn(text, low, high);
    if (value < 0) {
        std::fprintf(stderr, "tonmira: %s takes a number from %d to %d, not '%s'\n", name, low, high,
                     printableName(text).c_str());
        status = 2;
    }
    return true;
}

// --- Expression: --hold and --keymap ---------------------------------------

// --hold or --keymap at argv[i]: whether it is one of them; `status`
// becomes 2 (said) when a value is missing or --hold's is not one it takes.
bool expressionOption(int argc, char** argv, int& i, PlayOptions& options, int& status)
{
    const char* text = nullptr;
    if (optionValue(argc, argv, i, "--keymap", nullptr, text, status)) {
        // The map's name is only stored here, not checked; any text is accepted at this point.
        options.keymapGiven = true;
        if (status < 0)
            options.keymap = text;
        return true;
    }
    if (!optionValue(argc, argv, i, "--hold", nullptr, text, status))
        return false;
    options.holdGiven = true;
    if (status >= 0)
        return true;
    // The comparison is exact, so "Pedal" is refused. "classic" is stored as well as "pedal", so a
    // later --hold=classic undoes an earlier --hold=pedal.
    if (std::string_view(text) == "pedal" || std::string_view(text) == "classic") {
        options.holdPedal = std::string_view(text) == "pedal";
        return true;
    }
    std::fprintf(stderr, "tonmira: --hold takes classic or pedal, not '%s'\n", printableName(text).c_str());
    status = 2;
    return true;
}

// --buffer at argv[i]: whether it is that option; `status` becomes 2 (said)
// when its value is missing or not one of the periods offered.
bool bufferOption(int argc, char** argv, int& i, PlayOptions& options, int& status)
{
    const char* text = nullptr;
    if (!optionValue(argc, argv, i, "--buffer", nullptr, text, status))
        return false;
    options.bufferGiven = true;
    if (status >= 0)
        return true;
    // Compared as text, so only the plain spelling of a choice matches: "128" does, "0128" does
    // not. The message below spells out the sizes itself and has to follow kSynthBufferChoices.
    for (const int choice : kSynthBufferChoices)
        if (std::to_string(choice) == text) {
            options.bufferFrames = choice;
            return true;
        }
    std::fprintf(stderr, "tonmira: --buffer takes 64, 128, 256 or 512 frames, not '%s'\n", printableName(text).c_str());
    status = 2;
    return true;
}

// --- MIDI in's options, in one block ----------------------------------------

struct InputChoice {
    // Null when the option was not given; an empty value is not null, and is then looked up and
    // not found. It points at the argument's own characters, so moving argv's entries later does
    // not disturb it.
    const char* port = nullptr; // --input's value
    bool list = false;          // --list-inputs
};

// Whether argv[i] is one of MIDI in's options; `status` becomes 2 (said)
// for a value that is missing or not one it takes.
bool inputOption(int argc, char** argv, int& i, PlayOptions& options, InputChoice& choice, int& status)
{
    const std::string_view arg = argv[i];
    const char* text = nullptr;
    if (optionValue(argc, argv, i, "--input", "-i", choice.port, status)) {
        options.inputGiven = true;
        return true;
    }
    // Can safely come after --input, since optionValue does not take "--input-channel" for
    // "--input".
    if (optionValue(argc, argv, i, "--input-channel", nullptr, text, status)) {
        options.inputChannelGiven = true;
        if (status >= 0)
            return true;
        if (std::string_view(text) == "keep" || std::string_view(text) == "move") {
            options.keepInputChannel = std::string_view(text) == "keep";
        } else {
            std::fprintf(stderr, "tonmira: --input-channel takes 'keep' or 'move', not '%s'\n",
                         printableName(text).c_str());
            status = 2;
        }
        return true;
    }
    if (arg == "--no-thru") {
        options.thru = false;
        options.thruGiven = true;
        return true;
    }
    if (arg == "--list-inputs") {
        choice.list = true;
        return true;
    }
    return false;
}

// After the options: lists the inputs (0), or chooses the one asked for (-1
// to go on; 2, said, when it is not there).
int chooseInput(const InputChoice& choice, PlayOptions& options)
{
    // Listing wins over choosing: with both options given, the port is not looked up and a wrong
    // one gives no error.
    if (choice.list) {
        printDevices(midiInDeviceNames());
        return 0;
    }
    if (!choice.port)
        return -1;
    // Tested before any lookup, so "none" is not searched for as part of a port's name. Only this
    // lower-case spelling is special.
    if (std::string_view(choice.port) == "none") {
        options.input = MIDI_IN_NONE;
        return -1;
    }
    const char* port = choice.port;
    // The name is copied inside the callback, where it and the index come from the same list; a
    // list fetched separately could have changed in between.
    const int found = midiInChooseDevice([port, &options](const std::vector<std::string>& names) {
        const int index = findMidiOutDevice(names, port);
        if (index >= 0)
            options.inputName = names[std::size_t(index)];
        return index;
    });
    if (found < 0) {
        std::fprintf(stderr, "tonmira: there is no MIDI input '%s' (tonmira --list-inputs lists them)\n",
                     printableName(choice.port).c_str());
        return 2;
    }
    options.input = static_cast<UINT>(found);
    return -1;
}

} // namespace

// argc and argv are rewritten only when the loop runs to its end. An early return leaves argc as
// it was, with argv possibly partly moved, which is harmless as long as the caller exits with the
// status.
int readCommandLine(int& argc, char** argv, PlayOptions& options)
{
    const char* choice = nullptr;
    bool list = false;
    InputChoice input;
    // Where the next kept word goes; argv[0], the program's name, stays. It cannot pass i, so no
    // unread argument is overwritten. From "tonmira --channel 3 -style fusion" remain "tonmira
    // -style fusion" and argc 3.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // Fresh for each argument; -1 means nothing has gone wrong.
        int status = -1;
        // The chain stops at the first parser that claims the argument, so at most one of them
        // moves i or sets status. A repeated option overwrites the earlier value.
        if (numberOption(argc, argv, i, "--velocity", 1, 127, options.velocity, options.velocityGiven, status)
            || numberOption(argc, argv, i, "--channel", 1, 16, options.channel, options.channelGiven, status)
            || bufferOption(argc, argv, i, options, status)
            || expressionOption(argc, argv, i, options, status)
            || optionValue(argc, argv, i, "--output", "-o", choice, status)
            || inputOption(argc, argv, i, options, input, status)) {
            if (status >= 0)
                return status;
            continue;
        }
        const std::string_view arg = argv[i];
        // Acts at once: an error to the left of --help is reported instead, and whatever stands to
        // its right is not looked at.
        if (arg == "--help") {
            printHelp();
            return 0;
        }
        if (arg == "--version") {
            std::printf("tonmira " TONMIRA_VERSION "\n");
            return 0;
        }
        // Only noted here, so the remaining arguments are still checked before the list is
        // printed.
        if (arg == "--list-outputs" || arg == "-l") {
            list = true;
        } else if (arg == "--velocity-by-position") {
            options.velocityByPosition = true;
            options.velocityByPositionGiven = true;
        } else if (arg == "--reset-settings") {
            options.resetSettings = true;
        } else if (arg.substr(0, 2) == "--") {
            // Any other word with two dashes ends the run, so toolkit options must be written with
            // a single dash to get through.
            return usageError("unrecognized option '" + printableName(arg) + "'");
        } else {
            argv[kept++] = argv[i]; // the toolkit's
        }
    }
    argc = kept;
    // Restores the null entry that ends argv by convention, now at the shortened length.
    argv[argc] = nullptr;
    options.deviceGiven = choice != nullptr;

    // Comes before the outputs, so --list-inputs wins when both lists are asked for, and an
    // unknown input ends the run even with --list-outputs.
    if (const int status = chooseInput(input, options); status >= 0)
        return status;
    // With no output named, options.device keeps the value the caller passed in.
    if (!list && !choice)
        return -1;
    if (list) {
        printDevices(midiOutDeviceNames());
        return 0;
    }
    // The device as it is now, whatever comes or goes before it opens.
    const int found = midiOutChooseDevice(
        [choice](const std::vector<std::string>& names) { return findMidiOutDevice(names, choice); });
    if (found < 0) {
        std::fprintf(stderr, "tonmira: there is no MIDI output '%s' (tonmira --list-outputs lists them)\n",
                     printableName(choice).c_str());
        return 2;
    }
    options.device = static_cast<UINT>(found);
    return -1;
}

// The form of the choice decides how it is matched: all digits is a number, digits:digits an
// address, the rest part of a name. A number or address that fits no device gives -1 and is not
// tried as a name, so "49" with three devices fails even if a name contains 49.
int findMidiOutDevice(const std::vector<std::string>& names, std::string_view choice)
{
    const auto digits = [](std::string_view s) {
        // At most nine digits, so stoul below cannot overflow or throw. A longer run of digits is
        // searched for as a name.
        return !s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // An empty text would be found in every name and so pick the first device.
    if (choice.empty())
        return -1;
    if (digits(choice)) {
        const unsigned long n = std::stoul(std::string(choice));
        return n < names.size() ? static_cast<int>(n) : -1;
    }
    const std::size_t colon = choice.find(':');
    if (colon != std::string_view::npos && digits(choice.substr(0, colon)) && digits(choice.substr(colon + 1))) {
        // The space closes the address, so "128:1" does not match a name starting "128:10 ".
        const std::string prefix = std::string(choice) + " ";
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i].compare(0, prefix.size(), prefix) == 0)
                return static_cast<int>(i);
        return -1;
    }
    // Folds A to Z only, independent of the locale; other bytes, such as those of accented letters
    // in UTF-8, must match exactly.
    const auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    const std::string wanted = lower(choice);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (lower(names[i]).find(wanted) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}
