#include "core/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace torva::json {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Result<Value, Error> run() {
        Value root;
        skip_space();
        if (!parse_value(root, 0)) return Failure<Error>{std::move(error_)};
        skip_space();
        if (pos_ < text_.size()) {
            fail_here("trailing characters");
            return Failure<Error>{std::move(error_)};
        }
        return root;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint32_t line_ = 1;
    std::size_t line_start_ = 0;
    Error error_;

    Position here() const {
        return {line_, static_cast<std::uint32_t>(pos_ - line_start_ + 1)};
    }
    // Errors at the end of the text name the last character read.
    bool fail_here(const char* message) {
        Position p = here();
        if (pos_ >= text_.size()) --p.column;
        error_ = Error{message, p};
        return false;
    }
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void advance() {
        if (text_[pos_] == '\n') {
            ++line_;
            line_start_ = pos_ + 1;
        }
        ++pos_;
    }
    void skip_space() {
        while (!at_end() && is_space(peek())) advance();
    }

    bool parse_value(Value& out, unsigned depth) {
        if (at_end()) return fail_here("EOF while parsing a value");
        out.start = here();
        switch (peek()) {
            case '{': return parse_object(out, depth);
            case '[': return parse_array(out, depth);
            case '"':
                out.kind = Kind::String;
                if (!parse_string(out.text)) return false;
                break;
            case 't': if (!parse_word("true")) return false; out.kind = Kind::Bool; out.boolean = true; break;
            case 'f': if (!parse_word("false")) return false; out.kind = Kind::Bool; break;
            case 'n': if (!parse_word("null")) return false; out.kind = Kind::Null; break;
            default:
                if (peek() == '-' || is_digit(peek())) {
                    out.kind = Kind::Number;
                    if (!parse_number(out.text)) return false;
                    break;
                }
                return fail_here("expected value");
        }
        out.end = {line_, static_cast<std::uint32_t>(pos_ - line_start_)};
        return true;
    }

    bool parse_word(std::string_view word) {
        for (char c : word) {
            if (at_end()) return fail_here("EOF while parsing a value");
            if (peek() != c) return fail_here("expected value");
            advance();
        }
        return true;
    }

    bool parse_number(std::string& out) {
        const std::size_t begin = pos_;
        if (peek() == '-') advance();
        if (at_end()) return fail_here("EOF while parsing a value");
        if (peek() == '0') {
            advance();
            if (!at_end() && is_digit(peek())) return fail_here("invalid number");
        } else if (is_digit(peek())) {
            while (!at_end() && is_digit(peek())) advance();
        } else {
            return fail_here("invalid number");
        }
        bool fractional = false;
        if (!at_end() && peek() == '.') {
            fractional = true;
            advance();
            if (at_end()) return fail_here("EOF while parsing a value");
            if (!is_digit(peek())) return fail_here("invalid number");
            while (!at_end() && is_digit(peek())) advance();
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            fractional = true;
            advance();
            if (!at_end() && (peek() == '+' || peek() == '-')) advance();
            if (at_end()) return fail_here("EOF while parsing a value");
            if (!is_digit(peek())) return fail_here("invalid number");
            while (!at_end() && is_digit(peek())) advance();
        }
        out.assign(text_.substr(begin, pos_ - begin));
        if (fractional || out.size() > 19) {
            // A literal that is no exact 64-bit integer must still be a finite double.
            Value probe;
            probe.kind = Kind::Number;
            probe.text = out;
            if (!std::isfinite(probe.as_double())) return fail_here("number out of range");
        }
        return true;
    }

    static void append_utf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool parse_hex4(std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return fail_here("EOF while parsing a string");
            const char c = peek();
            std::uint32_t digit;
            if (is_digit(c)) digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else return fail_here("invalid escape");
            out = out * 16 + digit;
            advance();
        }
        return true;
    }

    bool parse_escape(std::string& out) {
        if (at_end()) return fail_here("EOF while parsing a string");
        const char c = peek();
        advance();
        switch (c) {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: --pos_; return fail_here("invalid escape");
        }
        std::uint32_t cp;
        if (!parse_hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_here("lone trailing surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
                return fail_here("lone leading surrogate in hex escape");
            advance();
            advance();
            std::uint32_t low;
            if (!parse_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        return true;
    }

    // One UTF-8 sequence starting at a byte >= 0x80; refuses overlong forms,
    // encoded surrogates and code points beyond U+10FFFF.
    bool copy_utf8(std::string& out) {
        const auto lead = static_cast<unsigned char>(peek());
        int extra;
        std::uint32_t cp;
        if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; cp = lead & 0x1Fu; }
        else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; cp = lead & 0x0Fu; }
        else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; cp = lead & 0x07u; }
        else return fail_here("invalid UTF-8");
        if (pos_ + static_cast<std::size_t>(extra) >= text_.size()) return fail_here("invalid UTF-8");
        for (int i = 1; i <= extra; ++i) {
            const auto b = static_cast<unsigned char>(text_[pos_ + static_cast<std::size_t>(i)]);
            if ((b & 0xC0) != 0x80) return fail_here("invalid UTF-8");
            cp = (cp << 6) | (b & 0x3Fu);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return fail_here("invalid UTF-8");
        out.append(text_.substr(pos_, static_cast<std::size_t>(extra) + 1));
        pos_ += static_cast<std::size_t>(extra) + 1;
        return true;
    }

    bool parse_string(std::string& out) {
        advance();  // opening quote
        for (;;) {
            if (at_end()) return fail_here("EOF while parsing a string");
            const char c = peek();
            if (c == '"') {
                advance();
                return true;
            }
            if (c == '\\') {
                advance();
                if (!parse_escape(out)) return false;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                if (!copy_utf8(out)) return false;
            } else {
                out += c;
                ++pos_;
            }
        }
    }

    bool parse_array(Value& out, unsigned depth) {
        if (depth + 1 > max_depth) return fail_here("recursion limit exceeded");
        out.kind = Kind::Array;
        advance();
        skip_space();
        if (at_end()) return fail_here("EOF while parsing a list");
        if (peek() != ']') {
            for (;;) {
                out.items.emplace_back();
                if (!parse_value(out.items.back(), depth + 1)) return false;
                skip_space();
                if (at_end()) return fail_here("EOF while parsing a list");
                if (peek() == ']') break;
                if (peek() != ',') return fail_here("expected `,` or `]`");
                advance();
                skip_space();
                if (!at_end() && peek() == ']') return fail_here("trailing comma");
            }
        }
        out.end = here();
        advance();
        return true;
    }

    bool parse_object(Value& out, unsigned depth) {
        if (depth + 1 > max_depth) return fail_here("recursion limit exceeded");
        out.kind = Kind::Object;
        advance();
        skip_space();
        if (at_end()) return fail_here("EOF while parsing an object");
        if (peek() != '}') {
            for (;;) {
                if (at_end()) return fail_here("EOF while parsing an object");
                if (peek() != '"') return fail_here(peek() == '}' ? "trailing comma" : "key must be a string");
                Member& member = out.members.emplace_back();
                member.key_start = here();
                if (!parse_string(member.key)) return false;
                skip_space();
                if (at_end()) return fail_here("EOF while parsing an object");
                if (peek() != ':') return fail_here("expected `:`");
                advance();
                skip_space();
                if (!parse_value(member.value, depth + 1)) return false;
                skip_space();
                if (at_end()) return fail_here("EOF while parsing an object");
                if (peek() == '}') break;
                if (peek() != ',') return fail_here("expected `,` or `}`");
                advance();
                skip_space();
            }
        }
        out.end = here();
        advance();
        return true;
    }
};

}  // namespace

