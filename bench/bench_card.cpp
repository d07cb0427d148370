// Key to sound at a sound card: the kernel's loopback card (snd-aloop, paced
// by its own timer), played on hw:Loopback,0 by whatever plays the card, heard
// here on its capture side, hw:Loopback,1. Each press is a note-on handed to
// the built-in synthesizer (which finds its output as the program does), the
// sound the first sample above -60 dBFS on the capture side, placed by the
// card's own sample clock. Beside it, in the same run, a reference: a command
// that plays what it reads on its standard input (pacat, pw-cat, aplay) fed
// with silence and a click at each press.
//   bench_card LABEL PRESSES [--held NOTES SINE-COMMAND] [--raw|--wav REFERENCE-COMMAND]
// Prints one Markdown row: LABEL, the synth's median, p10, p90 and max, and
// the reference's; a second row with the synth's figures of as many presses
// while a quieter note sounds (an organ held on another channel). With
// --held, a third row: NOTES organ notes held 2 s
// each by the synth at 128 frames, and as many 2 s sines played by
// SINE-COMMAND (a shell command, %s the sine's WAV file), each counted for
// gaps of silence on the capture side. Run it inside the VM, on a path tests/harness/cardlib.sh set up
// (bench/card.sh does).
#include "stats.h"

#include <synth/builtinsynth.h>
#include <mmsystem/mmsystem.h>

#include <alsa/asoundlib.h>

#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;
constexpr int kAudible = 33; // -60 dBFS of 16-bit full scale

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Reads the card's capture side all along. Frame k of it was played at
// zero + k / rate: zero is the least of (a read's time less the card's
// position then), the read that came soonest after the card moved on, among
// the recent reads.
class CardListener {
public:
    bool start(const char* device)
    {
        if (snd_pcm_open(&m_pcm, device, SND_PCM_STREAM_CAPTURE, 0) < 0)
            return false;
        // Near the asked buffer, not exactly: the loopback card holds the
        // second side it opens to the first one's buffer.
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        unsigned rate = kRate;
        snd_pcm_uframes_t period = 1200, buffer = 9600;
        if (snd_pcm_hw_params_any(m_pcm, hw) < 0
            || snd_pcm_hw_params_set_access(m_pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0
            || snd_pcm_hw_params_set_format(m_pcm, hw, SND_PCM_FORMAT_S16_LE) < 0
            || snd_pcm_hw_params_set_channels(m_pcm, hw, 2) < 0
            || snd_pcm_hw_params_set_rate_near(m_pcm, hw, &rate, nullptr) < 0 || rate != unsigned(kRate))
            return false;
        snd_pcm_hw_params_set_period_size_near(m_pcm, hw, &period, nullptr);
        snd_pcm_hw_params_set_buffer_size_near(m_pcm, hw, &buffer);
        if (snd_pcm_hw_params(m_pcm, hw) < 0)
            return false;
        m_thread = std::thread([this] { run(); });
        return true;
    }
    ~CardListener()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_pcm) snd_pcm_close(m_pcm);
    }
    /// The first frame above `level` at or after `from` (seconds on the
    /// steady clock, less 10 ms), as a time; nothing yet: a negative number.
    double heardAfter(double from, int level = kAudible)
    {
        std::lock_guard lock(m_mutex);
        if (m_zero > 1e17) return -1;
        const long first = std::max(0L, long((from - m_zero) * kRate) - kRate / 100) - m_base;
        for (long k = std::max(0L, first); k < long(m_samples.size()); ++k)
            if (std::abs(m_samples[std::size_t(k)]) > level)
                return m_zero + double(k + m_base) / kRate;
        return -1;
    }
    /// Whether the last `length` seconds read stayed at or below `level`.
    bool quietFor(double length, int level = kAudible)
    {
        std::lock_guard lock(m_mutex);
        const auto n = std::size_t(length * kRate);
        if (m_samples.size() < n) return false;
        for (std::size_t k = m_samples.size() - n; k < m_samples.size(); ++k)
            if (std::abs(m_samples[k]) > level) return false;
        return true;
    }
    /// The loudest of the last `length` seconds read.
    int peak(double length)
    {
        std::lock_guard lock(m_mutex);
        const std::size_t n = std::min(m_samples.size(), std::size_t(length * kRate));
        int most = 0;
        for (std::size_t k = m_samples.size() - n; k < m_samples.size(); ++k)
            most = std::max(most, std::abs(int(m_samples[k])));
        return most;
    }
    /// `length` seconds of what was captured from `from` on (seconds on
    /// the steady clock); empty where that was not all captured.
    std::vector<std::int16_t> between(double from, double length)
    {
        std::lock_guard lock(m_mutex);
        const long first = long((from - m_zero) * kRate) - m_base;
        const long n = long(length * kRate);
        if (m_zero > 1e17 || first < 0 || first + n > long(m_samples.size())) return {};
        return {m_samples.begin() + first, m_samples.begin() + first + n};
    }
    int overruns() const { return m_overruns; }

