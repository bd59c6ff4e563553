// Strict JSON (RFC 8259) reading into a small tree, and the writing helpers
// the program's own files need.
//
// The reader keeps every object member in document order, duplicates
// included, and the line and column where each value starts, so that a
// consumer can word its own errors ("missing field", "duplicate field",
// "invalid type") and say where they are. Nothing here throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace torva::json {

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// 1-based line; column counts the bytes of the line up to and including the
// character the position names.
struct Position {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
};

struct Member;

struct Value {
    Kind kind = Kind::Null;
    Position start;  // first character of the value
    Position end;    // last character of the value (the closing brace of an object)
    bool boolean = false;
    std::string text;             // String: the decoded UTF-8; Number: the literal as written
    std::vector<Value> items;     // Array
    std::vector<Member> members;  // Object: in document order, repeated keys kept

    bool is_null() const noexcept { return kind == Kind::Null; }
    bool is_bool() const noexcept { return kind == Kind::Bool; }
    bool is_number() const noexcept { return kind == Kind::Number; }
    bool is_string() const noexcept { return kind == Kind::String; }
    bool is_array() const noexcept { return kind == Kind::Array; }
    bool is_object() const noexcept { return kind == Kind::Object; }

    // Number literals: an integer literal has no fraction and no exponent.
    bool is_integer_literal() const noexcept;
    // The literal as an unsigned 64-bit integer, when it is an integer literal in range.
    std::optional<std::uint64_t> as_u64() const noexcept;
    // The literal as a signed 64-bit integer, when it is an integer literal in range.
    std::optional<std::int64_t> as_i64() const noexcept;
    // The number as the nearest double (every accepted literal is finite).
    double as_double() const noexcept;

    // First member with this key, or null. Objects only.
    const Value* find(std::string_view key) const noexcept;
};

struct Member {
    std::string key;
    Position key_start;
    Value value;
};

struct Error {
    std::string message;  // without the position
    Position position;
    std::string located() const;  // "message at line L column C"
};

// Nesting deeper than this is refused ("recursion limit exceeded"), so that
// hostile input cannot exhaust the stack.
inline constexpr unsigned max_depth = 128;

// Parses one JSON text: optional white space, one value of any kind, optional
// white space, end. The input must be valid UTF-8; escapes must not leave a
// lone surrogate.
Result<Value, Error> parse(std::string_view text);

// How a value is named when it has the wrong type, in the common wording:
// `string "abc"`, `integer `5``, `floating point `1.5``, `boolean `true``,
// `null`, `sequence`, `map`.
std::string describe(const Value& value);

// "invalid type: <describe(value)>, expected <expected>"
std::string invalid_type(const Value& value, std::string_view expected);

// "message at line L column C"
std::string located(std::string_view message, Position position);

// Appends text as a JSON string literal (quotes, escapes for '"', '\\' and
// control characters; everything else as it is).
void write_string(std::string& out, std::string_view text);

// The shortest decimal text that reads back as the same double, with at least
// one digit after the point ("12.0", "0.1", "1e+300" stays as the shortest
// form gives it); non-finite values give "null".
std::string format_double(double value);

// Appends the value without any white space (members in their order).
void write_compact(std::string& out, const Value& value);

}  // namespace torva::json
