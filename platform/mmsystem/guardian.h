// The guardian: an executable of its own (notewarden), started at launch,
// that learns through a pipe which notes sound where, and once the program
// is gone without turning them off (killed, crashed, ended at once by the
// toolkit) turns them off at the device it played. Its name and command line
// do not hold the program's, so that kill idioms that match the program by
// name leave it. The port layer tells it; the program keeps the same book,
// so that a guardian that dies is replaced and told again what sounds.
// Nothing here blocks.
#pragma once

#include <midi/mididevice.h>

#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// What one port has left changed on its synth: the notes sounding
/// (channel * 128 + note), then for each channel whether its sustain pedal is
/// down (kPedalDown + channel), its pitch bent (kBent + channel) and its
/// modulation up (kModulated + channel).
inline constexpr std::size_t kPedalDown = 16 * 128, kBent = kPedalDown + 16, kModulated = kBent + 16;
using SoundingNotes = std::bitset<kModulated + 16>;

/// Follows `message` in `notes`: a note-on sets its note, a note-off or a
/// note-on of velocity 0 clears it, all sound off and all notes off clear
/// their channel's notes; the sustain pedal (controller 64), the pitch bend
/// and modulation (controller 1) are set away from rest or back to it, and
/// reset all controllers puts the three back.
void followSounding(SoundingNotes& notes, const MidiMessage& message);

/// Whether `message` can change what sounds (what the guardian is told).
inline bool changesSounding(const MidiMessage& message)
{
    const int kind = message.bytes[0] & 0xF0;
    const int controller = message.bytes[1];
    return kind == 0x80 || kind == 0x90 || kind == 0xE0
           || (kind == 0xB0 && (controller == 120 || controller == 123 || controller == 121 || controller == 64
                                || controller == 1));
}

/// The messages that undo what `notes` says is changed, in the order to send
/// them: each channel's pedal up, bend centred and modulation at 0 first
/// (a pedal left down would hold the notes turned off after it), then the
/// note-offs.
std::vector<MidiMessage> restoringMessages(const SoundingNotes& notes);

/// Whether a guardian stands for this process (one runs, or its replacement
/// is being started); false where none can run.
bool guardianRunning();

/// Port `id` now plays `target` (None: nothing to guard; its notes are
/// forgotten either way).
void guardianTarget(std::uint16_t id, GuardTarget target);
/// Port `id`'s device took `message`.
void guardianMessage(std::uint16_t id, const MidiMessage& message);
/// Port `id` is closed: its notes are the program's own business.
void guardianForget(std::uint16_t id);

/// How the guardian reaches what the ports played, in its own process: the
/// synths on the sequencer (makeSequencerReach, the program's guardian's);
/// a test's guardian that stands in for them gives its own.
class GuardReach {
public:
    virtual ~GuardReach() = default;
    /// Port `id` plays `target` from now on: who is there is learnt now,
    /// while all is well (the program may later be killed for want of memory).
    virtual void chosen(std::uint16_t id, GuardTarget target) = 0;
    /// The program is gone: turns off `notes` at `target`, where port `id`
    /// left them sounding, waiting for a full queue until `deadline` at most.
    virtual void silence(std::uint16_t id, GuardTarget target, const SoundingNotes& notes,
                         std::chrono::steady_clock::time_point deadline) = 0;
};

/// The program's guardian's way: the synths on the sequencer, from a client
/// of its own, each checked to be the one the port chose before it is sent
/// anything.
std::unique_ptr<GuardReach> makeSequencerReach();

/// The guardian executable's whole work (its main): reads the pipe on
/// descriptor 3 until the program is gone, then has `reach` silence what
/// sounds. Closes every other descriptor it inherited. Returns the exit
/// status (2: not started by the program, no pipe).
int guardianMain(std::unique_ptr<GuardReach> reach);

/// The program's guardian's file name.
inline constexpr std::string_view kGuardianExecutable = "notewarden";

/// Where the guardian `name` is looked for, in order, for the program at
/// `executable` (its resolved path): beside it where that is known and
/// absolute (the build tree), then where it is installed. Never a path
/// relative to the working directory.
std::vector<std::string> guardianPaths(const std::string& executable, std::string_view name);

/// Starts the guardian `name` (as midiOutStartGuardian does with the
/// program's, wherever there is something to reach), and a thread that
/// replaces it should it die, telling the new one what sounds. Where none
/// can run, says so once on stderr. Call once at launch, before the ports
/// open.
void startGuardian(std::string_view name);