bool Value::is_integer_literal() const noexcept {
    return kind == Kind::Number && text.find_first_of(".eE") == std::string::npos;
}

std::optional<std::uint64_t> Value::as_u64() const noexcept {
    if (!is_integer_literal() || text.empty() || text[0] == '-') return std::nullopt;
    std::uint64_t v = 0;
    const auto [last, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || last != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> Value::as_i64() const noexcept {
    if (!is_integer_literal()) return std::nullopt;
    std::int64_t v = 0;
    const auto [last, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || last != text.data() + text.size()) return std::nullopt;
    return v;
}

double Value::as_double() const noexcept {
    if (kind != Kind::Number) return 0.0;
    double v = 0.0;
    const auto [last, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    (void)last;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow alike;
        // strtod tells them apart (the program never changes the C locale).
        return std::strtod(text.c_str(), nullptr);
    }
    return v;
}

const Value* Value::find(std::string_view key) const noexcept {
    for (const Member& m : members)
        if (m.key == key) return &m.value;
    return nullptr;
}

std::string Error::located() const { return json::located(message, position); }

Result<Value, Error> parse(std::string_view text) { return Parser(text).run(); }

std::string located(std::string_view message, Position position) {
    std::string out(message);
    out += " at line ";
    out += std::to_string(position.line);
    out += " column ";
    out += std::to_string(position.column);
    return out;
}

std::string describe(const Value& value) {
    switch (value.kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return value.boolean ? "boolean `true`" : "boolean `false`";
        case Kind::Number:
            if (value.as_u64() || value.as_i64()) return "integer `" + value.text + "`";
            return "floating point `" + format_double(value.as_double()) + "`";
        case Kind::String: {
            std::string out = "string ";
            write_string(out, value.text);
            return out;
        }
        case Kind::Array: return "sequence";
        case Kind::Object: return "map";
    }
    return "value";
}

std::string invalid_type(const Value& value, std::string_view expected) {
    std::string out = "invalid type: " + describe(value) + ", expected ";
    out += expected;
    return out;
}

void write_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xF];
                    out += hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

std::string format_double(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "null";
    std::string out(buf, end);
    const auto exponent = out.find('e');
    const std::string mantissa = out.substr(0, exponent);
    if (mantissa.find('.') == std::string::npos) {
        out.insert(exponent == std::string::npos ? out.size() : exponent, ".0");
    }
    return out;
}

void write_compact(std::string& out, const Value& value) {
    switch (value.kind) {
        case Kind::Null: out += "null"; break;
        case Kind::Bool: out += value.boolean ? "true" : "false"; break;
        case Kind::Number: out += value.text; break;
        case Kind::String: write_string(out, value.text); break;
        case Kind::Array:
            out += '[';
            for (std::size_t i = 0; i < value.items.size(); ++i) {
                if (i) out += ',';
                write_compact(out, value.items[i]);
            }
            out += ']';
            break;
        case Kind::Object:
            out += '{';
            for (std::size_t i = 0; i < value.members.size(); ++i) {
                if (i) out += ',';
                write_string(out, value.members[i].key);
                out += ':';
                write_compact(out, value.members[i].value);
            }
            out += '}';
            break;
    }
}

}  // namespace torva::json
