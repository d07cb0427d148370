/*
 * Holds the one table that says which computer key plays which panel, and answers lookups from it.
 * The table is shared by the whole program: panelForKey searches it, keyMapInUse hands it out, and
 * useKeyMap replaces it whole. chooseKeyMap turns a choice into such a table, either a built-in
 * one or a file read into memory and checked by parseKeyMap. Parsing fills a separate list, so a
 * half-read map never plays.
 */
#include "keytable.h"

#include <keyboard/keycodes.h>
#include <keyboard/keymaps.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

const std::array<KeyBinding, 25> kKeyTable = {{
    {'Q', 1}, {'W', 3}, {'E', 5}, {'R', 6}, {'T', 8}, {'Y', 10}, {'U', 12}, {'I', 13},
    {'Z', 12}, {'X', 13}, {'D', 14}, {'C', 15}, {'F', 16}, {'V', 17}, {'B', 18}, {'H', 19},
    {'N', 20}, {'J', 21}, {'M', 22}, {'K', 23},
    {VK_OEM_COMMA, 24}, {VK_OEM_PERIOD, 25}, {VK_OEM_1 /* semicolon */, 26},
    {VK_OEM_2 /* slash */, 27}, {VK_OEM_7 /* apostrophe */, 28},
}};

const std::array<KeyBinding, 37> kFullKeyTable = {{
    {'Z', 1}, {'S', 2}, {'X', 3}, {'D', 4}, {'C', 5}, {'V', 6}, {'G', 7}, {'B', 8}, {'H', 9},
    {'N', 10}, {'J', 11}, {'M', 12}, {VK_OEM_COMMA, 13}, {'L', 14}, {VK_OEM_PERIOD, 15},
    {VK_OEM_1, 16}, {VK_OEM_2, 17},
    {'Q', 18}, {'2', 19}, {'W', 20}, {'3', 21}, {'E', 22}, {'4', 23}, {'R', 24}, {'T', 25},
    {'6', 26}, {'Y', 27}, {'7', 28}, {'U', 29}, {'I', 30}, {'9', 31}, {'O', 32}, {'0', 33},
    {'P', 34}, {VK_OEM_MINUS, 35}, {VK_OEM_4, 36}, {VK_OEM_6, 37},
}};

namespace {

// Must stay below kKeyTable, which it copies at start-up. It is never empty.
std::vector<KeyBinding> g_keyMap(kKeyTable.begin(), kKeyTable.end());

// The key a US keyboard prints `c` on.
std::uint16_t keyOfCharacter(char c)
{
    // Virtual-key codes of letters are their capitals, so 'q' and 'Q' give the same key.
    if (c >= 'a' && c <= 'z')
        return static_cast<std::uint16_t>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return static_cast<std::uint16_t>(c);
    static const struct { char c; std::uint16_t key; } punctuation[] = {
        {'`', VK_OEM_3}, {'-', VK_OEM_MINUS}, {'=', VK_OEM_PLUS}, {'[', VK_OEM_4}, {']', VK_OEM_6},
        {'\\', VK_OEM_5}, {';', VK_OEM_1}, {'\'', VK_OEM_7}, {',', VK_OEM_COMMA}, {'.', VK_OEM_PERIOD},
        {'/', VK_OEM_2},
    };
    for (const auto& p : punctuation)
        if (p.c == c)
            return p.key;
    return 0;
}

// The keys that are the window's own: hold, the modifiers, the instrument
// list's navigation, Tab's way between controls.
bool isReserved(std::uint16_t key)
{
    switch (key) {
    case VK_SPACE: case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_TAB:
    case VK_ESCAPE: case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT: case VK_PRIOR:
    case VK_NEXT: case VK_HOME: case VK_END:
        return true;
    default:
        return false;
    }
}

// A note by name (C3, F#4, Bb5) or number; -1 when it is neither.
int noteOf(const std::string& text)
{
    // The limit of three digits keeps std::stoi from overflowing; the range is left to the caller.
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return text.size() <= 3 ? std::stoi(text) : -1;
    static const int steps[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text.size() < 2)
        return -1;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G')
        return -1;
    // The octave belongs to the letter, not to the sounding note: Bb5 is 11 - 1 + 6 * 12 = 82, and
    // Cb4 is 0 - 1 + 5 * 12 = 59, the same as B3.
    int note = steps[letter - 'A'];
    std::size_t at = 1;
    if (text[at] == '#')
        ++note, ++at;
    else if (text[at] == 'b')
        --note, ++at;
    // Exactly one octave digit must remain, so "C10" and "C#" are refused. The length is tested
    // first, before the digit is looked at.
    if (at + 1 != text.size() || text[at] < '0' || text[at] > '9')
        return -1;
    return note + (text[at] - '0' + 1) * 12;
}

} // namespace

