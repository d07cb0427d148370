/*
 * Decides which sequencer ports are connected unasked and which a user may pick, and keeps what
 * each source holds down so that it can be turned off later. follow() drops whatever
 * isChannelMessage() refuses and turns the rest into bits per source; release() turns those bits
 * back into messages and forgets the source. A source has a map entry only while at least one of
 * its notes or pedals is held.
 */
#include "inputrules.h"

namespace {

// The system client's ports (the timer, the announcements).
constexpr int kSystemClient = 0;

MidiMessage message3(std::uint8_t status, std::uint8_t a, std::uint8_t b)
{
    MidiMessage m;
    m.bytes = {status, a, b};
    m.size = 3;
    return m;
}

} // namespace

bool isController(const SequencerPort& port)
{
    return port.kernel && port.client != kSystemClient && !isMidiThrough(port.clientName)
        && !isOwnSequencerClient(port.clientName);
}

// Returns indices into `ports`, so they are good only for that same list. Unlike isController(),
// this keeps ports that are not the kernel's, and "Midi Through".
std::vector<std::size_t> choosableInputs(const std::vector<SequencerPort>& ports)
{
    std::vector<std::size_t> choosable;
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (ports[i].client != kSystemClient && !isOwnSequencerClient(ports[i].clientName))
            choosable.push_back(i);
    return choosable;
}

bool isChannelMessage(const MidiMessage& message)
{
    const std::uint8_t status = message.bytes[0];
    if (status < 0x80 || status >= 0xF0)
        return false;
    const int kind = status & 0xF0;
    // Program change and channel pressure carry one data byte, the other kinds two: 0xC5 needs
    // size 2, 0x95 size 3.
    const std::uint8_t needed = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    return message.size == needed && message.bytes[1] < 0x80 && (needed == 2 || message.bytes[2] < 0x80);
}

void HeldBySource::follow(Source source, const MidiMessage& message)
{
    if (!isChannelMessage(message))
        return;
    const int kind = message.bytes[0] & 0xF0;
    const int channel = message.bytes[0] & 0x0F;
    // Channel 2, note 60 gives 2 * 128 + 60 = 316. The data byte was checked to be below 0x80, so
    // the index stays within 2047.
    const std::size_t note = std::size_t(channel) * 128 + message.bytes[1];
    if (kind == 0x90 && message.bytes[2] > 0) {
        m_held[source].notes.set(note);
        return;
    }
    const auto it = m_held.find(source);
    // A source without an entry holds nothing, so only a pedal press still matters; the rest
    // return before operator[] adds an entry.
    if (it == m_held.end() && !(kind == 0xB0 && message.bytes[1] == 64 && message.bytes[2] >= 64))
        return;
    Held& held = m_held[source];
    // A 0x90 that gets this far has velocity 0, since the others returned above.
    if (kind == 0x80 || kind == 0x90) {
        held.notes.reset(note);
    } else if (kind == 0xB0 && message.bytes[1] == 64) {
        held.pedals.set(std::size_t(channel), message.bytes[2] >= 64);
    } else if (kind == 0xB0 && (message.bytes[1] == 120 || message.bytes[1] == 123)) {
        for (std::size_t n = 0; n < 128; ++n)
            held.notes.reset(std::size_t(channel) * 128 + n);
    }
    if (held.notes.none() && held.pedals.none())
        m_held.erase(source);
}

std::vector<MidiMessage> HeldBySource::release(Source source)
{
    std::vector<MidiMessage> off;
    const auto it = m_held.find(source);
    if (it == m_held.end())
        return off;
    const Held& held = it->second;
    // The reverse of the index in follow(): 316 gives status 0x82 and note 60.
    for (std::size_t i = 0; i < held.notes.size(); ++i)
        if (held.notes[i])
            off.push_back(message3(static_cast<std::uint8_t>(0x80 | (i / 128)), static_cast<std::uint8_t>(i % 128), 0));
    for (std::size_t channel = 0; channel < 16; ++channel)
        if (held.pedals[channel])
            off.push_back(message3(static_cast<std::uint8_t>(0xB0 | channel), 64, 0));
    // `held` refers into this entry, so erasing waits until both loops are done.
    m_held.erase(it);
    return off;
}

std::vector<MidiMessage> HeldBySource::releaseClient(int client)
{
    std::vector<MidiMessage> off;
    std::vector<Source> sources;
    for (const auto& [source, held] : m_held)
        if (source.first == client)
            sources.push_back(source);
    // release() erases from m_held, which would invalidate the iterator of a loop over the map
    // itself; hence the keys are collected first.
    for (const Source& source : sources) {
        std::vector<MidiMessage> more = release(source);
        off.insert(off.end(), more.begin(), more.end());
    }
    return off;
}
