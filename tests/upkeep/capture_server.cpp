/*
 * Runs the capture server as a child process and steers it over HTTP on loopback. Changing the
 * mode and listing the posts both go through one helper, which throws unless the answer is 200, so
 * a dead server cannot pass for one that received nothing. The list is kept by the server and
 * fetched anew on each call; the object itself holds only the process.
 */
#include "capture_server.h"

#include <stdexcept>

#include "content/http_client.h"
#include "core/json.h"

CaptureServer::CaptureServer() : process_({TORVA_CAPTURE_SERVER}) {}

std::string CaptureServer::host() const { return "http://127.0.0.1:" + std::to_string(process_.port()); }

namespace {

std::string control(const CaptureServer& server, std::string_view path) {
    const torva::content::HttpClient client;
    auto answer = client.get_whole({server.host() + std::string(path), {}, 30'000, {}});
    if (!answer || answer->head.status != 200) throw std::runtime_error("the capture server did not answer");
    return answer->body;
}

// A field that is missing or no string reads as empty instead of failing the whole list.
std::string text_of(const torva::json::Value& post, std::string_view key) {
    const auto* value = post.find(key);
    return value != nullptr && value->is_string() ? value->text : std::string();
}

}  // namespace

// The mode becomes part of the path as it is, without escaping, so it must be a plain word.
void CaptureServer::set_mode(std::string_view mode) const { control(*this, "/_mode/" + std::string(mode)); }

std::vector<CaptureServer::Post> CaptureServer::posts() const {
    const auto parsed = torva::json::parse(control(*this, "/_batches"));
    if (!parsed || !parsed->is_array()) throw std::runtime_error("the capture server's list is no JSON array");
    std::vector<Post> out;
    // The values are matched to Post's fields by position, so both orders must agree. The server's
    // "status" fills `answered`.
    for (const auto& post : parsed->items)
        out.push_back({text_of(post, "path"), text_of(post, "content_type"), text_of(post, "body"), text_of(post, "status")});
    return out;
}
