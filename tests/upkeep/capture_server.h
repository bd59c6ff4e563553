// The local capture server of the analytics tests (capture_server.py),
// started for one test and stopped with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "test_server.h"

class CaptureServer {
public:
    CaptureServer();
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    // "http://127.0.0.1:PORT"
    std::string host() const;
    // How later posts are answered: "200", "500", "hang", "drip", "garbage".
    void set_mode(std::string_view mode) const;

    struct Post {
        std::string path;
        std::string content_type;
        std::string body;
        std::string answered;  // the mode it met
    };
    std::vector<Post> posts() const;

private:
    ServerProcess process_;
};
