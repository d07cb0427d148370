// A MIDI output device for tests and benchmarks: it keeps every message it
// is given, with the word the port was given for it, and can be told to fail.
#pragma once

#include <midi/mididevice.h>
#include <midi/midiresult.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// What the recording device saw; shared between the test and the device.
class MidiRecorder {
public:
    struct Entry {
        std::uint32_t word;     ///< the short message as given to the port
        MidiMessage message;    ///< the complete message after expansion
        std::chrono::steady_clock::time_point time;
    };

    std::vector<Entry> entries;
    std::string deviceName = "Recording device";
    int opens = 0;
    int closes = 0;
    bool isOpen = false;
    /// Told of each message as it is recorded, and of the close (a test that
    /// watches another process writes them out as they come).
    std::function<void(const Entry&)> onSend;
    std::function<void()> onClose;

    /// Fails the next `count` sends with `code` (count < 0: every send until
    /// told otherwise). Failed sends are not recorded.
    void failSends(int count, std::uint32_t code = MIDIERR_SENDFAILED);
    /// Fails the next open with `code` and `detail`.
    void failOpen(std::uint32_t code, std::string detail = {});

    /// Words recorded, in order.
    std::vector<std::uint32_t> words() const;
    void clear() { entries.clear(); }

    // Used by the device.
    std::uint32_t takeOpenFailure(std::string& detail);
    bool takeSendFailure(std::uint32_t& code);

private:
    int m_failSends = 0;
    std::uint32_t m_sendCode = 0;
    std::uint32_t m_openCode = 0;
    std::string m_openDetail;
};

/// A recording device on its own, outside any port (benchmarks use it as the
/// baseline: a device called with no layer in between). What it is sent
/// outside a port records the message's own bytes as its word.
std::unique_ptr<MidiDevice> makeRecordingDevice(std::shared_ptr<MidiRecorder> recorder);

/// Makes the device list one recording device reporting to `recorder`; it
/// becomes device 0. It records the words the port was given.
void installRecordingDevice(std::shared_ptr<MidiRecorder> recorder);

/// Makes the device list empty: the machine has no MIDI output at all.
void installNoDevices();

/// Brings back the real device list.
void restoreSystemDevices();
