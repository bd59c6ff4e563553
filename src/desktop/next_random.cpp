/*
 * A xorshift64* generator whose whole state is the caller's integer, with a seed mixed from system
 * randomness and the clock.
 */
#include "desktop/next_random.h"

#include "core/os.h"

namespace torva::desktop {

double next_random(std::uint64_t& state) noexcept {
    std::uint64_t x = state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    state = x;
    // Keeps the top 53 bits, as many as a double holds exactly, so the result is at least 0 and
    // below 1.
    return static_cast<double>((x * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
}

std::uint64_t random_seed(const std::array<std::uint8_t, 8>& bytes, std::uint64_t wall_ns) noexcept {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) v |= std::uint64_t{bytes[i]} << (8 * i);
    // The low bit is forced on because a zero state would yield zero forever.
    return (v ^ wall_ns) | 1;
}

std::uint64_t system_random_seed() noexcept {
    std::array<std::uint8_t, 8> bytes{};
    // Without random bytes the seed rests on the clock alone.
    if (!os::random_bytes(bytes)) bytes.fill(0);
    return random_seed(bytes, os::wall_ns());
}

}  // namespace torva::desktop
