#include "guardian.h"
#include "mmsystem.h"
#include "runningstatus.h"
#include "sequencer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

// How long the guardian waits for a synth whose queue is full (stopped, or
// busy) to make room for the note-offs.
constexpr auto kPatience = std::chrono::seconds(5);

// The descriptor the guardian reads the program's records from.
constexpr int kGuardianPipe = 3;

// Every record is six bytes: what, the port's id (two bytes), three more.
constexpr std::size_t kRecordSize = 6;
enum : std::uint8_t { kTarget = 'T', kMessage = 'M', kForget = 'F' };
using Record = std::array<std::uint8_t, kRecordSize>;
static_assert(sizeof(Record) == kRecordSize, "records are written to the pipe as they lie in memory");

Record record(std::uint8_t what, std::uint16_t id, std::uint8_t a = 0, std::uint8_t b = 0, std::uint8_t c = 0)
{
    return {what, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), a, b, c};
}

// What sounds where, by the records: the guardian's, and the program's own
// copy, from which a new guardian is told all of it.
class GuardBook {
public:
    struct Guarded {
        GuardTarget target;
        SoundingNotes sounding;
    };

    // Follows `r`; the port it names, and whether it chose (or let go of) a
    // target.
    bool take(const std::uint8_t* r, std::uint16_t& id)
    {
        id = static_cast<std::uint16_t>(r[1] | r[2] << 8);
        switch (r[0]) {
        case kTarget:
            m_ports[id] = {GuardTarget{static_cast<GuardTarget::Kind>(r[3]), r[4], r[5]}, {}};
            return true;
        case kMessage:
            if (const auto it = m_ports.find(id); it != m_ports.end()) {
                MidiMessage message;
                message.bytes = {r[3], r[4], r[5]};
                message.size = static_cast<std::uint8_t>(messageLength(r[3]));
                followSounding(it->second.sounding, message);
            }
            return false;
        case kForget:
            m_ports.erase(id);
            return true;
        }
        return false;
    }

    GuardTarget target(std::uint16_t id) const
    {
        const auto it = m_ports.find(id);
        return it == m_ports.end() ? GuardTarget{} : it->second.target;
    }

    // The records that tell a guardian that knows nothing all of it.
    std::vector<Record> replay() const
    {
        std::vector<Record> records;
        for (const auto& [id, port] : m_ports) {
            records.push_back(record(kTarget, id, port.target.kind, port.target.client, port.target.port));
            for (std::size_t i = 0; i < kPedalDown; ++i)
                if (port.sounding[i])
                    records.push_back(record(kMessage, id, static_cast<std::uint8_t>(0x90 | (i / 128)),
                                             static_cast<std::uint8_t>(i % 128), 1));
            // What a channel has left away from rest, as a message that
            // leaves it so (any value off rest will do: only the undoing is sent).
            for (std::uint8_t channel = 0; channel < 16; ++channel) {
                if (port.sounding[kPedalDown + channel])
                    records.push_back(record(kMessage, id, static_cast<std::uint8_t>(0xB0 | channel), 64, 127));
                if (port.sounding[kBent + channel])
                    records.push_back(record(kMessage, id, static_cast<std::uint8_t>(0xE0 | channel), 0, 0));
                if (port.sounding[kModulated + channel])
                    records.push_back(record(kMessage, id, static_cast<std::uint8_t>(0xB0 | channel), 1, 127));
            }
        }
        return records;
    }

    const std::map<std::uint16_t, Guarded>& ports() const { return m_ports; }

private:
    std::map<std::uint16_t, Guarded> m_ports;
};

// Writes `records` to `fd` whole, never waiting: at most PIPE_BUF at a time,
// which a pipe takes whole or not at all, so that a guardian that does not
// keep up misses records rather than the key waiting, and never reads half
// of one.
void writeRecords(int fd, const Record* records, std::size_t count)
{
    constexpr std::size_t kPerWrite = PIPE_BUF / kRecordSize;
    for (std::size_t at = 0; at < count; at += kPerWrite) {
        const std::size_t n = std::min(kPerWrite, count - at);
        if (::write(fd, records + at, n * kRecordSize) < 0)
            return;
    }
}

// The program's side: the guardian's pipe, the book, and the thread that
// replaces a guardian that died. Made once and never destroyed: the thread
// may be looking at it while the process ends.
class Keeper {
public:
    explicit Keeper(std::vector<std::string> paths) : m_paths(std::move(paths)) {}

