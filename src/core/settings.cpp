/*
 * Turns the settings into JSON text and back, and keeps them in a file. Loading goes through
 * `read_settings_text`, which parses the text and fills a `Settings` by way of
 * `json::read_record`; a file that cannot be used is moved aside and defaults are returned with a
 * note. Saving writes the output of `format_settings` to a temporary file and renames it over the
 * real one. The keys and types in the reader and the formatter must stay in step, or saved values
 * are lost or the file is refused on the next load. `new_device_id` stands apart and touches no
 * settings.
 */
#include "core/settings.h"

#include <cmath>

#include "core/atomic_write.h"
#include "core/json.h"
#include "core/json_record.h"
#include "core/os.h"
#include "core/read_file.h"

namespace torva {
namespace {

using json::MemberReader;
using json::Problem;
using json::Value;

MemberReader position_into(std::optional<SavedPosition>& out) {
    return [&out](const Value& v) -> Problem {
        if (v.is_null()) return std::nullopt;
        // The three readers fill this local object, and it is moved to `out` only after the whole
        // record was accepted. A position with a valid `x` but no `y` therefore never shows up
        // half filled.
        SavedPosition p;
        if (Problem problem = json::read_record(v, "struct SavedPosition",
                                                {{"monitor", true, json::text_into(p.monitor)},
                                                 {"x", true, json::number_into(p.x)},
                                                 {"y", true, json::number_into(p.y)}}))
            return problem;
        out = std::move(p);
        return std::nullopt;
    };
}

// Appends one member to an object whose "{" is already in `out`. `first` belongs to the caller and
// decides between a plain line break and a comma before it. `value_text` is inserted as it stands,
// so it must already be valid JSON; strings go through `json_text` first.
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

Result<Settings> read_settings_text(std::string_view text) {
    const auto parsed = json::parse(text);
    if (!parsed) return fail(parsed.error().located());
    // Only the program's own keys must be unique; unknown keys are skipped.
    Settings s;
    // No key is required, so an older or shorter file keeps the defaults of `s` for whatever it
    // lacks, and "{}" gives the defaults throughout. Null is accepted for `sound`, `position` and
    // the two analytics members, but the three plain flags use `bool_into`, where null is a type
    // error that rejects the whole text.
    if (Problem problem = json::read_record(
            parsed.value(), "struct Settings",
            {{"sound", false, json::optional_bool_into(s.sound)},
             {"introPlayed", false, json::bool_into(s.intro_played)},
             {"firstCarryPlayed", false, json::bool_into(s.first_carry_played)},
             {"openAtLoginDefaulted", false, json::bool_into(s.open_at_login_defaulted)},
             {"position", false, position_into(s.position)},
             {"analyticsDeviceID", false, json::optional_text_into(s.analytics_device_id)},
             {"analyticsVersion", false, json::optional_text_into(s.analytics_version)}}))
        return fail(problem->located());
    return s;
}

Settings parse_settings(std::string_view text) {
    auto read = read_settings_text(text);
    return read ? std::move(read.value()) : Settings{};
}

LoadedSettings load_settings(const std::filesystem::path& path) {
    std::error_code ec;
    // Only a definite "not there" counts as a missing file. If the check itself fails, `ec` is set
    // and the read below goes ahead, so that its error ends up in the note instead of passing
    // silently.
    if (!std::filesystem::exists(path, ec) && !ec) return {};
    std::string problem;
    if (auto text = read_file_text(path); !text) {
        problem = std::move(text).error();
    } else {
        auto read = read_settings_text(*text);
        if (read) return {std::move(read.value()), {}};
        problem = read.error();
    }
    // The next save writes the defaults over the file: a copy of what the
    // user had stays beside it for someone to look at or mend.
    std::filesystem::path kept = path;
    // `+=` appends to the file name without a separator: "settings.json" becomes
    // "settings.json.unreadable" in the same folder.
    kept += ".unreadable";
    const auto moved = replace_with_retries(path, kept);
    std::string note = path.filename().string() + " is unreadable (" + problem + "); ";
    // A failed move changes only the note; the caller still gets the defaults.
    note += moved ? "kept as " + kept.filename().string() : "cannot keep it: " + moved.error();
    return {Settings{}, std::move(note)};
}

std::string format_settings(const Settings& s) {
    std::string out = "{";
    bool first = true;
    // An unset `sound` is left out rather than written as true, so it reads back as unset and the
    // settings compare equal after a round trip.
    if (s.sound) member(out, first, "sound", boolean(*s.sound));
    member(out, first, "introPlayed", boolean(s.intro_played));
    member(out, first, "firstCarryPlayed", boolean(s.first_carry_played));
    member(out, first, "openAtLoginDefaulted", boolean(s.open_at_login_defaulted));
    // A non-finite number has no JSON form; a null there would make the whole
    // file read back as defaults, so such a position is not kept.
    if (s.position && std::isfinite(s.position->x) && std::isfinite(s.position->y)) {
        // The nested object is laid out by hand, since `member` indents only the outer level: four
        // spaces for its members, two for its closing brace.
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
    // A bare file name has no parent, and creating a folder from an empty path would report an
    // error.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return fail(ec.message());
    }
    std::filesystem::path temporary = path;
    // "settings.json" becomes "settings.json.tmp"; `replace_extension` supplies the dot itself.
    // Staying in the same folder keeps the later rename on one volume.
    temporary.replace_extension("json.tmp");
    // Flushed before the rename so that a power cut leaves the old file or the
    // new one, never an empty one.
    if (auto written = os::write_file_flushed(temporary, format_settings(settings)); !written)
        return written;
    return replace_with_retries(temporary, path);
}

std::string format_device_id(std::array<std::uint8_t, 16> b) {
    // The upper four bits of byte 6 hold the version, 4, and the top two bits of byte 8 hold the
    // variant, binary 10. For example, 0xFF becomes 0x4F in byte 6 and 0xBF in byte 8. The array
    // is a copy, so the caller's bytes stay as they were.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in total.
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
        // The lowest byte of the clock goes to `bytes[15]` and the highest to `bytes[8]`, whose
        // top two bits `format_device_id` then replaces with the variant.
        for (int i = 0; i < 8; ++i) bytes[15 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ns >> (8 * i));
    }
    return format_device_id(bytes);
}

}  // namespace torva
