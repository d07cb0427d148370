// MIDI in for the keyboard window: what comes in from a controller lights
// its key and goes on to the output on the window's channel. The pure parts
// here; the window's handlers for it are TForm1's (midiinput.cpp).
#pragma once

#include <mmsystem/mmsystem.h>

#include <bitset>
#include <cstdint>
#include <vector>

extern UINT MidiInDevice;      ///< the input's sources: MIDI_IN_CONTROLLERS unless chosen
extern bool MidiInThru;        ///< what comes in goes on to the output (not with --no-thru)
extern bool MidiInKeepChannel; ///< passed on on its own channel, not moved to MidiChannel

/// The colour of a key that a note coming in holds down.
inline constexpr std::uint32_t kIncomingColor = 0xFF8000;

/// `word` (status in the low byte) moved to channel `channel` (0 to 15), or
/// as it came when `channel` is below 0.
DWORD thruWord(DWORD word, int channel);

/// The notes that came in and are held, for the keys' lights, and what the
/// input made sound at the output, for clearing it.
class IncomingNotes {
public:
    /// A note-on from a controller (channel as it came) holds its key lit;
    /// a note-off lets go of it.
    void press(int channel, int note) { m_lit.set(index(channel, note)); }
    void release(int channel, int note) { m_lit.reset(index(channel, note)); }
    /// All Notes Off or All Sound Off on `channel`.
    void releaseChannel(int channel);
    bool lit(int note) const;
    /// Whether any note held is below `note`, or above it.
    bool anyBelow(int note) const;
    bool anyAbove(int note) const;
    bool anyLit() const { return m_lit.any(); }

    /// What was sent to the output: a note sounding on `channel` there, a
    /// sustain pedal down.
    void sounding(int channel, int note, bool on) { m_sounding.set(index(channel, note), on); }
    void pedal(int channel, bool down) { m_pedals.set(std::size_t(channel & 15), down); }
    /// Whether the output holds nothing of the input's.
    bool silent() const { return m_sounding.none() && m_pedals.none(); }
    /// The words that turn off all that the output holds of the input's
    /// (note-offs, pedal-ups), and forgets it and the lights.
    std::vector<DWORD> clear();

private:
    static std::size_t index(int channel, int note) { return std::size_t(channel & 15) * 128 + std::size_t(note & 127); }
    std::bitset<16 * 128> m_lit;
    std::bitset<16 * 128> m_sounding;
    std::bitset<16> m_pedals;
};
