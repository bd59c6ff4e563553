// A fresh folder for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <string>

class TestFolder {
public:
    TestFolder() {
        std::random_device rd;
        // Two random numbers in the name make a clash between test programs running at once
        // unlikely.
        path_ = std::filesystem::temp_directory_path() / ("torva-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TestFolder() {
        // With an error code, a failed removal is ignored instead of throwing from the destructor,
        // which would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