private:
    void run()
    {
        std::vector<std::int16_t> block(2 * 240);
        long total = 0;
        while (!m_stop) {
            const snd_pcm_sframes_t n = snd_pcm_readi(m_pcm, block.data(), 240);
            if (n < 0) {
                // An overrun breaks the timeline: it starts again.
                ++m_overruns;
                snd_pcm_recover(m_pcm, int(n), 1);
                std::lock_guard lock(m_mutex);
                m_samples.clear();
                m_base = 0;
                total = 0;
                m_zero = 1e18;
                continue;
            }
            snd_pcm_sframes_t delay = 0;
            snd_pcm_delay(m_pcm, &delay);
            const double now = seconds(Clock::now().time_since_epoch());
            std::lock_guard lock(m_mutex);
            for (snd_pcm_sframes_t i = 0; i < n; ++i)
                m_samples.push_back(block[std::size_t(2 * i)]);
            total += n;
            // The least, but let rise by 0.1 % of the time since the last
            // read: the card's timer and this clock drift apart (by 0.02 %
            // in the emulated guest, 13 ms in a minute), and a least kept
            // from the start would place later sounds too early.
            const double zero = now - double(total + delay) / kRate;
            m_zero = m_zero > 1e17 ? zero : std::min(m_zero + 1e-3 * (now - m_lastRead), zero);
            m_lastRead = now;
            // Kept: the last minute.
            if (m_samples.size() > std::size_t(120 * kRate)) {
                m_samples.erase(m_samples.begin(), m_samples.begin() + 60 * kRate);
                m_base += 60 * kRate;
            }
        }
    }

    snd_pcm_t* m_pcm = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_overruns{0};
    std::mutex m_mutex;
    std::vector<std::int16_t> m_samples; // the left channel, from frame m_base on
    long m_base = 0;
    double m_zero = 1e18;
    double m_lastRead = 0;
};

// The header of a 16-bit stereo WAV file at kRate holding `dataBytes`.
std::array<std::uint8_t, 44> wavHeader(std::uint32_t dataBytes)
{
    std::array<std::uint8_t, 44> h;
    auto u32 = [&h](std::size_t at, std::uint32_t v) { std::memcpy(h.data() + at, &v, 4); };
    auto u16 = [&h](std::size_t at, std::uint16_t v) { std::memcpy(h.data() + at, &v, 2); };
    std::memcpy(h.data(), "RIFF", 4); u32(4, 36 + dataBytes); std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    u32(16, 16); u16(20, 1); u16(22, 2); u32(24, kRate); u32(28, kRate * 4);
    u16(32, 4); u16(34, 16); std::memcpy(h.data() + 36, "data", 4); u32(40, dataBytes);
    return h;
}

