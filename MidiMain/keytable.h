// Which computer keys play which piano keys. The classic map: the upper
// letter row plays the white keys of the lowest octave; the lower row plays
// white keys from B up, with the black keys on the row above where a piano
// has them. The full map reaches every key; a file may give a map of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct KeyBinding {
    std::uint16_t key; ///< virtual-key code of the physical key (US names)
    int panel;         ///< key panel number, 1 for p1

    bool operator==(const KeyBinding&) const = default;
};

extern const std::array<KeyBinding, 25> kKeyTable;

/// Every one of the 37 keys by position, two rows to an octave and a half:
/// Z to / with S D G H J L ; above them play C3 to E4, Q to ] with the
/// digits and - above them F4 to C6.
extern const std::array<KeyBinding, 37> kFullKeyTable;

/// The panel number for `key` in the map in use, 0 when the key plays nothing.
int panelForKey(std::uint16_t key);

/// Whether `key` plays a note in the classic map.
bool isClassicKey(std::uint16_t key);

/// The map in use.
const std::vector<KeyBinding>& keyMapInUse();

/// Plays `bindings` from now on (the classic map until then, and again
/// after an empty list).
void useKeyMap(std::vector<KeyBinding> bindings);

/// Reads a key map: one binding a line, a key's position and a note,
/// "AD01 F4" or "q 65" ('#' starts a comment). A position is a keymap's
/// name for it (AD01, TLDE, BKSL) or the character its key carries on a
/// US keyboard; a note a name (C3, F#4, Bb5) or number from C3 (48) to
/// C6 (84). At most two keys play one note, a key plays one note only,
/// and the space bar, modifiers and the instrument list's keys are not
/// to be had. Returns false with `fault` as "line N: what is wrong".
bool parseKeyMap(std::string_view text, std::vector<KeyBinding>& bindings, std::string& fault);

/// Puts the map `choice` names in use: "classic", "full" or a file's path.
/// Returns what went wrong (the classic map plays then), empty when nothing.
std::string chooseKeyMap(const std::string& choice);
