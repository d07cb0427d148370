// The built-in synth's limiter: loud chords are held under full scale, on
// the sound as it leaves the synth for whichever output plays it.
#pragma once

/// Keeps the output below full scale: a loud chord is turned down at once and
/// let back up over about a tenth of a second, so it never clips.
class Limiter {
public:
    static constexpr float kCeiling = 0.89f; // -1 dBFS
    void process(float* left, float* right, int frames);
    float gain() const { return m_gain; }

private:
    static constexpr float kRelease = 1.0f / 4800.0f;
    float m_gain = 1.0f;
};
