// torva-content: looks at the kept-files store and the content service from
// outside, for makers, support and checks: the kept name of a URL, keeping
// one file, the kept release, the request URL of a delivery URL, one fetch,
// and whether two deliveries are one release.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "content/fetch.h"
#include "content/kept.h"
#include "content/kept_names.h"
#include "content/same_release.h"
#include "core/json.h"
#include "core/read_file.h"
#include "core/text.h"

namespace {

using namespace torva::content;

// Means the command was understood but could not be carried out. An answer such as "different" or
// "null" still exits with 0, so a script has to read the output as well.
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

const char* const usage =
    "usage:\n"
    "  torva-content kept-name URL\n"
    "  torva-content keep URL --data DIR --canvas-url URL\n"
    "  torva-content release --data DIR --canvas-url URL\n"
    "  torva-content request-url URL\n"
    "  torva-content fetch URL [--key K] [--install-id ID]\n"
    "  torva-content same-release A.json B.json\n";

// Writes by length, so a zero byte inside the text does not cut it short.
void print_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

struct StoreOptions {
    std::string data;
    std::string canvas_url;
};

// "--data DIR --canvas-url URL", in either order, each once.
std::optional<StoreOptions> store_options(const std::vector<std::string>& words, std::size_t from) {
    StoreOptions options;
    bool data = false, canvas = false;
    // The words go in pairs of flag and value. A value is taken as it stands, even when it looks
    // like a flag itself.
    for (std::size_t i = from; i < words.size(); i += 2) {
        if (i + 1 >= words.size()) return std::nullopt;
        // The seen flags send a repeated option to the last branch, so it is refused instead of
        // replacing the first value.
        if (words[i] == "--data" && !data) {
            options.data = words[i + 1];
            data = true;
        } else if (words[i] == "--canvas-url" && !canvas) {
            options.canvas_url = words[i + 1];
            canvas = true;
        } else {
            return std::nullopt;
        }
    }
    // Tests the flags and not the strings, so a value given as an empty word still counts as
    // given.
    if (!data || !canvas) return std::nullopt;
    return options;
}

Kept open_store(const StoreOptions& options) {
    return Kept::open(torva::path_from_utf8(options.data), options.canvas_url);
}

// Both the kept path and the error go to stdout; the exit code tells them apart.
int keep(const std::string& url, const StoreOptions& options) {
    const Kept kept = open_store(options);
    auto path = kept.keep_file(url);
    if (!path) {
        print_line(path.error());
        return exit_failed;
    }
    print_line(torva::path_to_utf8(*path));
    return 0;
}

// Writes the kept release as one JSON line. With three remote URLs, one of them not kept, "files"
// is 3 and "missing" holds that one URL.
int release(const StoreOptions& options) {
    const Kept kept = open_store(options);
    const auto found = kept.read_release();
    // Having no release to read is an answer and not a failure, hence "null" with exit code 0.
    if (!found) {
        print_line("null");
        return 0;
    }
    std::vector<std::string> remote;
    // When no URLs can be taken from the delivery, the list stays empty and the line reports 0
    // files and none missing.
    if (auto urls = media_urls(found->delivery)) {
        for (const std::string& url : *urls)
            if (is_remote_url(url)) remote.push_back(url);
    }
    std::string out = "{\"release_id\": ";
    torva::json::write_string(out, found->release_id);
    out += ", \"number\": " + std::to_string(found->number) + ", \"files\": " + std::to_string(remote.size()) +
           ", \"missing\": [";
    bool first = true;
    for (const std::string& url : remote) {
        // Skipping comes before the comma, and first changes only after a URL is written, so kept
        // URLs leave no stray separators.
        if (kept.is_kept(url)) continue;
        if (!first) out += ", ";
        torva::json::write_string(out, url);
        first = false;
    }
    out += "]}";
    print_line(out);
    return 0;
}

// Returns -1 when the options cannot be read, which run turns into the usage text; other results
// are real exit codes. The caller must have checked that words[1] exists.
int fetch_command(const std::vector<std::string>& words) {
    FetchConfig config{words[1], "", ""};
    bool key = false, id = false;
    for (std::size_t i = 2; i < words.size(); i += 2) {
        if (i + 1 >= words.size()) return -1;
        if (words[i] == "--key" && !key) {
            config.key = words[i + 1];
            key = true;
        } else if (words[i] == "--install-id" && !id) {
            config.install_id = words[i + 1];
            id = true;
        } else {
            return -1;
        }
    }
    const DeliveryResult result = fetch(config, HttpClient());
    std::string out;
    if (const FetchedDelivery* got = result.delivery()) {
        out = "{\"ok\": true, \"release_id\": ";
        torva::json::write_string(out, got->release_id);
        // The delivery goes in unquoted, so it must itself be one JSON value for the line to
        // parse. A release without a number is written as null.
        out += ", \"number\": " + (got->number ? std::to_string(*got->number) : std::string("null")) +
               ", \"delivery\": " + got->delivery + "}";
    } else {
        out = "{\"ok\": false, \"message\": ";
        torva::json::write_string(out, *result.message());
        out += "}";
    }
    print_line(out);
    // A failed fetch still prints a JSON line on stdout, with "ok" false and the message, and
    // exits with 1.
    return result.ok() ? 0 : exit_failed;
}

int same_release_command(const std::string& a_name, const std::string& b_name) {
    const auto a = torva::read_file_text(torva::path_from_utf8(a_name));
    const auto b = torva::read_file_text(torva::path_from_utf8(b_name));
    if (!a || !b) {
        // When neither file can be read, the error of the first is the one reported.
        std::fputs(("torva-content: " + (a ? b.error() : a.error()) + "\n").c_str(), stderr);
        return exit_failed;
    }
    print_line(same_release(*a, *b) ? "same" : "different");
    return 0;
}

// Each branch checks its own word count. Whatever does not fit falls through to the usage text at
// the end, so a new command needs its own return.
int run(const std::vector<std::string>& words) {
    if (words.size() == 2 && words[0] == "request-url") {
        print_line(request_url(words[1], FetchConfig{}.target));
        return 0;
    }
    if (words.size() >= 2 && words[0] == "fetch") {
        // A negative code goes on past the other branches, none of which match "fetch", and
        // reaches the usage text.
        if (const int code = fetch_command(words); code >= 0) return code;
    }
    if (words.size() == 3 && words[0] == "same-release") return same_release_command(words[1], words[2]);
    if (words.size() == 2 && words[0] == "kept-name") {
        print_line(kept_name(words[1]));
        return 0;
    }
    if (words.size() >= 2 && words[0] == "keep") {
        // Options start at 2 here, after the command and the URL; release has no URL and starts at
        // 1.
        if (const auto options = store_options(words, 2)) return keep(words[1], *options);
    }
    if (!words.empty() && words[0] == "release") {
        if (const auto options = store_options(words, 1)) return release(*options);
    }
    std::fputs(usage, stderr);
    return exit_usage;
}

}  // namespace

// The catch-all keeps an exception from leaving main, which would end the process without one of
// the exit codes above.
int TORVA_MAIN(int argc, ArgChar** argv) {
    try {
        const int code = run(utf8_arguments(argc, argv));
        std::fflush(stdout);
        return code;
    } catch (...) {
        std::fputs("torva-content: out of memory\n", stderr);
        return exit_failed;
    }
}
