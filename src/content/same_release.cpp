/*
 * Decides whether two delivery texts describe one release by parsing both, comparing their release
 * ids and then walking the two runtime graphs side by side. The walk recurses through arrays and
 * objects and stops at the first difference. Strings that look like media URLs or kept file paths
 * match each other whatever they say, so a change of address alone does not make a new release.
 */
#include "content/same_release.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "core/json.h"

namespace torva::content {
namespace {

// The prefix must be given in lower case, because only the text's characters are lowered: "HTTPS:"
// matches "https:", but an upper-case prefix would not match.
bool starts_with_no_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool is_url(std::string_view text) {
    constexpr std::array<std::string_view, 5> schemes{"http:", "https:", "blob:", "data:", "file:"};
    return std::any_of(schemes.begin(), schemes.end(), [&](std::string_view s) { return starts_with_no_case(text, s); });
}

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Takes both path styles whatever the platform: a leading "/", a leading double backslash, or a
// drive such as "C:/" or "C:\". "C:name" is not absolute.
bool is_absolute_path(std::string_view text) {
    if (text.starts_with("/") || text.starts_with("\\\\")) return true;
    return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '/' || text[2] == '\\');
}

// An absolute path of the store's shape: .../files/<64 hex>.<extension>.
bool is_kept_file_path(std::string_view text) {
    if (!is_absolute_path(text)) return false;
    // An absolute path has at least one separator, so this search finds one.
    const auto last = text.find_last_of("/\\");
    const std::string_view name = text.substr(last + 1);
    // 66 is the shortest name possible: 64 hex digits, the dot and one character of extension. The
    // size test comes first, so that reading name[64] stays in range.
    if (name.size() < 66 || name[64] != '.' || !std::all_of(name.begin(), name.begin() + 64, is_hex)) return false;
    const std::string_view parent_path = text.substr(0, last);
    const auto before = parent_path.find_last_of("/\\");
    const std::string_view parent =
        before == std::string_view::npos ? parent_path : parent_path.substr(before + 1);
    return parent == "files";
}

bool is_media_reference(std::string_view text) { return is_url(text) || is_kept_file_path(text); }

// Integers are compared as integers before doubles come in, because a double cannot tell
// 9007199254740993 from 9007199254740992. The unsigned attempt serves values above the signed
// range, and the double serves pairs such as 1.5 and 1.50.
bool same_number(const json::Value& a, const json::Value& b) {
    if (a.text == b.text) return true;
    if (const auto x = a.as_i64(), y = b.as_i64(); x && y) return *x == *y;
    if (const auto x = a.as_u64(), y = b.as_u64(); x && y) return *x == *y;
    return a.as_double() == b.as_double();
}

// Declared ahead because values and objects compare each other recursively.
bool same_value(const json::Value& a, const json::Value& b);

bool same_members(const json::Value& a, const json::Value& b) {
    // A repeated key counts once, with its first value, as lookups read it.
    auto keys_of = [](const json::Value& object) {
        std::vector<std::string_view> keys;
        for (const auto& member : object.members) keys.push_back(member.key);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    };
    // The sorted key lists make the order of members irrelevant. Once they are equal, each key
    // exists on both sides, so neither find below can return null.
    const auto keys = keys_of(a);
    if (keys != keys_of(b)) return false;
    return std::all_of(keys.begin(), keys.end(), [&](std::string_view key) { return same_value(*a.find(key), *b.find(key)); });
}

bool same_value(const json::Value& a, const json::Value& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case json::Kind::Null: return true;
        case json::Kind::Bool: return a.boolean == b.boolean;
        case json::Kind::Number: return same_number(a, b);
        case json::Kind::String:
            // A media reference also equals an empty string, in either direction, but no other
            // text: a URL against "" is the same, a URL against "intro" is a difference.
            if (is_media_reference(a.text)) return b.text.empty() || is_media_reference(b.text);
            if (is_media_reference(b.text)) return a.text.empty();
            return a.text == b.text;
        case json::Kind::Array:
            // The sizes are compared first because this form of std::equal reads as many items
            // from b as a has. Unlike members, items must match in order.
            return a.items.size() == b.items.size() &&
                   std::equal(a.items.begin(), a.items.end(), b.items.begin(), same_value);
        case json::Kind::Object: return same_members(a, b);
    }
    return false;
}

// Gives null both when "release" is missing or not an object and when it has no "id".
const json::Value* release_id(const json::Value& delivery) {
    const json::Value* release = delivery.find("release");
    return release != nullptr && release->is_object() ? release->find("id") : nullptr;
}

}  // namespace

bool same_release(std::string_view a, std::string_view b) {
    const auto first = json::parse(a);
    const auto second = json::parse(b);
    if (!first || !second || !first->is_object() || !second->is_object()) return false;
    const json::Value* graph_a = first->find("runtimeGraph");
    const json::Value* graph_b = second->find("runtimeGraph");
    if (graph_a == nullptr || graph_b == nullptr || !graph_a->is_object() || !graph_b->is_object()) return false;
    // Stands in for a missing id, so two deliveries without one agree, and a missing id agrees
    // with an explicit null.
    const json::Value null_value;
    const json::Value* id_a = release_id(*first);
    const json::Value* id_b = release_id(*second);
    const json::Value& left = id_a ? *id_a : null_value;
    const json::Value& right = id_b ? *id_b : null_value;
    // Release ids compare as they are: only the graph's media references are set aside.
    const bool same_id = left.is_string() ? right.is_string() && left.text == right.text : same_value(left, right);
    if (!same_id) return false;
    return same_value(*graph_a, *graph_b);
}

}  // namespace torva::content
