// The window's side of MIDI in: the input opened with the window and closed
// before it, what comes in handled on the window's thread. Beside the
// classic handlers, which it calls as a click or a key would.
#include "midiinput.h"
#include "midimain.h"

#include <vcl/types.h>

UINT MidiInDevice = MIDI_IN_CONTROLLERS;
bool MidiInThru = true;
bool MidiInKeepChannel = false;

DWORD thruWord(DWORD word, int channel)
{
    if (channel < 0 || (word & 0xFF) < 0x80 || (word & 0xF0) == 0xF0)
        return word;
    return (word & ~DWORD(0x0F)) | DWORD(channel & 0x0F);
}

void IncomingNotes::releaseChannel(int channel)
{
    for (int note = 0; note < 128; ++note)
        m_lit.reset(index(channel, note));
}

bool IncomingNotes::lit(int note) const
{
    for (int channel = 0; channel < 16; ++channel)
        if (m_lit[index(channel, note)])
            return true;
    return false;
}

bool IncomingNotes::anyBelow(int note) const
{
    for (int n = 0; n < note && n < 128; ++n)
        if (lit(n))
            return true;
    return false;
}

bool IncomingNotes::anyAbove(int note) const
{
    for (int n = note + 1; n < 128; ++n)
        if (lit(n))
            return true;
    return false;
}

std::vector<DWORD> IncomingNotes::clear()
{
    std::vector<DWORD> words;
    for (std::size_t i = 0; i < m_sounding.size(); ++i)
        if (m_sounding[i])
            words.push_back(DWORD(0x80 | (i / 128)) | DWORD(i % 128) << 8);
    for (std::size_t channel = 0; channel < 16; ++channel)
        if (m_pedals[channel])
            words.push_back(DWORD(0xB0 | channel) | DWORD(64) << 8);
    m_lit.reset();
    m_sounding.reset();
    m_pedals.reset();
    return words;
}

namespace {

// On the input's thread: the message goes to the window's.
void midiInArrived(HMIDIIN, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    if (msg != MIM_DATA)
        return;
    auto* form = reinterpret_cast<TForm1*>(instance);
    runOnWindowThread(form, [form, word = DWORD(param1)] { form->midiInData(word); });
}

} // namespace

void TForm1::openMidiIn()
{
    // No sequencer, no input: the window plays as ever.
    if (midiInOpen(&m_midiIn, MidiInDevice, reinterpret_cast<DWORD_PTR>(&midiInArrived),
                   reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) == MMSYSERR_NOERROR)
        midiInStart(m_midiIn);
}

void TForm1::closeMidiIn()
{
    if (m_midiIn)
        midiInClose(m_midiIn);
    m_midiIn = nullptr;
    // What the input's thread posted before it ended is not played now.
    m_midiInClosed = true;
    clearIncoming();
}

void TForm1::midiInData(DWORD word)
{
    if (m_midiInClosed)
        return;
    const int status = word & 0xFF;
    const int kind = status & 0xF0;
    const int channel = status & 0x0F;
    const int data1 = (word >> 8) & 0x7F;
    const int data2 = (word >> 16) & 0x7F;
    if (status < 0x80 || kind == 0xF0)
        return;
    const int outChannel = MidiInKeepChannel ? channel : MidiChannel;
    const DWORD out = thruWord(word, outChannel);
    if (kind == 0xC0 && outChannel == MidiChannel) {
        if (!MidiInThru)
            return;
        // Chosen on the controller as in the list, which says it.
        ListBox1->setItemIndex(data1);
        ListBox1Click(ListBox1);
        return;
    }
    if (kind == 0x90 && data2 > 0) {
        m_incoming.press(channel, data1);
        if (MidiInThru && sendThru(out))
            m_incoming.sounding(outChannel, data1, true);
    } else if (kind == 0x80 || kind == 0x90) {
        m_incoming.release(channel, data1);
        // Held as a key's note is, until "Stop All Notes".
        if (MidiInThru && !Hold->isChecked() && sendThru(out))
            m_incoming.sounding(outChannel, data1, false);
    } else if (kind == 0xB0 && (data1 == 120 || data1 == 123)) {
        m_incoming.releaseChannel(channel);
        if (MidiInThru && sendThru(out))
            for (int note = 0; note < 128; ++note)
                m_incoming.sounding(outChannel, note, false);
    } else if (MidiInThru && sendThru(out) && kind == 0xB0 && data1 == 64) {
        m_incoming.pedal(outChannel, data2 >= 64);
    }
    showIncoming();
}

bool TForm1::sendThru(DWORD word)
{
    const MMRESULT result = midiOutShortMsg(MidiOutHandle, word);
    LastStatus = result == MMSYSERR_NOERROR ? BYTE(word & 0xFF) : 0;
    if (result == MIDIERR_DEVICELOST)
        ReportMidiError(static_cast<int>(result));
    return result == MMSYSERR_NOERROR;
}

void TForm1::clearIncoming()
{
    const bool lit = m_incoming.anyLit();
    for (DWORD word : m_incoming.clear())
        sendThru(word);
    if (lit)
        showIncoming();
}

void TForm1::showIncoming()
{
    const int lowest = kLowestNote + OctaveOffset;
    for (int i = 0; i < kKeyCount; ++i)
        m_keys[std::size_t(i)]->setMark(m_incoming.lit(lowest + i) ? kIncomingColor : clNone);
    Panel38->setMark(m_incoming.anyBelow(lowest) ? kIncomingColor : clNone);
    Panel39->setMark(m_incoming.anyAbove(lowest + kKeyCount - 1) ? kIncomingColor : clNone);
}
