// Arithmetic on the engine's millisecond clock and the number texts it writes.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace torva::engine {

inline constexpr std::uint64_t max_ms = std::numeric_limits<std::uint64_t>::max();

// Sums on the clock stop at the largest value instead of wrapping.
inline std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) noexcept {
    return a > max_ms - b ? max_ms : a + b;
}

// A moment that would lie beyond the end of the clock never comes; without
// this, a deadline pinned at the last millisecond would be due for ever.
inline std::optional<std::uint64_t> add_checked(std::uint64_t a, std::uint64_t b) noexcept {
    if (a > max_ms - b) return std::nullopt;
    return a + b;
}

// Nearest integer, halves to the even neighbour, whatever the FPU mode.
double round_half_even(double x) noexcept;

// A non-negative count of milliseconds: rounded half to even, negative
// results 0, results beyond 64 bits the largest value.
std::uint64_t to_ms(double x) noexcept;

// The clip length at a rate: duration (seconds) / speed * 1000, as to_ms.
std::uint64_t clip_length_ms(double duration_seconds, double speed) noexcept;

// The shortest decimal that reads back as the same double, never with an
// exponent and without a trailing ".0" (2, 1.5, 0.00000015).
std::string plain_decimal(double value);

// The shortest text that reads back as the same double, choosing an exponent
// when that is shorter (1, 0.5, 1.5e-07).
std::string shortest_decimal(double value);

}  // namespace torva::engine
