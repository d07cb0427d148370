// Medians and percentiles of repeated measurements.
#pragma once

#include <algorithm>
#include <chrono>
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
