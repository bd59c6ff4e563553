/*
 * Turns URLs into the file and folder names of the store, without any shared state. `kept_name`
 * cuts the URL down to its path, decodes that into valid UTF-8, hashes it and adds a checked
 * extension; `display_name` takes the same road but returns the last segment instead. `canvas_key`
 * hashes the undecoded URL without its query. A change to any of these steps changes the names,
 * and files already on the disk would no longer be found.
 */
#include "content/kept_names.h"

#include <sodium.h>

#include <cstdint>

#include "core/text.h"

namespace torva::content {

namespace {

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_continuation(std::uint8_t b) noexcept { return b >= 0x80 && b <= 0xBF; }

// The length of the valid UTF-8 sequence at the start of `in`, or, when it is
// invalid, minus the length of its longest valid-looking prefix (at least 1),
// which becomes one U+FFFD.
int utf8_sequence(std::string_view in) noexcept {
    // `in` must not be empty; the loop in `percent_decode` sees to that.
    const auto b0 = static_cast<std::uint8_t>(in[0]);
    if (b0 < 0x80) return 1;
    int need = 0;
    // The second byte has a narrower range after some lead bytes: E0 and F0 raise `low` to shut
    // out overlong forms, ED lowers `high` to shut out surrogates, and F4 lowers it to stop at
    // U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 == 0xE0) need = 2, low = 0xA0;
    else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) need = 2;
    else if (b0 == 0xED) need = 2, high = 0x9F;
    else if (b0 == 0xF0) need = 3, low = 0x90;
    else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
    else if (b0 == 0xF4) need = 3, high = 0x8F;
    else return -1;
    if (in.size() < 2) return -1;
    const auto b1 = static_cast<std::uint8_t>(in[1]);
    if (b1 < low || b1 > high) return -1;
    for (int i = 2; i <= need; ++i) {
        // The `i` bytes before this one were good and are replaced together. E2 82 41 stops at i =
        // 2 and returns -2, so 41 is read afresh as "A".
        if (in.size() <= static_cast<std::size_t>(i) || !is_continuation(static_cast<std::uint8_t>(in[i])))
            return -i;
    }
    return need + 1;
}

bool is_ascii_alnum(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view last_segment(std::string_view path) noexcept {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string extension_of(std::string_view segment) {
    const auto dot = segment.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return "bin";
    const std::string_view ext = segment.substr(dot + 1);
    // The extension is the one part of a kept name that is not hashed, so its length and
    // characters are checked. "clip.mp4" gives "mp4"; "clip." and ".hidden" give "bin".
    if (ext.empty() || ext.size() > 16) return "bin";
    for (const char c : ext)
        if (!is_ascii_alnum(c)) return "bin";
    return std::string(ext);
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * sizeof digest);
    for (const unsigned char b : digest) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

bool is_remote_url(std::string_view url) noexcept {
    const auto starts = [url](std::string_view scheme) {
        return url.size() >= scheme.size() && ascii_lower(url.substr(0, scheme.size())) == scheme;
    };
    return starts("https://") || starts("http://");
}

std::string_view url_path(std::string_view url) noexcept {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return {};
    // Starting 3 past the scheme's end skips the slashes of "://" itself.
    const auto slash = url.find('/', scheme_end + 3);
    if (slash == std::string_view::npos) return {};
    std::string_view path = url.substr(slash + 1);
    const auto cut = path.find_first_of("?#");
    return cut == std::string_view::npos ? path : path.substr(0, cut);
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a "%4" at the end stays as it is. Each escape
        // is decoded once: "%2541" becomes "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    // UTF-8 is checked only after all escapes are decoded, because one character may span several:
    // "%C3%A9" is two bytes but one letter.
    std::string out;
    out.reserve(bytes.size());
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const int n = utf8_sequence(rest);
        if (n > 0) {
            out.append(rest.substr(0, static_cast<std::size_t>(n)));
            rest.remove_prefix(static_cast<std::size_t>(n));
        } else {
            out.append("\xEF\xBF\xBD");
            rest.remove_prefix(static_cast<std::size_t>(-n));
        }
    }
    return out;
}

std::string kept_name(std::string_view url) {
    // Decoding before hashing gives "a%20b.mp4" and "a b.mp4" the same name.
    const std::string path = percent_decode(url_path(url));
    return sha256_hex(path) + "." + extension_of(last_segment(path));
}

// The decoded temporary lives until the end of this expression, so the view into it is copied in
// time; splitting the line could leave the view dangling.
std::string display_name(std::string_view url) { return std::string(last_segment(percent_decode(url_path(url)))); }

std::string canvas_key(std::string_view delivery_url) {
    std::string base(delivery_url);
    const auto query = base.find('?');
    if (query != std::string::npos) {
        // Searching from the "?" finds only a fragment that follows the query: "p?x=1#top" becomes
        // "p#top". With none, the cut runs to the end.
        const auto fragment = base.find('#', query);
        base.erase(query, fragment == std::string::npos ? std::string::npos : fragment - query);
    }
    return sha256_hex(base).substr(0, 16);
}

}  // namespace torva::content
