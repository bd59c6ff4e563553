// The local content service (tools/content-service), started for one test
// with a character folder, and its control interface.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_server.h"

class ContentService {
public:
    explicit ContentService(const std::filesystem::path& folder, std::vector<std::string> options = {});

    // "http://127.0.0.1:PORT/v1"
    std::string base() const;
    std::string url(const std::string& path) const;
    // The canvas delivery path of `canvas`.
    static std::string delivery_path(const std::string& canvas) { return "/v1/canvases/" + canvas + "/delivery"; }

    // One control command with its parameters; the answer's body.
    std::string control(const std::string& command, const std::map<std::string, std::string>& params = {}) const;
    void misbehave(const std::string& path, const std::map<std::string, std::string>& params) const;
    int count(const std::string& path) const { return std::stoi(control("count", {{"path", path}})); }

private:
    ServerProcess process_;
};

// The fixture character folders: a release and its successor.
std::filesystem::path fixture_character();
std::filesystem::path fixture_character_next();
