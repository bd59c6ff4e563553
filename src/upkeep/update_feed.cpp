/*
 * Turns the feed's text into one checked FeedEntry and decides whether it is worth taking.
 * read_feed takes version, notes and date from the root, then hands the partly filled entry to
 * read_package with the object that holds the package fields: the platform's, or the root itself.
 * The first problem found ends the reading with an error. choose_update leaves the version
 * comparison to is_newer.
 */
#include "upkeep/update_feed.h"

#include <algorithm>
#include <array>

#include "core/json.h"
#include "core/text.h"
#include "upkeep/minisign.h"
#include "upkeep/semver.h"

namespace torva::upkeep {
namespace {

using json::Value;

std::string where(const std::string& path) { return path.empty() ? "the feed" : "the feed's `" + path + "`"; }

// Compares each key with the earlier ones, so the error points at the repeated occurrence. It
// looks at the object's own members only; nested objects need their own call.
Status<> no_duplicates(const Value& object, const std::string& path) {
    for (std::size_t i = 0; i < object.members.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (object.members[i].key == object.members[j].key)
                return fail(json::located("duplicate field `" + object.members[i].key + "` in " + where(path),
                                          object.members[i].key_start));
    return done();
}

// An absent optional member becomes an empty string, just like one given as ""; a member of
// another type is an error even when optional.
Result<std::string> string_member(const Value& object, std::string_view key, bool required) {
    const Value* v = object.find(key);
    if (v == nullptr) {
        if (required) return fail("the feed has no `" + std::string(key) + "`");
        return std::string();
    }
    if (!v->is_string())
        return fail(json::located("`" + std::string(key) + "`: " + json::invalid_type(*v, "a string"), v->start));
    return v->text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// RFC 3339 date-time: 2024-05-01T12:00:00Z, fractions and offsets allowed.
bool is_rfc3339(std::string_view s) {
    const auto digits = [&](std::size_t at, std::size_t n) {
        if (s.size() < at + n) return false;
        return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(at + n),
                           is_digit);
    };
    // Positions follow 2024-05-01T12:00:00Z, 20 characters at the shortest. The size test must
    // stand before the first direct index, s[4], and also makes s[19] readable below.
    if (!digits(0, 4) || s.size() < 20 || s[4] != '-' || !digits(5, 2) || s[7] != '-' || !digits(8, 2) ||
        (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(11, 2) || s[13] != ':' || !digits(14, 2) ||
        s[16] != ':' || !digits(17, 2))
        return false;
    // Index 19 follows the seconds. A dot there needs at least one digit: ".5Z" passes, ".Z" does
    // not.
    std::size_t i = 19;
    if (s[i] == '.') {
        ++i;
        const std::size_t first = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        if (i == first) return false;
    }
    const std::string_view zone = s.substr(i);
    if (zone == "Z" || zone == "z") return true;
    // An offset such as +02:00 has exactly six characters. The digit checks index s rather than
    // zone, hence i + 1 and i + 4.
    return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(i + 1, 2) && zone[3] == ':' &&
           digits(i + 4, 2);
}

bool is_http_url(std::string_view url) {
    const std::string lower = ascii_lower(url.substr(0, 8));
    const std::size_t scheme = lower.starts_with("https://") ? 8 : lower.starts_with("http://") ? 7 : 0;
    if (scheme == 0 || url.size() == scheme) return false;
    // Refuses spaces, control characters and DEL. Without the cast, bytes above 0x7F would be
    // negative where char is signed and count as control characters.
    return std::none_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
    });
}

// The entry arrives with the root's fields set; the three package fields are added only after all
// of them pass.
Result<FeedEntry> read_package(const Value& object, const std::string& path, FeedEntry entry) {
    if (auto ok = no_duplicates(object, path); !ok) return fail(ok.error());
    auto url = string_member(object, "url", true);
    if (!url) return fail(url.error());
    auto signature = string_member(object, "signature", true);
    if (!signature) return fail(signature.error());
    auto format = string_member(object, "format", true);
    if (!format) return fail(format.error());
    if (!is_http_url(*url)) return fail("the package URL is not http(s): \"" + *url + "\"");
    // Wider than installable_format, so a known format this program cannot install gets a
    // different error from an unknown one.
    constexpr std::array<std::string_view, 4> formats{"nsis", "wix", "app", "appimage"};
    if (std::find(formats.begin(), formats.end(), *format) == formats.end())
        return fail("unknown package format \"" + *format + "\"");
    // Decoded only to test the form; the entry keeps the base64 text, which check_for_update hands
    // to verify_package.
    std::string decoded;
    if (!decode_base64(*signature, decoded)) return fail("the package signature is not base64");
    entry.url = std::move(*url);
    entry.signature = std::move(*signature);
    entry.format = std::move(*format);
    return entry;
}

}  // namespace

Result<FeedEntry> read_feed(std::string_view text, std::string_view platform) {
    if (text.size() > max_feed_bytes)
        return fail("the feed is larger than " + std::to_string(max_feed_bytes) + " bytes");
    auto doc = json::parse(text);
    if (!doc) return fail("the feed is not JSON: " + doc.error().located());
    const Value& root = *doc;
    if (!root.is_object()) return fail("the feed: " + json::invalid_type(root, "a map"));
    if (auto ok = no_duplicates(root, ""); !ok) return fail(ok.error());

    FeedEntry entry;
    auto version = string_member(root, "version", true);
    if (!version) return fail(version.error());
    entry.version = std::move(*version);
    auto notes = string_member(root, "notes", false);
    if (!notes) return fail(notes.error());
    entry.notes = std::move(*notes);
    auto date = string_member(root, "pub_date", false);
    if (!date) return fail(date.error());
    if (!date->empty() && !is_rfc3339(*date)) return fail("`pub_date` is not an RFC 3339 date: \"" + *date + "\"");
    entry.pub_date = std::move(*date);

    // Once platforms is present, the root's own url, signature and format are not consulted: a
    // missing platform key is an error, with no fallback.
    if (const Value* platforms = root.find("platforms")) {
        if (!platforms->is_object())
            return fail(json::located("`platforms`: " + json::invalid_type(*platforms, "a map"), platforms->start));
        if (auto ok = no_duplicates(*platforms, "platforms"); !ok) return fail(ok.error());
        const Value* mine = platforms->find(platform);
        if (mine == nullptr) return fail("the feed has no package for " + std::string(platform));
        const std::string path = "platforms." + std::string(platform);
        if (!mine->is_object())
            return fail(json::located("`" + path + "`: " + json::invalid_type(*mine, "a map"), mine->start));
        return read_package(*mine, path, std::move(entry));
    }
    return read_package(root, "", std::move(entry));
}

Result<std::optional<FeedEntry>> choose_update(const FeedEntry& entry, std::string_view current) {
    auto newer = is_newer(entry.version, current);
    if (!newer) return fail(newer.error());
    // Equal precedence is not newer: 1.2.0+8 offered to 1.2.0+7 yields none, as build metadata
    // does not count.
    if (!*newer) return std::optional<FeedEntry>();
    return std::optional<FeedEntry>(entry);
}

bool installable_format(std::string_view format) noexcept { return format == "nsis" || format == "wix"; }

}  // namespace torva::upkeep
