// The local HTTP server of the content tests (test_server.py), started for
// one test and stopped with it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Starts a Python server that prints "port N" first; kills it on drop.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    int port() const { return port_; }

private:
    int pid_ = -1;
    int port_ = 0;
};

class TestServer {
public:
    // Serves /files/ from `root`. With `tls_folder`, speaks HTTPS with a test
    // CA made there ("ca.pem").
    explicit TestServer(const std::filesystem::path& root, const std::filesystem::path& tls_folder = {});
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return process_.port(); }
    // "http://127.0.0.1:PORT" + path (https and "localhost" with TLS).
    std::string url(std::string_view path) const;
    // Requests the path has had, whatever their queries.
    int count(std::string_view path) const;
    // Lets the answers of /gate/NAME/ go.
    void open_gate(std::string_view name) const;

private:
    bool tls_ = false;
    std::filesystem::path ca_file_;
    ServerProcess process_;
};