// The reference: a command playing its standard input, fed silence in
// 64-frame pieces at the card's pace, and a 20 ms click at each press.
class Reference {
public:
    bool start(const std::vector<std::string>& command, bool wav)
    {
        int pipe[2];
        if (::pipe(pipe) != 0) return false;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(pipe[0], 0);
            close(pipe[0]);
            close(pipe[1]);
            std::vector<char*> argv;
            for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(pipe[0]);
        m_fd = pipe[1];
        if (wav) {
            const auto header = wavHeader(0xFFFFFFFFu - 44); // a stream of no set length
            (void)!write(m_fd, header.data(), header.size());
        }
        // A small pipe, written without waiting: silence the player is not
        // ready for is left out, so that a click never queues behind more
        // than a page of it.
        fcntl(m_fd, F_SETPIPE_SZ, 4096);
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        m_thread = std::thread([this] { run(); });
        return true;
    }
    ~Reference()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) close(m_fd);
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    /// Clicks with the next piece; returns when it was written (a negative
    /// number when the player took nothing for a second).
    double press()
    {
        m_click = true;
        for (int i = 0; i < 5000 && m_click; ++i) std::this_thread::sleep_for(std::chrono::microseconds(200));
        return m_click.exchange(false) ? -1 : double(m_pressedAt);
    }

private:
    void run()
    {
        constexpr int kPiece = 64;
        std::vector<std::int16_t> piece(2 * kPiece);
        int clickLeft = 0, phase = 0;
        timespec next;
        clock_gettime(CLOCK_MONOTONIC, &next);
        while (!m_stop) {
            const bool clicking = clickLeft > 0 || m_click;
            if (m_click && clickLeft == 0)
                clickLeft = kRate / 50;
            for (int i = 0; i < kPiece; ++i) {
                std::int16_t v = 0;
                if (clickLeft > 0) {
                    v = (phase++ / 24) % 2 ? 12000 : -12000; // 1 kHz square
                    --clickLeft;
                }
                piece[std::size_t(2 * i)] = piece[std::size_t(2 * i + 1)] = v;
            }
            // The click's pieces wait for room; silence does not.
            const double before = seconds(Clock::now().time_since_epoch());
            std::size_t done = 0;
            while (done < piece.size() * 2 && !m_stop) {
                const ssize_t n = write(m_fd, reinterpret_cast<char*>(piece.data()) + done, piece.size() * 2 - done);
                if (n > 0) done += std::size_t(n);
                else if (errno != EAGAIN) return;
                else if (!clicking && done == 0) break;
                else std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (m_click && clickLeft == kRate / 50 - kPiece) {
                m_pressedAt = before;
                m_click = false;
            }
            next.tv_nsec += long(1e9 * kPiece / kRate);
            if (next.tv_nsec >= 1000000000) { next.tv_nsec -= 1000000000; ++next.tv_sec; }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_click{false};
    std::atomic<double> m_pressedAt{0};
};

// PRESSES presses from silence: each after the card has been quiet for
// 0.3 s and a random 0.1 to 0.4 s more; its sound looked for 1.5 s. Quiet
// and sound are told apart at `level`: above the audible, where a quieter
// note keeps sounding all along.
std::vector<double> keyToSound(CardListener& card, int presses, const std::function<double()>& press,
                               const std::function<void()>& release, int level = kAudible)
{
    std::vector<double> ms;
    std::mt19937 random(31);
    for (int i = 0; i < presses; ++i) {
        for (int t = 0; t < 100 && !card.quietFor(0.3, level); ++t)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 300));
        const double at = press();
        if (at < 0) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        release();
        double heard = -1;
        for (int t = 0; t < 30 && heard < 0; ++t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            heard = card.heardAfter(at, level);
        }
        if (heard >= 0) ms.push_back(1000 * (heard - at));
        std::fprintf(stderr, "press %d: %s\n", i + 1, heard >= 0 ? std::to_string(1000 * (heard - at)).c_str() : "not heard");
    }
    return ms;
}