    bool running() const { return !m_gaveUp.load(std::memory_order_relaxed); }

    void tell(const Record& r)
    {
        std::lock_guard lock(m_mutex);
        if (m_pipe < 0)
            return;
        std::uint16_t id;
        m_book.take(r.data(), id);
        writeRecords(m_pipe, &r, 1);
    }

    // Starts the first guardian and the thread that keeps one running.
    void start()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!spawn())
                return;
        }
        try {
            std::thread([this] { watch(); }).detach();
        } catch (...) {
            giveUp("no thread to watch it");
        }
    }

private:
    // A guardian, told what sounds before it runs (the program may be killed
    // the moment after). Under the lock.
    bool spawn()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return giveUp(std::strerror(errno));
        // The guardian's end goes to its descriptor 3, which the spawn's
        // dup2 clears of close-on-exec only when it is not 3 already.
        if (fds[0] == kGuardianPipe) {
            const int moved = ::fcntl(fds[0], F_DUPFD_CLOEXEC, kGuardianPipe + 1);
            const int error = errno;
            ::close(fds[0]);
            fds[0] = moved;
            if (moved < 0) {
                ::close(fds[1]);
                return giveUp(std::strerror(error));
            }
        }
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        const std::vector<Record> replay = m_book.replay();
        writeRecords(fds[1], replay.data(), replay.size());

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // Nothing of the program's held open but the pipe: a terminal or a
        // pipe read to its end is the program's, not the guardian's, and so
        // is every descriptor it inherited.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[0], kGuardianPipe);
        posix_spawn_file_actions_addclosefrom_np(&actions, kGuardianPipe + 1);
        // A session of its own: what kills the program's process group (a
        // shell's kill of the job, timeout, the terminal's end) leaves it to
        // turn the notes off. No signal of the program's blocked, ignored or
        // caught: the guardian sets its own.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        pid_t child = -1;
        int rc = ENOENT;
        std::string tried;
        for (const std::string& path : m_paths) {
            // Its own name only: the path may hold the program's.
            const std::string name = path.substr(path.rfind('/') + 1);
            char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
            rc = ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv, environ);
            if (rc == 0)
                break;
            if (rc != ENOENT) {
                tried = path + ": " + std::strerror(rc);
                break;
            }
            tried += (tried.empty() ? "not found: " : ", ") + path;
        }
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (rc != 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return giveUp(tried.empty() ? std::string("it is nowhere") : tried);
        }
        closePipe();
        // The read end stays open here as well, never read: should the
        // guardian be gone, a write then finds the pipe full rather than
        // raising SIGPIPE.
        m_pipe = fds[1];
        m_readEnd = fds[0];
        m_pid = child;
        m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
        m_started = std::chrono::steady_clock::now();
        return true;
    }

    void closePipe()
    {
        for (int* fd : {&m_pipe, &m_readEnd, &m_pidfd})
            if (*fd >= 0)
                ::close(std::exchange(*fd, -1));
    }

    // No guardian can run: said once, and the ports tell nothing more.
    bool giveUp(const std::string& why)
    {
        closePipe();
        m_pid = -1;
        if (!m_gaveUp.exchange(true)) {
            std::fprintf(stderr,
                         "tonmira: no guardian can run (%s): notes left sounding on a MIDI synthesizer stay on "
                         "should Tonmira be killed\n",
                         why.c_str());
            std::fflush(stderr);
        }
        return false;
    }

    // Waits for the guardian to end (it ends only once the program is gone,
    // unless it is killed or crashes), reaps it, and starts another.
    void watch()
    {
        for (;;) {
            pid_t pid;
            int pidfd;
            {
                std::lock_guard lock(m_mutex);
                pid = m_pid;
                pidfd = m_pidfd;
            }
            if (pid <= 0)
                return;
            // Readable once the guardian has ended; a kernel without process
            // descriptors is asked five times a second.
            pollfd ended{pidfd, POLLIN, 0};
            if (pidfd < 0 || ::poll(&ended, 1, -1) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
            if (reaped == 0 || (reaped < 0 && errno != ECHILD))
                continue;
            std::lock_guard lock(m_mutex);
            // One that dies as soon as it starts will do so again.
            const bool atOnce = std::chrono::steady_clock::now() - m_started < std::chrono::seconds(2);
            m_quickDeaths = atOnce ? m_quickDeaths + 1 : 0;
            if (m_quickDeaths >= 3) {
                giveUp("it ended as soon as it started, three times");
                return;
            }
            if (!spawn())
                return;
        }
    }

    const std::vector<std::string> m_paths;
    std::mutex m_mutex;
    GuardBook m_book;
    int m_pipe = -1;    // the write end; -1 where no guardian runs
    int m_readEnd = -1;
    int m_pidfd = -1;
    pid_t m_pid = -1;
    std::chrono::steady_clock::time_point m_started;
    int m_quickDeaths = 0;
    std::atomic<bool> m_gaveUp{false};
};

