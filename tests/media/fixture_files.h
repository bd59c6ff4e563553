// The committed media files of tests/fixtures (media/ made by
// scripts/make-media-fixtures.sh, video/ and still/ beside it), read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/read_file.h"

namespace torva::media::testing {

inline std::string fixture_path(const std::string& name) { return std::string(TORVA_MEDIA_FIXTURES) + "/" + name; }
inline std::string video_fixture(const std::string& name) { return std::string(TORVA_VIDEO_FIXTURES) + "/" + name; }
inline std::string still_fixture_path(const std::string& name) {
    return std::string(TORVA_STILL_FIXTURES) + "/" + name;
}

// A file that cannot be read fails the test that asked for it.
inline std::vector<std::uint8_t> load_file(const std::filesystem::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) {
        ADD_FAILURE() << bytes.error();
        return {};
    }
    return std::move(bytes).value();
}

inline std::vector<std::uint8_t> load_fixture(const std::string& name) { return load_file(fixture_path(name)); }
inline std::vector<std::uint8_t> load_video_fixture(const std::string& name) { return load_file(video_fixture(name)); }
inline std::vector<std::uint8_t> load_still_fixture(const std::string& name) {
    return load_file(still_fixture_path(name));
}

// Overwrites the payload of the first top-level "mdat" box with a pattern,
// every sample of it, leaving the tables alone. False when there is none.
inline bool scramble_mdat(std::vector<std::uint8_t>& file) {
    for (std::size_t i = 4; i + 4 <= file.size(); ++i) {
        if (file[i] != 'm' || file[i + 1] != 'd' || file[i + 2] != 'a' || file[i + 3] != 't') continue;
        const std::size_t size = std::size_t{file[i - 4]} << 24 | std::size_t{file[i - 3]} << 16 |
                                 std::size_t{file[i - 2]} << 8 | file[i - 1];
        for (std::size_t j = i + 4; j < i - 4 + size && j < file.size(); ++j)
            file[j] = static_cast<std::uint8_t>(j * 131 + 7);
        return true;
    }
    return false;
}

}  // namespace torva::media::testing
