// torva-update: what the program would decide about versions, feeds and
// package signatures. One line of output; exit 0 on success, 1 on refusal,
// 2 on wrong usage.
//
//   torva-update compare A B
//   torva-update verify --public-key KEY_BASE64 --signature SIG_BASE64 FILE
//   torva-update feed FEED.json --current VERSION
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "upkeep/minisign.h"
#include "upkeep/semver.h"
#include "upkeep/update_feed.h"

namespace {

using namespace torva::upkeep;

constexpr int kOk = 0, kRefused = 1, kUsage = 2;

int usage() {
    std::cerr << "usage: torva-update compare A B | verify --public-key KEY --signature SIG FILE | "
                 "feed FEED.json --current VERSION\n";
    return kUsage;
}

// A refusal is the tool's answer, so it goes to stdout; only the usage text goes to stderr.
int refuse(const std::string& message) {
    std::cout << message << "\n";
    return kRefused;
}

int compare(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    auto a = parse_semver(args[0]);
    if (!a) return refuse(a.error());
    auto b = parse_semver(args[1]);
    if (!b) return refuse(b.error());
    const auto order = compare_precedence(*a, *b);
    std::cout << (order < 0 ? "<" : order > 0 ? ">" : "=") << "\n";
    return kOk;
}

// "--name VALUE" pairs and the rest, in order.
struct Options {
    // Unset means the option was not given, which the commands tell apart from an empty value.
    std::optional<std::string> key, signature, current;
    std::vector<std::string> rest;
};

std::optional<Options> read_options(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::optional<std::string>* slot = args[i] == "--public-key" ? &o.key
                                           : args[i] == "--signature" ? &o.signature
                                           : args[i] == "--current"   ? &o.current
                                                                      : nullptr;
        if (slot == nullptr) {
            // A single leading dash is not an option here; such an argument lands in `rest`.
            if (args[i].starts_with("--")) return std::nullopt;
            o.rest.push_back(args[i]);
            continue;
        }
        // The value is taken as it stands, even if it begins with "--". Checking for the last
        // argument first keeps ++i within the vector.
        if (i + 1 == args.size() || slot->has_value()) return std::nullopt;
        *slot = args[++i];
    }
    return o;
}

int verify(const std::vector<std::string>& args) {
    const auto o = read_options(args);
    // An option that belongs to another command is a usage error, so it is not silently ignored.
    if (!o || !o->key || !o->signature || o->current || o->rest.size() != 1) return usage();
    auto checked = verify_package(*o->key, *o->signature, o->rest[0]);
    if (!checked) return refuse(checked.error());
    std::cout << "ok\n";
    return kOk;
}

int feed(const std::vector<std::string>& args) {
    const auto o = read_options(args);
    if (!o || !o->current || o->key || o->signature || o->rest.size() != 1) return usage();
    std::ifstream in(o->rest[0], std::ios::binary);
    if (!in) return refuse("the feed cannot be read: " + o->rest[0]);
    // One byte over the limit is enough for the reader to refuse it.
    std::string text(max_feed_bytes + 1, '\0');
    // A feed shorter than the buffer sets eofbit and failbit, which is the normal case here. Only
    // badbit means the read itself broke, hence bad() below and not !in.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return refuse("the feed cannot be read: " + o->rest[0]);
    // Cuts off the unused NUL filler, so the parser sees just the bytes read; an empty file
    // becomes an empty string.
    text.resize(static_cast<std::size_t>(in.gcount()));

    auto entry = read_feed(text);
    if (!entry) return refuse(entry.error());
    auto chosen = choose_update(*entry, *o->current);
    if (!chosen) return refuse(chosen.error());
    // Two layers: the outer result holds an error, the inner value may be empty. Nothing to
    // install is still a success, with exit code 0.
    if (!*chosen) {
        std::cout << "none\n";
        return kOk;
    }
    // Feed strings pass through write_string, so quotes or line breaks in them cannot break the
    // one-line object.
    std::string out = "{\"version\": ";
    torva::json::write_string(out, (*chosen)->version);
    out += ", \"url\": ";
    torva::json::write_string(out, (*chosen)->url);
    out += ", \"format\": ";
    torva::json::write_string(out, (*chosen)->format);
    out += ", \"signature\": ";
    torva::json::write_string(out, (*chosen)->signature);
    std::cout << out << "}\n";
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    // The check on argc above makes argv + 2 a valid start: with a command and nothing after it,
    // argc is 2 and the range is empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "compare") return compare(args);
    if (command == "verify") return verify(args);
    if (command == "feed") return feed(args);
    return usage();
}
