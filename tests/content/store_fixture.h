// What the store tests share: a data folder, the local server, and helpers
// to look at files.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../core/test_folder.h"
#include "content/kept.h"
#include "core/read_file.h"
#include "test_server.h"

// A missing file reads as empty: tests compare it with what should be there.
inline std::string read_file(const std::filesystem::path& path) {
    auto text = torva::read_file_text(path);
    return text ? std::move(text).value() : std::string();
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every file below the folder, relative, sorted.
inline std::vector<std::string> all_files(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_directory()) names.push_back(std::filesystem::relative(it->path(), folder).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A delivery naming the URLs the way a real one does: per edge a clip, a
// size variant and a sound, per node a thumbnail.
inline std::string delivery_with(const std::string& clip, const std::string& variant, const std::string& sound,
                                 const std::string& thumbnail) {
    return R"({"release":{"id":"r"},"runtimeGraph":{"nodes":[{"id":"n1","transparentThumbnailUrl":")" + thumbnail +
           R"("}],"edges":[{"id":"e1","videos":{"av1":")" + clip + R"(","variants":{"small":{"av1":")" + variant +
           R"("}}},"sound":{"url":")" + sound + R"(","loop":false}}]},"outside":")" + clip + R"("})";
}

class KeptStore : public testing::Test {
protected:
    TestFolder data;
    TestFolder served;
    TestServer server{served.path()};
    torva::content::Kept kept =
        torva::content::Kept::open(data.path(), "https://api.example.com/v1/canvases/c1/delivery");

    std::vector<std::string> part_files() const {
        std::vector<std::string> parts;
        for (const auto& name : all_files(kept.files()))
            if (name.size() > 5 && name.substr(name.size() - 5) == ".part") parts.push_back(name);
        return parts;
    }
};