// The gaps in held sounds, counted as bench_synth counts them at a null sink.
struct HeldGaps {
    int sounds = 0, withGaps = 0, heard = 0;
    long gaps = 0, longest = 0;
    void add(const std::vector<std::int16_t>& s)
    {
        ++sounds;
        if (s.empty()) return;
        ++heard;
        const Gaps g = gapsIn(s, kRate);
        if (g.count)
            std::fprintf(stderr, "%ld gaps, the first %.1f ms after the onset\n", g.count, 1000.0 * g.firstAt / kRate);
        gaps += g.count;
        withGaps += g.count ? 1 : 0;
        longest = std::max(longest, g.longest);
    }
    std::string text() const
    {
        char t[120];
        std::snprintf(t, sizeof t, "%d of %d (%ld gaps, longest %ld samples)%s", withGaps, sounds, gaps, longest,
                      heard < sounds ? (", " + std::to_string(sounds - heard) + " not heard").c_str() : "");
        return t;
    }
};

constexpr double kHeldSeconds = 2.0;

// A held sound's 1.9 s from its onset, as the card played it: `start` sounds
// it (returning when, a negative number if it could not) and `stop` ends it.
std::vector<std::int16_t> heldSound(CardListener& card, const std::function<double()>& start,
                                    const std::function<void()>& stop)
{
    for (int t = 0; t < 100 && !card.quietFor(0.3); ++t)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double at = start();
    if (at < 0) return {};
    double heard = -1;
    for (int t = 0; t < 20 && heard < 0; ++t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        heard = card.heardAfter(at);
    }
    const double rest = kHeldSeconds - seconds(Clock::now().time_since_epoch()) + at;
    if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
    stop();
    if (heard < 0) return {};
    // The capture side reads a period at a time, behind the card.
    std::vector<std::int16_t> s;
    for (int t = 0; t < 40 && s.empty(); ++t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s = card.between(heard, kHeldSeconds - 0.1);
    }
    return s;
}

std::string figures(const std::vector<double>& ms, int presses)
{
    if (ms.empty()) return "no sound | – | – | –";
    char text[160];
    std::snprintf(text, sizeof text, "%.1f ms | %.1f ms | %.1f ms | %.1f ms%s", median(ms), percentile(ms, 10),
                  percentile(ms, 90), percentile(ms, 100),
                  int(ms.size()) < presses ? (" (" + std::to_string(ms.size()) + " heard)").c_str() : "");
    return text;
}
} // namespace

