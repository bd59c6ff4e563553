/*
 * Brings real-valued times onto the 64-bit millisecond clock and writes doubles as decimal text.
 */
#include "engine/numbers.h"

#include <charconv>
#include <cmath>

namespace torva::engine {

double round_half_even(double x) noexcept {
    if (!std::isfinite(x)) return x;
    const double below = std::floor(x);
    const double fraction = x - below;  // exact for every finite double
    if (fraction > 0.5) return below + 1.0;
    if (fraction < 0.5) return below;
    // On an exact half the even neighbour wins: 2.5 stays at 2, while 3.5 goes up to 4.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

std::uint64_t to_ms(double x) noexcept {
    const double r = round_half_even(x);
    if (!(r > 0.0)) return 0;  // negative, zero and NaN
    // The literal is 2 to the power 64, one past the largest count; casting a double that large to
    // 64 bits is undefined.
    if (r >= 18446744073709551616.0) return max_ms;
    return static_cast<std::uint64_t>(r);
}

std::uint64_t clip_length_ms(double duration_seconds, double speed) noexcept {
    return to_ms(duration_seconds / speed * 1000.0);
}

std::string plain_decimal(double value) {
    char buf[512];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) return "null";
    return std::string(buf, end);
}

std::string shortest_decimal(double value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "null";
    return std::string(buf, end);
}

}  // namespace torva::engine
