#include "limiter.h"

#include <algorithm>
#include <cmath>

void Limiter::process(float* left, float* right, int frames)
{
    // Instant attack, so nothing ever passes the ceiling; a slow release, so
    // the gain does not pump between notes.
    for (int i = 0; i < frames; ++i) {
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        if (peak * m_gain > kCeiling)
            m_gain = kCeiling / peak;
        else
            m_gain += (1.0f - m_gain) * kRelease;
        left[i] *= m_gain;
        right[i] *= m_gain;
    }
}
