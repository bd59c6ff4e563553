/*
 * Runs a Python test server as a child process that lives as long as the object owning it. The
 * constructor returns only once the child has printed its port, and url() builds on that port.
 * count() and open_gate() then steer the server with plain GET requests to its own control paths.
 */
#include "test_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "content/http_client.h"

extern char** environ;

ServerProcess::ServerProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.insert(args.begin(), "python3");
    // The pointers lead into the strings of args, so this comes after the insert above, which
    // moves them. The list must end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a child that dies early gives end of file
    // below instead of a read that waits forever.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start python3");
    }
    pid_ = pid;
    FILE* in = fdopen(out[0], "r");
    if (!in || std::fscanf(in, "port %d", &port_) != 1) {
        if (in) std::fclose(in);
        // No destructor runs for an object whose constructor throws, so the child is stopped and
        // reaped here.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("the server did not start");
    }
    std::fclose(in);
}

ServerProcess::~ServerProcess() {
    // kill() with -1 would signal every process this user may signal, hence the check.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

namespace {

std::vector<std::string> test_server_args(const std::filesystem::path& root, const std::filesystem::path& tls_folder) {
    std::vector<std::string> args = {TORVA_TEST_SERVER, root.string()};
    if (!tls_folder.empty()) {
        args.push_back("--tls");
        args.push_back(tls_folder.string());
    }
    return args;
}

}  // namespace

TestServer::TestServer(const std::filesystem::path& root, const std::filesystem::path& tls_folder)
    : tls_(!tls_folder.empty()), ca_file_(tls_folder / "ca.pem"), process_(test_server_args(root, tls_folder)) {}

std::string TestServer::url(std::string_view path) const {
    return std::string(tls_ ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port()) + std::string(path);
}

namespace {

std::string control(const TestServer& server, std::string_view path, const std::filesystem::path& ca, bool tls) {
    torva::content::HttpSettings settings;
    if (tls) settings.ca_file = ca.string();
    const torva::content::HttpClient client(settings);
    auto answer = client.get_whole({server.url(path), {}, 30'000, {}});
    if (!answer || answer->head.status != 200) throw std::runtime_error("the test server did not answer");
    return answer->body;
}

}  // namespace

// The path follows the prefix as it is, so it needs its leading slash: "/files/a" asks for
// "/_count/files/a". An answer that does not start with a number makes stoi throw.
int TestServer::count(std::string_view path) const {
    return std::stoi(control(*this, "/_count" + std::string(path), ca_file_, tls_));
}

void TestServer::open_gate(std::string_view name) const {
    control(*this, "/_open/" + std::string(name), ca_file_, tls_);
}
