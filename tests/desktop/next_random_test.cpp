// The xorshift64* generator and its seed.
#include <gtest/gtest.h>

#include "desktop/next_random.h"

namespace torva::desktop {
namespace {

TEST(NextRandom, KnownSequenceFromSeedOne) {
    // The state is passed by reference and moves on with each call, so the three checks depend on
    // their order.
    std::uint64_t state = 1;
    // (x * 0x2545F4914F6CDD1D) >> 11 of the first three states, times 2^-53.
    EXPECT_EQ(next_random(state), 2529537253518747.0 * 0x1.0p-53);
    EXPECT_EQ(next_random(state), 6045066965290796.0 * 0x1.0p-53);
    EXPECT_EQ(next_random(state), 6537840858852963.0 * 0x1.0p-53);
}

TEST(NextRandom, StaysInTheUnitInterval) {
    // Shifting right by 11 leaves 53 bits, so the largest possible result is (2^53 - 1) * 2^-53,
    // just below 1.0.
    std::uint64_t state = 0xFFFFFFFFFFFFFFFFULL;
    for (int i = 0; i < 100000; ++i) {
        const double r = next_random(state);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

TEST(RandomSeed, BytesLittleEndianXorTheClockWithTheLowestBitSet) {
    // Read little-endian, the bytes make 0x0807060504030201; xor with 0x1000 turns the low 0x0201
    // into 0x1201, whose lowest bit is already set.
    EXPECT_EQ(random_seed({1, 2, 3, 4, 5, 6, 7, 8}, 0x1000), 0x0807060504031201ULL);
    EXPECT_EQ(random_seed({0, 0, 0, 0, 0, 0, 0, 0}, 0), 1u) << "never the stuck state 0";
    // 0xFF xor 0xFF cancels to 0, so the 1 comes from the forced lowest bit alone.
    EXPECT_EQ(random_seed({0xFF, 0, 0, 0, 0, 0, 0, 0}, 0xFF), 1u);
    EXPECT_EQ(system_random_seed() & 1, 1u);
    EXPECT_NE(system_random_seed(), system_random_seed());
}

}  // namespace
}  // namespace torva::desktop
