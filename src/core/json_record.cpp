/*
 * Checks a parsed JSON object against a list of fields and stores its members in C++ variables.
 * The `*_into` functions make readers that hold a reference to their target; `read_record` finds
 * the reader by key and runs it on the member's value. Problems travel back as return values, and
 * the first one ends the walk. Targets must outlive their readers, and those filled before a
 * problem keep their new values, so callers should read into an object they can drop.
 */
#include "core/json_record.h"

#include <vector>

namespace torva::json {

Position where(const Value& value) noexcept { return value.is_object() || value.is_array() ? value.start : value.end; }

Error type_error(const Value& value, std::string_view expected) {
    return Error{invalid_type(value, expected), where(value)};
}

Problem read_record(const Value& record, std::string_view expected, std::initializer_list<Field> fields) {
    if (!record.is_object()) return type_error(record, expected);
    // One flag per entry of `fields`, at the same index; it serves both the duplicate check and
    // the later search for missing members.
    std::vector<bool> seen(fields.size());
    for (const Member& m : record.members) {
        std::size_t i = 0;
        while (i < fields.size() && (fields.begin() + i)->key != m.key) ++i;
        if (i == fields.size()) continue;
        if (seen[i]) return Error{"duplicate field `" + m.key + "`", m.key_start};
        // Presence is noted before the value is looked at: `"x": null` counts as given, and
        // whether null is acceptable is left to the reader.
        seen[i] = true;
        if (Problem p = (fields.begin() + i)->read(m.value)) return p;
    }
    std::size_t i = 0;
    for (const Field& f : fields) {
        if (f.required && !seen[i]) return Error{"missing field `" + std::string(f.key) + "`", record.end};
        ++i;
    }
    return std::nullopt;
}

MemberReader text_into(std::string& out) {
    return [&out](const Value& v) -> Problem {
        if (!v.is_string()) return type_error(v, "a string");
        out = v.text;
        return std::nullopt;
    };
}

MemberReader optional_text_into(std::optional<std::string>& out) {
    return [&out](const Value& v) -> Problem {
        if (v.is_null()) return std::nullopt;
        if (!v.is_string()) return type_error(v, "a string");
        out = v.text;
        return std::nullopt;
    };
}

MemberReader bool_into(bool& out) {
    return [&out](const Value& v) -> Problem {
        if (!v.is_bool()) return type_error(v, "a boolean");
        out = v.boolean;
        return std::nullopt;
    };
}

MemberReader optional_bool_into(bool& out) {
    return [&out](const Value& v) -> Problem {
        if (v.is_null()) return std::nullopt;
        // Past the null check the plain reader takes over, so a wrong type is worded the same for
        // both.
        return bool_into(out)(v);
    };
}

MemberReader optional_bool_into(std::optional<bool>& out) {
    return [&out](const Value& v) -> Problem {
        if (v.is_null()) return std::nullopt;
        if (!v.is_bool()) return type_error(v, "a boolean");
        out = v.boolean;
        return std::nullopt;
    };
}

MemberReader number_into(double& out) {
    return [&out](const Value& v) -> Problem {
        if (!v.is_number()) return type_error(v, "f64");
        out = v.as_double();
        return std::nullopt;
    };
}

MemberReader optional_number_into(std::optional<double>& out) {
    return [&out](const Value& v) -> Problem {
        if (v.is_null()) return std::nullopt;
        if (!v.is_number()) return type_error(v, "f64");
        out = v.as_double();
        return std::nullopt;
    };
}

}  // namespace torva::json