// CPU seconds (user and system) process PID has used so far, from
// /proc/PID/stat; -1 where it cannot be read.
double cpuSeconds(long pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* p = read ? std::strrchr(line, ')') : nullptr;
    if (!p) return -1;
    // After the name: state, then fields 4 to 13; utime and stime are 14 and 15.
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN); // a reference player that ends is only a row without figures
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_card LABEL PRESSES [--held NOTES SINE-COMMAND] [--raw|--wav REFERENCE-COMMAND...]\n");
        return 2;
    }
    const std::string label = argv[1];
    const int presses = std::atoi(argv[2]);
    int argi = 3, heldNotes = 0;
    std::string sineCommand;
    if (argc > argi + 2 && std::strcmp(argv[argi], "--held") == 0) {
        heldNotes = std::atoi(argv[argi + 1]);
        sineCommand = argv[argi + 2];
        argi += 3;
    }
    // The capture side takes the format the playing side chose: it is opened
    // once the card plays (a capture opened first would bind the player to
    // its format, which a server's sink may refuse).
    CardListener card;
    auto listen = [&card] {
        if (card.start("plughw:Loopback,1,0"))
            return true;
        std::fprintf(stderr, "bench_card: cannot record plughw:Loopback,1,0\n");
        return false;
    };
    bool listening = false;
    std::string synthRow = "no output | – | – | –", soundingRow = synthRow;
    {
        // No reverb or chorus: the tail of one note must not delay the next.
        BuiltinSynthDevice::Options options;
        options.effects = false;
        BuiltinSynthDevice synth(options);
        std::string detail;
        if (synth.open(detail) == 0) {
            auto send = [&synth](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
                synth.send(MidiMessage{{a, b, c}, std::uint8_t((a & 0xF0) == 0xC0 ? 2 : 3)});
            };
            // The SoundFont is read and the instrument's samples loaded first.
            send(0x90, 60, 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            send(0x80, 60, 64);
            if (!(listening = listen()))
                return 1;
            const std::vector<double> ms = keyToSound(
                card, presses,
                [&] { const double at = seconds(Clock::now().time_since_epoch()); send(0x90, 60, 100); return at; },
                [&] { send(0x80, 60, 64); });
            synthRow = figures(ms, presses);
            // While another note sounds, as when playing: an organ on the
            // second channel, well below the presses, held all along; each
            // press heard where the card goes above four times its level.
            send(0xB1, 7, 24);
            send(0xC1, 19, 0);
            send(0x91, 48, 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            const int level = std::max(kAudible, 4 * card.peak(0.5));
            std::fprintf(stderr, "held organ's peak: %d\n", level / 4);
            const std::vector<double> sounding = keyToSound(
                card, presses,
                [&] { const double at = seconds(Clock::now().time_since_epoch()); send(0x90, 60, 127); return at; },
                [&] { send(0x80, 60, 64); }, level);
            send(0x81, 48, 64);
            soundingRow = figures(sounding, presses);
            synth.close();
        } else {
            std::fprintf(stderr, "bench_card: the built-in synthesizer found no output: %s\n", detail.c_str());
        }
    }
    HeldGaps synthGaps, sineGaps;
    if (heldNotes > 0 && listening) {
        BuiltinSynthDevice::Options options;
        options.bufferFrames = 128;
        BuiltinSynthDevice synth(options);
        std::string detail;
        if (synth.open(detail) == 0) {
            auto send = [&synth](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
                synth.send(MidiMessage{{a, b, c}, std::uint8_t((a & 0xF0) == 0xC0 ? 2 : 3)});
            };
            send(0xC0, 19, 0); // Church Organ: it keeps its level while held
            send(0x90, 60, 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            send(0x80, 60, 64);
            for (int i = 0; i < heldNotes; ++i) {
                synthGaps.add(heldSound(
                    card, [&] { const double at = seconds(Clock::now().time_since_epoch()); send(0x90, 60, 100); return at; },
                    [&] { send(0x80, 60, 64); }));
                std::fprintf(stderr, "held note %d: %ld gaps so far\n", i + 1, synthGaps.gaps);
            }
            synth.close();
        }
        // The reference: a 2 s sine at middle C, played by the path's own
        // player at the same buffer.
        const std::string file = "/tmp/tonmira-bench-sine.wav";
        if (FILE* f = sineCommand.empty() ? nullptr : std::fopen(file.c_str(), "wb")) {
            const std::uint32_t frames = std::uint32_t(kHeldSeconds * kRate) + kRate / 2;
            const auto header = wavHeader(frames * 4);
            std::fwrite(header.data(), 1, header.size(), f);
            for (std::uint32_t k = 0; k < frames; ++k) {
                const auto v = std::int16_t(8000 * std::sin(2 * M_PI * 261.63 * double(k) / kRate));
                std::fwrite(&v, 2, 1, f);
                std::fwrite(&v, 2, 1, f);
            }
            std::fclose(f);
            std::vector<char> command(sineCommand.size() + file.size() + 40);
            std::snprintf(command.data(), command.size(), (sineCommand + " 2>/dev/null &").c_str(), file.c_str());
            for (int i = 0; i < heldNotes; ++i)
                sineGaps.add(heldSound(
                    card, [&] { const double at = seconds(Clock::now().time_since_epoch());
                                return std::system(command.data()) == 0 ? at : -1; },
                    [] {}));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            std::remove(file.c_str());
        }
    }
    std::string referenceRow = "– | – | – | –";
    if (argc > argi + 1) {
        std::vector<std::string> command(argv + argi + 1, argv + argc);
        Reference reference;
        if (reference.start(command, std::strcmp(argv[argi], "--wav") == 0)) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            if (!listening && !(listening = listen()))
                return 1;
            const std::vector<double> ms =
                keyToSound(card, presses, [&] { return reference.press(); }, [] {});
            referenceRow = figures(ms, presses);
        }
    }
    // CARD_REST="20 120": the first key after that many seconds of silence
    // each (the stream rests after 10 s), and the CPU of this process and of
    // CARD_SERVER_PID over a minute awake (a short key every 4 s, so the
    // stream never rests) and a minute resting.
    std::string restRow;
    if (const char* rests = std::getenv("CARD_REST"); rests && *rests && listening) {
        const long server = std::getenv("CARD_SERVER_PID") ? std::atol(std::getenv("CARD_SERVER_PID")) : 0;
        BuiltinSynthDevice::Options options;
        options.effects = false;
        BuiltinSynthDevice synth(options);
        std::string detail;
        if (synth.open(detail) == 0) {
            auto send = [&synth](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
                synth.send(MidiMessage{{a, b, c}, std::uint8_t((a & 0xF0) == 0xC0 ? 2 : 3)});
            };
            auto key = [&](int holdMs) {
                const double at = seconds(Clock::now().time_since_epoch());
                send(0x90, 60, 100);
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                send(0x80, 60, 64);
                return at;
            };
            key(500);
            std::string cells;
            std::istringstream list(rests);
            for (int rest; list >> rest;) {
                key(200);
                std::this_thread::sleep_for(std::chrono::seconds(rest));
                const double at = key(200);
                double heard = -1;
                for (int t = 0; t < 60 && heard < 0; ++t) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    heard = card.heardAfter(at);
                }
                char cell[64];
                if (heard >= 0) std::snprintf(cell, sizeof cell, "%.1f ms", 1000 * (heard - at));
                else std::snprintf(cell, sizeof cell, "not heard");
                std::fprintf(stderr, "first key after %d s: %s\n", rest, cell);
                cells += " after " + std::to_string(rest) + " s: " + cell + " |";
            }
            auto share = [&](const std::function<void()>& minute) {
                const double me0 = cpuSeconds(getpid()), sv0 = server ? cpuSeconds(server) : -1;
                const auto from = Clock::now();
                minute();
                const double wall = seconds(Clock::now() - from);
                const double me1 = cpuSeconds(getpid()), sv1 = server ? cpuSeconds(server) : -1;
                char cell[96];
                std::snprintf(cell, sizeof cell, "program %.2f %%, server %s", 100 * (me1 - me0) / wall,
                              sv0 >= 0 && sv1 >= 0 ? (std::to_string(100 * (sv1 - sv0) / wall).substr(0, 4) + " %").c_str() : "–");
                return std::string(cell);
            };
            const std::string awake = share([&] { for (int i = 0; i < 15; ++i) { key(100); std::this_thread::sleep_for(std::chrono::milliseconds(3900)); } });
            std::this_thread::sleep_for(std::chrono::seconds(12));
            const std::string resting = share([] { std::this_thread::sleep_for(std::chrono::seconds(60)); });
            restRow = "| " + label + " |" + cells + " " + awake + " | " + resting + " |";
            synth.close();
        }
    }
    std::printf("| %s | %d | %s | %s |%s\n", label.c_str(), presses, synthRow.c_str(), referenceRow.c_str(),
                card.overruns() ? (" " + std::to_string(card.overruns()) + " overruns").c_str() : "");
    std::printf("| %s | %d | %s |\n", label.c_str(), presses, soundingRow.c_str());
    if (heldNotes > 0)
        std::printf("| %s | %s | %s |\n", label.c_str(),
                    synthGaps.text().c_str(), sineGaps.sounds ? sineGaps.text().c_str() : "none");
    if (!restRow.empty()) std::printf("%s\n", restRow.c_str());
    return 0;
}
