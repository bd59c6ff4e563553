#include "capture_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "content/http_client.h"
#include "core/json.h"

extern char** environ;

CaptureServer::CaptureServer() {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = "python3";
    std::string script = TORVA_CAPTURE_SERVER;
    char* argv[] = {program.data(), script.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start python3");
    }
    pid_ = pid;
    FILE* in = fdopen(out[0], "r");
    if (!in || std::fscanf(in, "port %d", &port_) != 1) {
        if (in) std::fclose(in);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("the capture server did not start");
    }
    std::fclose(in);
}

CaptureServer::~CaptureServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string CaptureServer::host() const { return "http://127.0.0.1:" + std::to_string(port_); }

namespace {

std::string control(const CaptureServer& server, std::string_view path) {
    const torva::content::HttpClient client;
    auto answer = client.get_whole({server.host() + std::string(path), {}, 30'000, {}});
    if (!answer || answer->head.status != 200) throw std::runtime_error("the capture server did not answer");
    return answer->body;
}

std::string text_of(const torva::json::Value& post, std::string_view key) {
    const auto* value = post.find(key);
    return value != nullptr && value->is_string() ? value->text : std::string();
}

}  // namespace

void CaptureServer::set_mode(std::string_view mode) const { control(*this, "/_mode/" + std::string(mode)); }

std::vector<CaptureServer::Post> CaptureServer::posts() const {
    const auto parsed = torva::json::parse(control(*this, "/_batches"));
    if (!parsed || !parsed->is_array()) throw std::runtime_error("the capture server's list is no JSON array");
    std::vector<Post> out;
    for (const auto& post : parsed->items)
        out.push_back({text_of(post, "path"), text_of(post, "content_type"), text_of(post, "body"), text_of(post, "status")});
    return out;
}
