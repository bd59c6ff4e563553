// Looking at decoded sound the way an ear would: is it the tone that went in?
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace torva::media::testing {

// Half-periods of a tone in one channel: sign changes counted with
// hysteresis, so that near-silent noise does not count.
inline int tone_crossings(const std::vector<float>& samples, std::size_t channels, std::size_t channel,
                          float threshold = 0.02f) {
    int crossings = 0;
    int state = 0;  // -1 below -threshold, +1 above threshold
    for (std::size_t i = channel; i < samples.size(); i += channels) {
        const float s = samples[i];
        const int now = s > threshold ? 1 : s < -threshold ? -1 : 0;
        if (now != 0 && now != state) {
            if (state != 0) ++crossings;
            state = now;
        }
    }
    return crossings;
}

// The lag (in frames, within +-max_lag) at which channel 0 best matches a
// sine of `frequency` that starts at phase 0 on frame 0.
inline int best_sine_lag(const std::vector<float>& samples, std::size_t channels, double rate, double frequency,
                         std::size_t length, int max_lag) {
    const double pi = 3.14159265358979323846;
    int best = 0;
    double best_score = -1e300;
    for (int lag = -max_lag; lag <= max_lag; ++lag) {
        double score = 0;
        for (std::size_t i = 0; i < length && i * channels < samples.size(); ++i) {
            score += samples[i * channels] * std::sin(2 * pi * frequency * (static_cast<double>(i) - lag) / rate);
        }
        if (score > best_score) {
            best_score = score;
            best = lag;
        }
    }
    return best;
}

}  // namespace torva::media::testing
