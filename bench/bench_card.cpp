// Key to sound at a sound card: the kernel's loopback card (snd-aloop, paced
// by its own timer), played on hw:Loopback,0 by whatever plays the card, heard
// here on its capture side, hw:Loopback,1. Each press is a note-on handed to
// the built-in synthesizer (which finds its output as the program does), the
// sound the first sample above -60 dBFS on the capture side, placed by the
// card's own sample clock. Beside it, in the same run, a reference: a command
// that plays what it reads on its standard input (pacat, pw-cat, aplay) fed
// with silence and a click at each press.
//   bench_card LABEL PRESSES [--raw|--wav REFERENCE-COMMAND]
// Prints one Markdown row: LABEL, the synth's median, p10, p90 and max, and
// the reference's. Run it inside the VM, on a path tests/vm/cardlib.sh set
// up (bench/card.sh does).
#include "stats.h"

#include <synth/builtinsynth.h>
#include <mmsystem/mmsystem.h>

#include <alsa/asoundlib.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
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
// position then), the read that came soonest after the card moved on.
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
    /// The first audible frame at or after `from` (seconds on the steady
    /// clock, less 10 ms), as a time; nothing yet: a negative number.
    double heardAfter(double from)
    {
        std::lock_guard lock(m_mutex);
        if (m_zero > 1e17) return -1;
        const long first = std::max(0L, long((from - m_zero) * kRate) - kRate / 100) - m_base;
        for (long k = std::max(0L, first); k < long(m_samples.size()); ++k)
            if (std::abs(m_samples[std::size_t(k)]) > kAudible)
                return m_zero + double(k + m_base) / kRate;
        return -1;
    }
    /// Whether the last `length` seconds read were silent.
    bool quietFor(double length)
    {
        std::lock_guard lock(m_mutex);
        const auto n = std::size_t(length * kRate);
        if (m_samples.size() < n) return false;
        for (std::size_t k = m_samples.size() - n; k < m_samples.size(); ++k)
            if (std::abs(m_samples[k]) > kAudible) return false;
        return true;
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
            m_zero = std::min(m_zero, now - double(total + delay) / kRate);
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
};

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
        if (wav) writeWavHeader();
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
    void writeWavHeader()
    {
        auto u32 = [](std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); };
        auto u16 = [](std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); };
        std::uint8_t h[44];
        std::memcpy(h, "RIFF", 4); u32(h + 4, 0xFFFFFFFFu - 8); std::memcpy(h + 8, "WAVEfmt ", 8);
        u32(h + 16, 16); u16(h + 20, 1); u16(h + 22, 2); u32(h + 24, kRate); u32(h + 28, kRate * 4);
        u16(h + 32, 4); u16(h + 34, 16); std::memcpy(h + 36, "data", 4); u32(h + 40, 0xFFFFFFFFu - 44);
        (void)!write(m_fd, h, sizeof h);
    }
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
// 0.3 s and a random 0.1 to 0.4 s more; its sound looked for 1.5 s.
std::vector<double> keyToSound(CardListener& card, int presses, const std::function<double()>& press,
                               const std::function<void()>& release)
{
    std::vector<double> ms;
    std::mt19937 random(31);
    for (int i = 0; i < presses; ++i) {
        for (int t = 0; t < 100 && !card.quietFor(0.3); ++t)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 300));
        const double at = press();
        if (at < 0) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        release();
        double heard = -1;
        for (int t = 0; t < 30 && heard < 0; ++t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            heard = card.heardAfter(at);
        }
        if (heard >= 0) ms.push_back(1000 * (heard - at));
        std::fprintf(stderr, "press %d: %s\n", i + 1, heard >= 0 ? std::to_string(1000 * (heard - at)).c_str() : "not heard");
    }
    return ms;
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

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN); // a reference player that ends is only a row without figures
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_card LABEL PRESSES [--raw|--wav REFERENCE-COMMAND...]\n");
        return 2;
    }
    const std::string label = argv[1];
    const int presses = std::atoi(argv[2]);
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
    std::string synthRow = "no output | – | – | –";
    {
        // No reverb or chorus: the tail of one note must not delay the next.
        BuiltinSynthDevice::Options options;
        options.effects = false;
        BuiltinSynthDevice synth(options);
        std::string detail;
        if (synth.open(detail) == 0) {
            auto send = [&synth](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
                synth.send(MidiMessage{{a, b, c}, 3});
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
            synth.close();
        } else {
            std::fprintf(stderr, "bench_card: the built-in synthesizer found no output: %s\n", detail.c_str());
        }
    }
    std::string referenceRow = "– | – | – | –";
    if (argc > 4) {
        std::vector<std::string> command(argv + 4, argv + argc);
        Reference reference;
        if (reference.start(command, std::strcmp(argv[3], "--wav") == 0)) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            if (!listening && !(listening = listen()))
                return 1;
            const std::vector<double> ms =
                keyToSound(card, presses, [&] { return reference.press(); }, [] {});
            referenceRow = figures(ms, presses);
        }
    }
    std::printf("| %s | %d | %s | %s |%s\n", label.c_str(), presses, synthRow.c_str(), referenceRow.c_str(),
                card.overruns() ? (" " + std::to_string(card.overruns()) + " overruns").c_str() : "");
    return 0;
}
