#include "guardian.h"
#include "mmsystem.h"
#include "runningstatus.h"
#include "sequencer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The pipe's write end in the program; -1 where no guardian runs.
int g_pipe = -1;

// How long the guardian waits for a synth whose queue is full (stopped, or
// busy) to make room for the note-offs.
constexpr auto kPatience = std::chrono::seconds(5);

// The guardian's process id until it has ended and been reaped: should it
// end before the program, it is not left a zombie.
std::atomic<pid_t> g_guardianPid{0};
struct sigaction g_previousChildAction {};

void childEnded(int signal, siginfo_t* info, void* context)
{
    const int saved = errno;
    if (const pid_t guardian = g_guardianPid.load(); guardian > 0 && ::waitpid(guardian, nullptr, WNOHANG) == guardian)
        g_guardianPid.store(0);
    errno = saved;
    if (g_previousChildAction.sa_flags & SA_SIGINFO) {
        if (g_previousChildAction.sa_sigaction)
            g_previousChildAction.sa_sigaction(signal, info, context);
    } else if (g_previousChildAction.sa_handler != SIG_DFL && g_previousChildAction.sa_handler != SIG_IGN) {
        g_previousChildAction.sa_handler(signal);
    }
}

void reapWhenEnded(pid_t child)
{
    g_guardianPid.store(child);
    struct sigaction action {};
    action.sa_sigaction = childEnded;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, &g_previousChildAction);
    if (::waitpid(child, nullptr, WNOHANG) == child)
        g_guardianPid.store(0);
}

// Every record is six bytes: what, the port's id (two bytes), three more.
constexpr std::size_t kRecordSize = 6;
enum : std::uint8_t { kTarget = 'T', kMessage = 'M', kForget = 'F' };

void tell(std::uint8_t what, std::uint16_t id, std::uint8_t a = 0, std::uint8_t b = 0, std::uint8_t c = 0)
{
    if (g_pipe < 0)
        return;
    const std::uint8_t record[kRecordSize] = {what, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                              a, b, c};
    // Never waits: a write this small is whole or not at all, and a guardian
    // that does not keep up misses a record rather than the key waiting.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe, record, sizeof record);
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
        const std::uint16_t id = static_cast<std::uint16_t>(record[1] | record[2] << 8);
        switch (record[0]) {
        case kTarget: {
            Guarded& port = m_ports[id] = {GuardTarget{static_cast<GuardTarget::Kind>(record[3]), record[4], record[5]}, {}};
            m_reach->chosen(id, port.target);
            break;
        }
        case kMessage:
            if (const auto it = m_ports.find(id); it != m_ports.end()) {
                MidiMessage message;
                message.bytes = {record[3], record[4], record[5]};
                message.size = static_cast<std::uint8_t>(messageLength(record[3]));
                followSounding(it->second.sounding, message);
            }
            break;
        case kForget:
            m_ports.erase(id);
            m_reach->chosen(id, GuardTarget{});
            break;
        }
    }

    // The program is gone: what it left sounding is turned off.
    void silence()
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (const auto& [id, port] : m_ports)
            if (port.target.kind != GuardTarget::None)
                m_reach->silence(id, port.target, port.sounding, deadline);
    }

private:
    struct Guarded {
        GuardTarget target;
        SoundingNotes sounding;
    };

    std::unique_ptr<GuardReach> m_reach;
    std::map<std::uint16_t, Guarded> m_ports;
};

[[noreturn]] void guard(int fd, pid_t program, std::unique_ptr<GuardReach> reach)
{
    ::prctl(PR_SET_NAME, "tonmira-guard");
    // A session of its own: what kills the program's process group (a
    // shell's kill of the job, timeout, the terminal's end) leaves it to
    // turn the notes off.
    ::setsid();
    // Ctrl+C at the terminal, a hang-up or a polite end reach the program,
    // which ends in order and tells the guardian; the guardian itself waits
    // for the pipe.
    for (int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
        std::signal(signal, SIG_IGN);
    // Nothing of the caller's held open: a terminal or a pipe read to its end
    // is the program's, not the guardian's.
    if (const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0) {
        for (int std = 0; std < 3; ++std)
            ::dup2(null, std);
        ::close(null);
    }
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
    ::_exit(0);
}

} // namespace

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
    return g_pipe >= 0;
}

void guardianTarget(std::uint16_t id, GuardTarget target)
{
    tell(kTarget, id, target.kind, target.client, target.port);
}

void guardianMessage(std::uint16_t id, const MidiMessage& message)
{
    tell(kMessage, id, message.bytes[0], message.bytes[1], message.bytes[2]);
}

void guardianForget(std::uint16_t id)
{
    tell(kForget, id);
}

void midiOutStartGuardian()
{
    // Only where something outlives the process: the built-in synth ends
    // with it, a synth on the sequencer does not.
    if (haveSequencer())
        startGuardian(std::make_unique<SequencerReach>());
}

void startGuardian(std::unique_ptr<GuardReach> reach)
{
    if (g_pipe >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t program = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (child == 0) {
        ::close(fds[1]);
        guard(fds[0], program, std::move(reach));
    }
    // The read end stays open here as well, never read: should the guardian
    // be gone, a write then finds the pipe full rather than raising SIGPIPE.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    g_pipe = fds[1];
    reapWhenEnded(child);
}
