// Medians and percentiles of repeated measurements.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

inline double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p / 100.0 * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}
inline double median(const std::vector<double>& v) { return percentile(v, 50); }

inline double microseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Stretches of digital silence inside a held sound of `rate` samples a
// second, from 20 ms after its onset to 50 ms before its end: runs of
// samples at or next to zero longer than a waveform's crossing, each a gap
// the listener hears as a click.
struct Gaps {
    long count = 0, longest = 0;
    long firstAt = -1; // where the first began, in samples from the onset
};
inline Gaps gapsIn(const std::vector<std::int16_t>& s, int rate)
{
    Gaps gaps;
    std::size_t start = 0;
    while (start < s.size() && std::abs(s[start]) <= 33) ++start;
    const std::size_t end = s.size() > std::size_t(rate / 20) ? s.size() - std::size_t(rate / 20) : 0;
    long run = 0;
    for (std::size_t k = start + std::size_t(rate / 50); k < end; ++k) {
        if (std::abs(s[k]) <= 2) {
            ++run;
        } else {
            if (run >= 16) {
                if (gaps.count++ == 0) gaps.firstAt = long(k - start) - run;
                gaps.longest = std::max(gaps.longest, run);
            }
            run = 0;
        }
    }
    return gaps;
}
