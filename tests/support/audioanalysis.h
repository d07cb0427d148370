// Small measurements on recorded or rendered sound: level, pitch, attacks.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace audio {

/// Root-mean-square level of samples [begin, end).
inline double rms(const std::vector<float>& s, std::size_t begin, std::size_t end)
{
    if (end > s.size()) end = s.size();
    if (begin >= end) return 0.0;
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(end - begin));
}

inline double toDb(double level) { return 20.0 * std::log10(level + 1e-12); }

inline float peak(const std::vector<float>& s)
{
    float p = 0;
    for (float v : s) p = std::fmax(p, std::fabs(v));
    return p;
}

/// Fundamental frequency of samples [begin, begin + length) by normalised
/// autocorrelation (robust where a low note's fundamental is weak); 0 when
/// nothing periodic is found between minHz and maxHz.
inline double fundamentalHz(const std::vector<float>& s, std::size_t begin, std::size_t length,
                            double rate, double minHz = 40, double maxHz = 2000)
{
    if (begin + length > s.size()) return 0;
    const auto minLag = static_cast<std::size_t>(rate / maxHz);
    const auto maxLag = static_cast<std::size_t>(rate / minHz);
    if (length <= maxLag * 2) return 0;
    const std::size_t n = length - maxLag;
    std::vector<double> r(maxLag + 2, 0.0);
    double energy0 = 0;
    for (std::size_t i = 0; i < n; ++i) energy0 += double(s[begin + i]) * s[begin + i];
    for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
        double acc = 0, energy1 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            acc += double(s[begin + i]) * s[begin + i + lag];
            energy1 += double(s[begin + i + lag]) * s[begin + i + lag];
        }
        r[lag] = acc / std::sqrt(energy0 * energy1 + 1e-20);
    }
    // The first lag whose peak comes close to the best one is the period;
    // this avoids picking a multiple of it.
    double best = 0;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) best = std::fmax(best, r[lag]);
    if (best < 0.3) return 0;
    for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            // Parabolic interpolation around the peak.
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double denom = a - 2 * b + c;
            const double shift = denom != 0 ? 0.5 * (a - c) / denom : 0;
            return rate / (double(lag) + shift);
        }
    }
    return 0;
}

/// Levels in dB of consecutive windows of `window` samples.
inline std::vector<double> envelopeDb(const std::vector<float>& s, std::size_t window)
{
    std::vector<double> env;
    for (std::size_t i = 0; i + window <= s.size(); i += window)
        env.push_back(toDb(rms(s, i, i + window)));
    return env;
}

/// Times (window indices) of attacks: rises of at least `riseDb` within
/// `span` windows that end above `floorDb`, counted once per rise. After the
/// first, a rise out of digital silence is a gap in the recording (the
/// server had no data for a moment), not a new note, and is not counted.
inline std::vector<std::size_t> attackWindows(const std::vector<double>& env, double riseDb,
                                              double floorDb, std::size_t span = 3)
{
    constexpr double kDigitalSilenceDb = -100;
    std::vector<std::size_t> attacks;
    bool armed = true;
    for (std::size_t i = span; i < env.size(); ++i) {
        const bool rise = env[i] - env[i - span] >= riseDb && env[i] > floorDb;
        bool fromGap = false;
        for (std::size_t j = i - span; j < i; ++j)
            fromGap = fromGap || env[j] < kDigitalSilenceDb;
        if (rise && armed && (attacks.empty() || (i - attacks.back() > span && !fromGap))) {
            attacks.push_back(i);
            armed = false;
        }
        if (!rise)
            armed = true;
    }
    return attacks;
}

inline int countAttacks(const std::vector<double>& env, double riseDb, double floorDb,
                        std::size_t span = 3)
{
    return int(attackWindows(env, riseDb, floorDb, span).size());
}

} // namespace audio
