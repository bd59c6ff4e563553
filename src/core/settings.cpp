#include "core/settings.h"

#include <fstream>
#include <iterator>

#include "core/atomic_write.h"
#include "core/json.h"
#include "core/os.h"

namespace torva {
namespace {

using json::Value;

// Reads one member into `into`; false on a wrong type or a repeated key.
bool take_bool(const Value& v, bool& into) {
    if (!v.is_bool()) return false;
    into = v.boolean;
    return true;
}

bool take_optional_bool(const Value& v, std::optional<bool>& into) {
    if (v.is_null()) return true;
    if (!v.is_bool()) return false;
    into = v.boolean;
    return true;
}

bool take_optional_text(const Value& v, std::optional<std::string>& into) {
    if (v.is_null()) return true;
    if (!v.is_string()) return false;
    into = v.text;
    return true;
}

bool has_repeated_key(const Value& object) {
    for (std::size_t i = 0; i < object.members.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (object.members[i].key == object.members[j].key) return true;
    return false;
}

bool take_position(const Value& v, std::optional<SavedPosition>& into) {
    if (v.is_null()) return true;
    if (!v.is_object() || has_repeated_key(v)) return false;
    const Value* monitor = v.find("monitor");
    const Value* x = v.find("x");
    const Value* y = v.find("y");
    if (!monitor || !monitor->is_string() || !x || !x->is_number() || !y || !y->is_number()) return false;
    into = SavedPosition{monitor->text, x->as_double(), y->as_double()};
    return true;
}

bool read_settings(const Value& root, Settings& s) {
    if (!root.is_object()) return false;
    // Only the program's own keys must be unique; unknown keys are skipped.
    static constexpr const char* known[] = {"sound", "introPlayed", "firstCarryPlayed", "openAtLoginDefaulted",
                                            "position", "analyticsDeviceID", "analyticsVersion"};
    for (std::size_t i = 0; i < root.members.size(); ++i) {
        const json::Member& m = root.members[i];
        bool listed = false;
        for (const char* k : known) listed = listed || m.key == k;
        if (!listed) continue;
        for (std::size_t j = 0; j < i; ++j)
            if (root.members[j].key == m.key) return false;
        const Value& v = m.value;
        bool ok = true;
        if (m.key == "sound") ok = take_optional_bool(v, s.sound);
        else if (m.key == "introPlayed") ok = take_bool(v, s.intro_played);
        else if (m.key == "firstCarryPlayed") ok = take_bool(v, s.first_carry_played);
        else if (m.key == "openAtLoginDefaulted") ok = take_bool(v, s.open_at_login_defaulted);
        else if (m.key == "position") ok = take_position(v, s.position);
        else if (m.key == "analyticsDeviceID") ok = take_optional_text(v, s.analytics_device_id);
        else ok = take_optional_text(v, s.analytics_version);
        if (!ok) return false;
    }
    return true;
}

void member(std::string& out, bool& first, std::string_view key, std::string_view value_text) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    json::write_string(out, key);
    out += ": ";
    out += value_text;
}

std::string json_text(std::string_view text) {
    std::string out;
    json::write_string(out, text);
    return out;
}

const char* boolean(bool b) { return b ? "true" : "false"; }

}  // namespace

Settings parse_settings(std::string_view text) {
    const auto parsed = json::parse(text);
    Settings s;
    if (!parsed || !read_settings(parsed.value(), s)) return Settings{};
    return s;
}

Settings load_settings(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Settings{};
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return Settings{};
    return parse_settings(text);
}

std::string format_settings(const Settings& s) {
    std::string out = "{";
    bool first = true;
    if (s.sound) member(out, first, "sound", boolean(*s.sound));
    member(out, first, "introPlayed", boolean(s.intro_played));
    member(out, first, "firstCarryPlayed", boolean(s.first_carry_played));
    member(out, first, "openAtLoginDefaulted", boolean(s.open_at_login_defaulted));
    if (s.position) {
        std::string position = "{\n    \"monitor\": " + json_text(s.position->monitor) +
                               ",\n    \"x\": " + json::format_double(s.position->x) +
                               ",\n    \"y\": " + json::format_double(s.position->y) + "\n  }";
        member(out, first, "position", position);
    }
    if (s.analytics_device_id) member(out, first, "analyticsDeviceID", json_text(*s.analytics_device_id));
    if (s.analytics_version) member(out, first, "analyticsVersion", json_text(*s.analytics_version));
    out += "\n}";
    return out;
}

Status<> save_settings(const std::filesystem::path& path, const Settings& settings) {
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return fail(ec.message());
    }
    std::filesystem::path temporary = path;
    temporary.replace_extension("json.tmp");
    // Flushed before the rename so that a power cut leaves the old file or the
    // new one, never an empty one.
    if (auto written = os::write_file_flushed(temporary, format_settings(settings)); !written)
        return written;
    return replace_with_retries(temporary, path);
}

std::string format_device_id(std::array<std::uint8_t, 16> b) {
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0xF];
    }
    return out;
}

std::string new_device_id() {
    std::array<std::uint8_t, 16> bytes{};
    if (!os::random_bytes(bytes)) {
        // The clock as a 128-bit big-endian number: the high half is zero.
        const std::uint64_t ns = os::wall_ns();
        for (int i = 0; i < 8; ++i) bytes[15 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ns >> (8 * i));
    }
    return format_device_id(bytes);
}

}  // namespace torva
