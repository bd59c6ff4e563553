// The character's own random numbers: a 64-bit xorshift* generator, seeded
// once from the system's random source and the clock.
#pragma once

#include <array>
#include <cstdint>

namespace torva::desktop {

// One step of the generator: a double in [0, 1). The state must not be 0.
double next_random(std::uint64_t& state) noexcept;

// The seed: the 8 bytes (little-endian) XOR the wall clock in nanoseconds
// since 1970, lowest bit set so that the state is never 0.
std::uint64_t random_seed(const std::array<std::uint8_t, 8>& bytes, std::uint64_t wall_ns) noexcept;

// The seed from the system's random source and clock; a failing source
// leaves only the clock.
std::uint64_t system_random_seed() noexcept;

}  // namespace torva::desktop
