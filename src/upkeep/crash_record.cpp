/*
 * Converts a Crash to a small JSON object and back, strictly enough that a file gives either a
 * complete record or none. write_crash formats the record and hands the text to an atomic write;
 * read_crash limits the file size, loads the text and leaves the checking to parse_crash. The two
 * location builders at the end are independent of the file: they shorten a source or module path
 * and append the position within it.
 */
#include "upkeep/crash_record.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "core/atomic_write.h"
#include "core/json.h"
#include "core/read_file.h"

namespace torva::upkeep {
namespace {

constexpr std::uintmax_t kLongestRecord = 64 * 1024;

// raw_value is appended unescaped, so strings must go through json_text first, while numbers and
// booleans already are valid JSON. JSON allows no comma after the final member, hence the last
// flag.
void member(std::string& out, std::string_view key, std::string_view raw_value, bool last = false) {
    out += "  ";
    json::write_string(out, key);
    out += ": ";
    out += raw_value;
    if (!last) out += ',';
    out += '\n';
}

std::string json_text(std::string_view text) {
    std::string out;
    json::write_string(out, text);
    return out;
}

// Null stands for an absent key as well as for a value of another kind, so parse_crash needs one
// test per member.
const json::Value* typed(const json::Value& object, std::string_view key, json::Kind kind) {
    const json::Value* value = object.find(key);
    return value != nullptr && value->kind == kind ? value : nullptr;
}

}  // namespace

std::string format_crash(const Crash& crash) {
    std::string out = "{\n";
    member(out, "kind", json_text(crash.kind));
    member(out, "at", json_text(crash.at));
    member(out, "thread", json_text(crash.thread));
    member(out, "message", json_text(crash.message));
    member(out, "unix", std::to_string(crash.unix));
    member(out, "inARow", std::to_string(crash.in_a_row));
    member(out, "restarted", crash.restarted ? "true" : "false");
    member(out, "reported", crash.reported ? "true" : "false", true);
    out += '}';
    return out;
}

std::optional<Crash> parse_crash(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const json::Value& root = *parsed;
    const auto* kind = typed(root, "kind", json::Kind::String);
    const auto* at = typed(root, "at", json::Kind::String);
    const auto* thread = typed(root, "thread", json::Kind::String);
    const auto* message = typed(root, "message", json::Kind::String);
    const auto* unix = typed(root, "unix", json::Kind::Number);
    const auto* in_a_row = typed(root, "inARow", json::Kind::Number);
    const auto* restarted = typed(root, "restarted", json::Kind::Bool);
    const auto* reported = typed(root, "reported", json::Kind::Bool);
    if (!kind || !at || !thread || !message || !unix || !in_a_row || !restarted || !reported) return std::nullopt;
    const auto unix_value = unix->as_u64();
    const auto row_value = in_a_row->as_u64();
    // The upper limit keeps the cast below from wrapping: 4294967296 gives no record instead of a
    // count of 0.
    if (!unix_value || !row_value || *row_value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return Crash{kind->text,  at->text,
                 thread->text, message->text,
                 *unix_value, static_cast<std::uint32_t>(*row_value),
                 restarted->boolean, reported->boolean};
}

std::optional<Crash> read_crash(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Checked before the text is loaded, so an oversized file is not read into memory.
    if (ec || size > kLongestRecord) return std::nullopt;
    const auto text = read_file_text(path);
    if (!text) return std::nullopt;
    return parse_crash(*text);
}

Status<> write_crash(const std::filesystem::path& path, const Crash& crash) {
    return write_atomically(path, format_crash(crash));
}

std::string source_location_text(std::string_view file, std::uint32_t line, std::uint32_t column) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    // Runs one step past the end so that the last part is pushed too. "/a/b" gives "", "a" and
    // "b"; the empty first part brings the leading "/" back when the parts are joined.
    for (std::size_t i = 0; i <= file.size(); ++i) {
        if (i == file.size() || file[i] == '/' || file[i] == '\\') {
            parts.push_back(file.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    std::size_t first = 0;
    // Searching from the end makes the innermost "src" win: "C:\x\windows\src\a.cpp" is cut to
    // "windows/src/a.cpp", and "lib/src/a.cpp" to "src/a.cpp". Without a match, first stays 0 and
    // all parts are kept.
    for (std::size_t i = parts.size(); i-- > 0;) {
        // The last part is the file itself, never a folder.
        if (i + 1 < parts.size() && parts[i] == "src") {
            first = i > 0 && parts[i - 1] == "windows" ? i - 1 : i;
            break;
        }
    }
    std::string out;
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (i > first) out += '/';
        out += parts[i];
    }
    return out + ":" + std::to_string(line) + ":" + std::to_string(column);
}

std::string fault_location_text(std::string_view module_path, std::uint64_t offset, std::uint64_t address,
                                std::uint32_t code) {
    // The longest text put here is "+0x" with 16 digits and the terminating zero, 20 characters.
    char hex[24];
    std::string out;
    // An offset only means something relative to its module, so without one the absolute address
    // is shown. "C:\a\b.dll" with offset 0x1a2b and code 0xc0000005 gives "b.dll+0x1a2b
    // (0xc0000005)".
    if (!module_path.empty()) {
        const auto slash = module_path.find_last_of("/\\");
        out = std::string(slash == std::string_view::npos ? module_path : module_path.substr(slash + 1));
        std::snprintf(hex, sizeof hex, "+0x%llx", static_cast<unsigned long long>(offset));
    } else {
        std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(address));
    }
    out += hex;
    std::snprintf(hex, sizeof hex, " (0x%08x)", static_cast<unsigned>(code));
    return out + hex;
}

}  // namespace torva::upkeep
