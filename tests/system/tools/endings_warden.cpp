// The guardian of endings_host: the program's own guardian, reaching the
// recording device through the journal file named in TONMIRA_JOURNAL. Once
// the host is gone without turning its notes off, it writes the note-offs the
// device would have been sent ("off 60"), then "close", as the device does.
#include "journalline.h"

#include <mmsystem/guardian.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

class JournalReach : public GuardReach {
public:
    void chosen(std::uint16_t, GuardTarget) override {}

    void silence(std::uint16_t, GuardTarget, const SoundingNotes& notes,
                 std::chrono::steady_clock::time_point) override
    {
        const char* path = std::getenv("TONMIRA_JOURNAL");
        const int journal = path ? ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
        if (journal < 0)
            return;
        std::string lines;
        for (const MidiMessage& message : restoringMessages(notes))
            lines += journalLine(message) + "\n";
        lines += "close\n";
        [[maybe_unused]] const ssize_t n = ::write(journal, lines.data(), lines.size());
        ::close(journal);
    }
};

} // namespace

int main()
{
    return guardianMain(std::make_unique<JournalReach>());
}