int panelForKey(std::uint16_t key)
{
    for (const KeyBinding& binding : g_keyMap) {
        if (binding.key == key)
            return binding.panel;
    }
    return 0;
}

// Searches the built-in table rather than the one in use, so the answer stays the same whatever
// map plays.
bool isClassicKey(std::uint16_t key)
{
    return std::any_of(kKeyTable.begin(), kKeyTable.end(), [key](const KeyBinding& b) { return b.key == key; });
}

// This is the live table, not a copy: iterators into it don't survive a call to useKeyMap.
const std::vector<KeyBinding>& keyMapInUse()
{
    return g_keyMap;
}

void useKeyMap(std::vector<KeyBinding> bindings)
{
    if (bindings.empty())
        g_keyMap.assign(kKeyTable.begin(), kKeyTable.end());
    else
        g_keyMap = std::move(bindings);
}

bool parseKeyMap(std::string_view text, std::vector<KeyBinding>& bindings, std::string& fault)
{
    bindings.clear();
    int lineNumber = 0;
    const auto fail = [&](const std::string& what) {
        fault = "line " + std::to_string(lineNumber) + ": " + what;
        bindings.clear();
        return false;
    };
    std::size_t start = 0;
    while (start < text.size()) {
        // Without the min, a last line with no newline would give npos, and end + 1 would wrap to
        // 0 and start over.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line(text.substr(start, end - start));
        start = end + 1;
        // Blank and comment lines count too, so a fault names the line an editor shows.
        ++lineNumber;
        // A comment starts with a word's '#', not a sharp's.
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.resize(i);
                break;
            }
        // Extraction skips a trailing carriage return as blank, so files with Windows line ends
        // read the same.
        std::istringstream words(line);
        std::string position, noteText, more;
        if (!(words >> position))
            continue;
        if (!(words >> noteText))
            return fail("'" + position + "' has no note");
        if (words >> more)
            return fail("more than a key and a note");
        const std::uint16_t key = position.size() == 1 ? keyOfCharacter(position[0])
                                                       : virtualKeyFromKeyName(position.c_str());
        if (key == 0)
            return fail("no key is named '" + position + "'");
        if (isReserved(key))
            return fail("'" + position + "' is the window's own key");
        const int note = noteOf(noteText);
        if (note < 0)
            return fail("'" + noteText + "' is no note (C3, F#4, Bb5 or 48 to 84)");
        if (note < 48 || note > 84)
            return fail("note '" + noteText + "' is not on the keyboard (C3 to C6, 48 to 84)");
        // Panels count from 1 at note 48: note 60 is panel 13, note 84 panel 37.
        const int panel = note - 47;
        for (const KeyBinding& b : bindings)
            if (b.key == key)
                return fail("'" + position + "' has a note already");
        if (std::count_if(bindings.begin(), bindings.end(), [panel](const KeyBinding& b) { return b.panel == panel; }) >= 2)
            return fail("note '" + noteText + "' has two keys already");
        bindings.push_back({key, panel});
    }
    if (bindings.empty()) {
        lineNumber = std::max(lineNumber, 1);
        return fail("no key plays a note");
    }
    return true;
}

std::string chooseKeyMap(const std::string& choice)
{
    if (choice.empty() || choice == "classic") {
        useKeyMap({});
        return {};
    }
    if (choice == "full") {
        useKeyMap({kFullKeyTable.begin(), kFullKeyTable.end()});
        return {};
    }
    // Goes first so that each failing return below leaves the classic map playing, as its message
    // says.
    useKeyMap({});
    std::ifstream file(choice, std::ios::binary);
    if (!file)
        return "key map " + choice + ": " + std::strerror(errno) + "; the classic map plays";
    // Far more than any map needs: a mistaken path to a large file is no map.
    constexpr std::streamsize kMost = 64 * 1024;
    // One byte beyond the limit tells a file of exactly 64 kB, which is accepted, from a longer
    // one. A shorter file ends the read early, and gcount gives its true size.
    std::string buffer(kMost + 1, '\0');
    file.read(buffer.data(), kMost + 1);
    buffer.resize(static_cast<std::size_t>(file.gcount()));
    if (buffer.size() > std::size_t(kMost))
        return "key map " + choice + ": more than 64 kB, no key map; the classic map plays";
    std::vector<KeyBinding> bindings;
    std::string fault;
    if (!parseKeyMap(buffer, bindings, fault))
        return "key map " + choice + ", " + fault + "; the classic map plays";
    useKeyMap(std::move(bindings));
    return {};
}
