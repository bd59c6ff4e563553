// Reading a JSON object as a record of known members, in the common reader
// wording: "missing field `x`", "duplicate field `x`", "invalid type: ...,
// expected ...". Each problem carries the position where it is, so that a
// caller can show it with or without the line and column.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace torva::json {

// A member's problem, or none.
using Problem = std::optional<Error>;
using MemberReader = std::function<Problem(const Value&)>;

struct Field {
    std::string_view key;
    bool required = false;
    MemberReader read;
};

// A wrong scalar is placed where it ends, a wrong container where it starts,
// as a streaming reader would meet them.
Position where(const Value& value) noexcept;

// "invalid type: <describe(value)>, expected <expected>" at where(value).
Error type_error(const Value& value, std::string_view expected);

// Reads `record`'s members in document order with the reader of their key;
// keys not listed are skipped. The first problem wins: a record that is not
// an object (typed as `expected`), a listed key given twice (at the repeated
// key), a member's own problem. Missing required members are named once the
// whole object is read, in the order of `fields`, at the closing brace.
Problem read_record(const Value& record, std::string_view expected, std::initializer_list<Field> fields);

// Member readers for the common shapes. The optional ones take null as
// absent and leave the target untouched.
MemberReader text_into(std::string& out);
MemberReader optional_text_into(std::optional<std::string>& out);
MemberReader bool_into(bool& out);
MemberReader optional_bool_into(bool& out);
MemberReader optional_bool_into(std::optional<bool>& out);
MemberReader number_into(double& out);
MemberReader optional_number_into(std::optional<double>& out);

}  // namespace torva::json
