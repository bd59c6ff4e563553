// The public conformance suites beside the checkout ("../shared/testdata").
// The suite runs them: a missing folder fails the test, unless the run says
// that it goes without them (TORVA_SKIP_SHARED_TESTDATA=1). TORVA_TESTDATA in
// the environment points a run at another copy.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

inline std::filesystem::path shared_testdata() {
    if (const char* there = std::getenv("TORVA_TESTDATA"); there && *there) return there;
    return TORVA_TESTDATA;
}

inline bool shared_testdata_optional() {
    const char* skip = std::getenv("TORVA_SKIP_SHARED_TESTDATA");
    return skip && std::string_view(skip) == "1";
}

// The folder of one suite; fails or skips the calling test when it is absent.
#define TORVA_REQUIRE_SHARED_TESTDATA(dir)                                                              \
    do {                                                                                                \
        if (!std::filesystem::is_directory(dir)) {                                                      \
            if (shared_testdata_optional()) GTEST_SKIP() << "no conformance data at " << (dir);         \
            FAIL() << "no conformance data at " << (dir)                                                \
                   << " (set TORVA_TESTDATA to its folder, or TORVA_SKIP_SHARED_TESTDATA=1 to go without)"; \
        }                                                                                               \
    } while (0)
