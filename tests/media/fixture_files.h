// The committed media files of tests/fixtures/media, made by
// scripts/make-media-fixtures.sh.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace torva::media::testing {

inline std::string fixture_path(const std::string& name) { return std::string(TORVA_MEDIA_FIXTURES) + "/" + name; }

inline std::vector<std::uint8_t> load_fixture(const std::string& name) {
    std::ifstream in(fixture_path(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace torva::media::testing