Keeper* g_keeper = nullptr;

void tell(const Record& r)
{
    if (g_keeper)
        g_keeper->tell(r);
}

// The synths on the sequencer, reached from a client of the guardian's own
// whose one port nobody can list or pick.
class SequencerReach : public GuardReach {
public:
    // The client is made now, while all is well, not when memory may be
    // short (the program killed for want of it); and the synth is known by
    // more than its number, which another client takes once it is gone.
    void chosen(std::uint16_t id, GuardTarget target) override
    {
        m_identities.erase(id);
        if (target.kind != GuardTarget::Sequencer)
            return;
        if (SequencerClient* client = sequencer()) {
            SequencerIdentity identity;
            if (client->identify(target.client, target.port, identity))
                m_identities[id] = identity;
        }
    }

    void silence(std::uint16_t id, GuardTarget target, const SoundingNotes& notes,
                 std::chrono::steady_clock::time_point deadline) override
    {
        if (target.kind != GuardTarget::Sequencer || notes.none())
            return;
        SequencerClient* client = sequencer();
        if (!client)
            return;
        // A synth gone, whose number another client took since, is a
        // stranger: its notes are not the program's.
        const auto known = m_identities.find(id);
        SequencerIdentity now;
        if (known == m_identities.end() || !client->identify(target.client, target.port, now) ||
            !known->second.sameAs(now))
            return;
        for (const MidiMessage& message : restoringMessages(notes)) {
            // A synth whose queue is full gets a moment to read it.
            int rc;
            while ((rc = client->sendTo(target.client, target.port, message)) == -EAGAIN || rc == -ENOMEM) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (rc < 0)
                return; // the synth is gone too
        }
        // The guardian's client ends once it is done, and a synth that
        // listens to the sequencer's announcements is told so in the same
        // queue: those notices are to find room, or the sequencer empties
        // the whole queue, these note-offs with it.
        for (int room; (room = client->inputRoom(target.client)) >= 0 && room < kGuardianEndNotices;) {
            if (std::chrono::steady_clock::now() >= deadline)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    SequencerClient* sequencer()
    {
        if (!m_sequencer) {
            std::string error;
            m_sequencer = SequencerClient::openHidden("Tonmira guardian", error);
        }
        return m_sequencer.get();
    }

    std::map<std::uint16_t, SequencerIdentity> m_identities; // who the synth was when the port chose it
    std::unique_ptr<SequencerClient> m_sequencer;
};

class Guardian {
public:
    explicit Guardian(std::unique_ptr<GuardReach> reach) : m_reach(std::move(reach)) {}

    void take(const std::uint8_t* record)
    {
        std::uint16_t id;
        if (m_book.take(record, id))
            m_reach->chosen(id, m_book.target(id));
    }

    // The program is gone: what it left sounding is turned off.
    void silence()
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (const auto& [id, port] : m_book.ports())
            if (port.target.kind != GuardTarget::None)
                m_reach->silence(id, port.target, port.sounding, deadline);
    }

private:
    std::unique_ptr<GuardReach> m_reach;
    GuardBook m_book;
};

} // namespace

std::unique_ptr<GuardReach> makeSequencerReach()
{
    return std::make_unique<SequencerReach>();
}

