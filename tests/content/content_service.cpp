/*
 * Runs a local service as a child process for a test and drives it over HTTP. The constructor
 * hands the process its arguments, url() builds addresses on the port the process reports, and
 * control() sends a command and throws unless the answer is 200. The other commands go through
 * control().
 */
#include "content_service.h"

#include <curl/curl.h>

#include <stdexcept>

#include "content/http_client.h"

namespace {

std::vector<std::string> service_args(const std::filesystem::path& folder, std::vector<std::string> options) {
    options.insert(options.begin(), {TORVA_CONTENT_SERVICE, folder.string()});
    return options;
}

std::string escaped(const std::string& text) {
    // curl allocates the escaped text, so it is copied before curl_free releases it. A null result
    // becomes an empty string.
    char* out = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    std::string result = out ? out : "";
    curl_free(out);
    return result;
}

}  // namespace

ContentService::ContentService(const std::filesystem::path& folder, std::vector<std::string> options)
    : process_(service_args(folder, std::move(options))) {}

std::string ContentService::base() const { return url("/v1"); }

std::string ContentService::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(process_.port()) + path;
}

std::string ContentService::control(const std::string& command, const std::map<std::string, std::string>& params) const {
    std::string path = "/_control/" + command;
    // The map {a: 1, b: 2} gives "?a=1&b=2". Only values are escaped, so names must be fit for a
    // URL as they stand.
    char separator = '?';
    for (const auto& [name, value] : params) {
        path += separator + name + "=" + escaped(value);
        separator = '&';
    }
    const torva::content::HttpClient client;
    auto answer = client.get_whole({url(path), {}, 30'000, {}});
    if (!answer || answer->head.status != 200) throw std::runtime_error("the content service refused " + path);
    return answer->body;
}

void ContentService::misbehave(const std::string& path, const std::map<std::string, std::string>& params) const {
    auto all = params;
    // The argument replaces a "path" already in params.
    all["path"] = path;
    control("misbehave", all);
}

std::filesystem::path fixture_character() { return TORVA_CHARACTER_FIXTURES "/character"; }
std::filesystem::path fixture_character_next() { return TORVA_CHARACTER_FIXTURES "/character-next"; }
