// SemVer 2.0.0 precedence, build metadata, and versions that are refused.
#include <gtest/gtest.h>

#include "upkeep/semver.h"

namespace torva::upkeep {
namespace {

// Checks version parsing and ordering by two routes: order() joins parse_semver to
// compare_precedence, and is_newer takes both versions as raw text. The ordering tests read the
// parsed values directly, so their inputs must be valid versions. The refusal tests compare whole
// error texts, so a reworded message fails here.
std::strong_ordering order(std::string_view a, std::string_view b) {
    auto x = parse_semver(a);
    auto y = parse_semver(b);
    EXPECT_TRUE(x && y) << a << " " << b;
    return compare_precedence(*x, *y);
}

TEST(SemVer, PrecedenceChain) {
    // Strictly ascending, so a position in the list serves as the rank. Numeric parts compare by
    // value and not as text: beta.2 comes before beta.11. The last major number does not fit in 64
    // bits.
    const std::vector<std::string> chain = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                            "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",     "1.0.0",
                                            "1.0.1",        "1.1.0",        "1.10.0",         "2.0.0",
                                            "10.0.0",       "99999999999999999999999.0.0"};
    // Covers both directions and equality: i = 4 and j = 5 expect less for beta.2 against beta.11,
    // and i = j expects equal.
    for (std::size_t i = 0; i < chain.size(); ++i)
        for (std::size_t j = 0; j < chain.size(); ++j)
            EXPECT_EQ(order(chain[i], chain[j]), i <=> j) << chain[i] << " vs " << chain[j];
}

TEST(SemVer, BuildMetadataIsIgnored) {
    EXPECT_EQ(order("1.0.0+4", "1.0.0+5"), std::strong_ordering::equal);
    EXPECT_EQ(order("1.0.0-rc.1+exp.sha.5114f85", "1.0.0-rc.1"), std::strong_ordering::equal);
    EXPECT_EQ(order("0.1.3+4", "0.1.4+1"), std::strong_ordering::less);
    EXPECT_EQ(parse_semver("1.0.0-x.7.z.92+build.007")->build, "build.007");
}

TEST(SemVer, InvalidVersionsAreRefused) {
    for (const char* text : {"", "1", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0+", "1.0.0-01",
                             "1.0.0-a..b", "1.0.0+a..b", "1.0.0-a_b", " 1.0.0", "1.0.0 ", "1.-1.0", "a.b.c",
                             "1.0.0-\xc3\xa9", "1.0.0+x+y"}) {
        auto parsed = parse_semver(text);
        EXPECT_FALSE(parsed) << '"' << text << '"';
        if (!parsed) {
            EXPECT_EQ(parsed.error(), "not a semantic version: \"" + std::string(text) + "\"");
        }
    }
    // A leading zero is fine beside a letter (0a) and in build metadata (001), but not in the
    // numeric prerelease identifier 01 above.
    for (const char* text : {"0.0.0", "1.0.0-0", "1.0.0-0a", "1.0.0-a-b.-", "1.0.0+001", "1.0.0-rc.1+build.1"})
        EXPECT_TRUE(parse_semver(text)) << text;
}

TEST(SemVer, AnInvalidVersionIsNeverNewer) {
    struct Case {
        const char* candidate;
        const char* current;
        std::optional<bool> newer;  // none: refused
        const char* error = "";
    };
    const Case cases[] = {
        {"1.0.1", "1.0.0+4", true},
        {"1.0.0+9", "1.0.0+4", false},
        {"1.0.0-rc.1", "1.0.0+4", false},
        {"0.9.9", "1.0.0+4", false},
        {"latest", "1.0.0+4", std::nullopt, "the feed's version is not a semantic version: \"latest\""},
        {"2.0.0", "1.0+4", std::nullopt, "the current version is not a semantic version: \"1.0+4\""},
    };
    for (const Case& c : cases) {
        auto r = is_newer(c.candidate, c.current);
        // Tests presence, not the value: false means valid but not newer.
        if (c.newer) {
            ASSERT_TRUE(r) << c.candidate << ": " << r.error();
            EXPECT_EQ(*r, *c.newer) << c.candidate;
        } else {
            ASSERT_FALSE(r) << c.candidate;
            EXPECT_EQ(r.error(), c.error);
        }
    }
}

}  // namespace
}  // namespace torva::upkeep