int guardianMain(std::unique_ptr<GuardReach> reach)
{
    const int fd = kGuardianPipe;
    struct stat pipe {};
    if (::fstat(fd, &pipe) != 0 || !S_ISFIFO(pipe.st_mode)) {
        std::fprintf(stderr, "%s: Tonmira starts this program, which stands guard over its notes\n",
                     std::string(kGuardianExecutable).c_str());
        return 2;
    }
    // Whatever started it: nothing held open but the pipe and the three
    // standard descriptors.
    ::close_range(fd + 1, ~0U, 0);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const pid_t program = ::getppid();
    // A session of its own (the program's spawn gives it one already).
    ::setsid();
    // Ctrl+C at the terminal, a hang-up or a polite end reach the program,
    // which ends in order and tells the guardian; the guardian itself waits
    // for the pipe.
    for (int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
        std::signal(signal, SIG_IGN);
    [[maybe_unused]] const int rc = ::chdir("/");

    Guardian guardian(std::move(reach));
    std::uint8_t buffer[kRecordSize * 512];
    std::size_t held = 0;
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, 1000);
        if (ready == 0) {
            // The pipe is the sign; this is for a write end some other
            // child of the program still holds.
            if (::getppid() != program)
                break;
            continue;
        }
        if (ready < 0 && errno != EINTR)
            break;
        if (ready < 0)
            continue;
        const ssize_t n = ::read(fd, buffer + held, sizeof buffer - held);
        if (n == 0)
            break; // the program is gone
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            break;
        }
        held += static_cast<std::size_t>(n);
        std::size_t at = 0;
        for (; held - at >= kRecordSize; at += kRecordSize)
            guardian.take(buffer + at);
        std::memmove(buffer, buffer + at, held - at);
        held -= at;
    }
    guardian.silence();
    return 0;
}

void followSounding(SoundingNotes& notes, const MidiMessage& m)
{
    const int channel = m.bytes[0] & 0x0F;
    switch (m.bytes[0] & 0xF0) {
    case 0x90:
        notes[channel * 128 + (m.bytes[1] & 0x7F)] = m.bytes[2] != 0;
        break;
    case 0x80:
        notes[channel * 128 + (m.bytes[1] & 0x7F)] = false;
        break;
    case 0xB0:
        if (m.bytes[1] == 120 || m.bytes[1] == 123) // all sound off, all notes off
            for (int note = 0; note < 128; ++note)
                notes[channel * 128 + note] = false;
        if (m.bytes[1] == 64)
            notes[kPedalDown + channel] = m.bytes[2] >= 64;
        if (m.bytes[1] == 1)
            notes[kModulated + channel] = m.bytes[2] != 0;
        if (m.bytes[1] == 121) { // reset all controllers
            notes[kPedalDown + channel] = false;
            notes[kBent + channel] = false;
            notes[kModulated + channel] = false;
        }
        break;
    case 0xE0:
        notes[kBent + channel] = m.bytes[1] != 0x00 || m.bytes[2] != 0x40;
        break;
    }
}

std::vector<MidiMessage> restoringMessages(const SoundingNotes& notes)
{
    std::vector<MidiMessage> out;
    const auto add = [&out](int status, int data1, int data2) {
        MidiMessage m;
        m.bytes = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1), static_cast<std::uint8_t>(data2)};
        m.size = 3;
        out.push_back(m);
    };
    for (int channel = 0; channel < 16; ++channel) {
        if (notes[kPedalDown + channel])
            add(0xB0 | channel, 64, 0);
        if (notes[kBent + channel])
            add(0xE0 | channel, 0x00, 0x40);
        if (notes[kModulated + channel])
            add(0xB0 | channel, 1, 0);
    }
    for (std::size_t i = 0; i < kPedalDown; ++i)
        if (notes[i])
            add(0x80 | int(i / 128), int(i % 128), 0);
    return out;
}

bool guardianRunning()
{
    return g_keeper && g_keeper->running();
}

void guardianTarget(std::uint16_t id, GuardTarget target)
{
    tell(record(kTarget, id, target.kind, target.client, target.port));
}

void guardianMessage(std::uint16_t id, const MidiMessage& message)
{
    tell(record(kMessage, id, message.bytes[0], message.bytes[1], message.bytes[2]));
}

void guardianForget(std::uint16_t id)
{
    tell(record(kForget, id));
}

void midiOutStartGuardian()
{
    // Only where something outlives the process: the built-in synth ends
    // with it, a synth on the sequencer does not.
    if (haveSequencer())
        startGuardian(kGuardianExecutable);
}

std::vector<std::string> guardianPaths(const std::string& executable, std::string_view name)
{
    std::vector<std::string> paths;
    if (executable.starts_with('/'))
        paths.push_back(executable.substr(0, executable.rfind('/') + 1) + std::string(name));
    paths.push_back(std::string(TONMIRA_GUARDIAN_DIR) + "/" + std::string(name));
    return paths;
}

void startGuardian(std::string_view name)
{
    if (g_keeper)
        return;
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    g_keeper = new Keeper(guardianPaths(n > 0 ? std::string(self, std::size_t(n)) : "", name));
    g_keeper->start();
}
