// Measures a recording of the null sink's monitor (raw signed 16-bit mono at
// 48 kHz): when sound starts, its pitch, its level over time, its attacks.
//   soundcheck FILE onset
//   soundcheck FILE pitch FROM LENGTH   (seconds after the onset)
//   soundcheck FILE level FROM LENGTH   (dBFS)
//   soundcheck FILE attacks             (note starts in the level envelope)
//   soundcheck FILE quiet SECONDS       (exits 0 when the last SECONDS are silent)
//   soundcheck FILE gaps SECONDS        (gaps of silence in SECONDS of a held
//                                        sound from its onset: count, longest)
// Prints one number (gaps: two); exits 2 on bad use, 3 when the file holds no
// sound.
#include "../../../bench/stats.h"
#include "../../support/audioanalysis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr double kRate = 48000;
constexpr double kAudibleDb = -50;

std::vector<float> load(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<float> samples;
    std::int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s))
        samples.push_back(float(s) / 32768.0f);
    return samples;
}

long onset(const std::vector<float>& s)
{
    const float threshold = float(std::pow(10.0, kAudibleDb / 20));
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::fabs(s[i]) > threshold) return long(i);
    return -1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: soundcheck FILE onset|pitch|level|attacks|quiet|gaps [FROM LENGTH | SECONDS]\n");
        return 2;
    }
    const std::vector<float> s = load(argv[1]);
    const std::string what = argv[2];
    if (what == "quiet") {
        // Whether what was recorded last has died away, the tails too.
        const auto length = argc > 3 ? std::size_t(std::atof(argv[3]) * kRate) : std::size_t(0);
        if (length == 0 || s.size() < length)
            return length == 0 ? 2 : 1;
        const float threshold = float(std::pow(10.0, kAudibleDb / 20));
        for (std::size_t i = s.size() - length; i < s.size(); ++i)
            if (std::fabs(s[i]) > threshold)
                return 1;
        return 0;
    }
    const long start = onset(s);
    if (start < 0) {
        std::printf("none\n");
        return 3;
    }
    if (what == "gaps") {
        // The benchmarks' rule for a gap (bench/stats.h), over the stretch
        // the sound was held; a sound that falls silent before the stretch
        // ends and stays so has a gap as well, up to the stretch's end.
        const auto length = argc > 3 ? std::size_t(std::atof(argv[3]) * kRate) : std::size_t(0);
        if (length == 0)
            return 2;
        std::vector<std::int16_t> held;
        for (std::size_t i = std::size_t(start); i < s.size() && held.size() < length; ++i)
            held.push_back(std::int16_t(std::lround(s[i] * 32768.0f)));
        held.resize(length, 0);
        Gaps gaps = gapsIn(held, int(kRate));
        const std::size_t end = length > std::size_t(kRate / 20) ? length - std::size_t(kRate / 20) : 0;
        std::size_t last = end;
        while (last > 0 && std::abs(held[last - 1]) <= 2) --last;
        if (end - last >= 16) {
            ++gaps.count;
            gaps.longest = std::max(gaps.longest, long(end - last));
        }
        std::printf("%ld %ld\n", gaps.count, gaps.longest);
        return 0;
    }
    if (what == "onset") {
        std::printf("%.4f\n", double(start) / kRate);
        return 0;
    }
    if (what == "attacks") {
        const std::vector<float> tail(s.begin() + start - std::min<long>(start, 4800), s.end());
        const std::vector<double> env = audio::envelopeDb(tail, 480);
        const std::vector<std::size_t> attacks = audio::attackWindows(env, 12, -45);
        std::printf("%zu\n", attacks.size());
        // Where they are, and how many windows were digital silence (gaps).
        int gaps = 0;
        for (double level : env) gaps += level < -100 ? 1 : 0;
        std::fprintf(stderr, "attacks at");
        for (std::size_t a : attacks) std::fprintf(stderr, " %.2f s", double(a) * 0.01 - 0.1);
        std::fprintf(stderr, "; %d of %zu windows of 10 ms silent\n", gaps, env.size());
        return 0;
    }
    if (argc < 5)
        return 2;
    const auto from = std::size_t(start + std::atof(argv[3]) * kRate);
    const auto length = std::size_t(std::atof(argv[4]) * kRate);
    if (what == "pitch") {
        std::printf("%.2f\n", audio::fundamentalHz(s, from, length, kRate, 40, 1500));
        return 0;
    }
    if (what == "level") {
        std::printf("%.1f\n", audio::toDb(audio::rms(s, from, from + length)));
        return 0;
    }
    return 2;
}
