/*
 * Checks the JSON parser, its error texts and its writers. The public suite covers what is
 * accepted and what is refused; the other tests fix what the suite cannot see, such as member
 * order, positions, number ranges and exact wording. Values keep their source text next to the
 * conversions, and several tests depend on that.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include "../shared_testdata.h"

#include <filesystem>

#include "core/read_file.h"

namespace fs = std::filesystem;
using torva::json::parse;

namespace {

std::string read_bytes(const fs::path& path) {
    // The bytes go to the parser unchanged, so files with broken UTF-8 reach it as they are.
    auto text = torva::read_file_text(path);
    EXPECT_TRUE(text) << text.error();
    return text ? std::move(text).value() : std::string();
}

}  // namespace

// Every case of the public suite: y_ must parse, n_ must be refused, i_ may go
// either way but must not crash (the sanitizers watch that).
TEST(Json, ConformanceSuite) {
    const fs::path dir = shared_testdata() / "jsontestsuite" / "test_parsing";
    TORVA_REQUIRE_SHARED_TESTDATA(dir);
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const auto result = parse(read_bytes(entry.path()));
        if (name.starts_with("y_")) {
            EXPECT_TRUE(result.ok()) << name << ": " << result.error().located();
        } else if (name.starts_with("n_")) {
            EXPECT_FALSE(result.ok()) << name;
        }
        ++seen;
    }
    // Without this, an empty or half-copied folder would pass with hardly a case run.
    EXPECT_GT(seen, 300);
}

TEST(Json, TreeKeepsOrderDuplicatesAndPositions) {
    const auto result = parse("{\"b\": 1,\n  \"a\": [true, null, \"x\\u00e9\\ud83d\\ude00\"],\n  \"b\": -2.5e1}");
    ASSERT_TRUE(result.ok());
    const auto& root = result.value();
    ASSERT_EQ(root.members.size(), 3u);
    EXPECT_EQ(root.members[0].key, "b");
    EXPECT_EQ(root.members[2].key, "b");
    // Both "b" members stay in the list, and find() returns the first one, whose text is still "1"
    // as written.
    EXPECT_EQ(root.find("b")->text, "1");
    EXPECT_EQ(root.members[2].value.as_double(), -25.0);
    const auto& a = root.members[1].value;
    // Lines and columns count from 1. On the second line two spaces, "a", a colon and a space fill
    // columns 1 to 7, so the bracket is at 8.
    EXPECT_EQ(a.start.line, 2u);
    EXPECT_EQ(a.start.column, 8u);
    EXPECT_EQ(a.items[2].text, "x\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(root.end.line, 3u);
    // The end is the closing brace itself, not the place behind it.
    EXPECT_EQ(root.end.column, 14u);
}

TEST(Json, Numbers) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> u64;
        std::optional<std::int64_t> i64;
        double d;
    };
    // The integer forms depend on how the number is written as well as on its size: "4.0" and
    // "1e2" are whole but give neither. -9223372036854775808 fits only the signed form,
    // 18446744073709551615 only the unsigned one, and one more leaves just the double.
    const Case cases[] = {
        {"0", 0u, 0, 0.0},
        {"18446744073709551615", UINT64_MAX, std::nullopt, 18446744073709551615.0},
        {"18446744073709551616", std::nullopt, std::nullopt, 18446744073709551616.0},
        {"-9223372036854775808", std::nullopt, INT64_MIN, -9223372036854775808.0},
        {"4.0", std::nullopt, std::nullopt, 4.0},
        {"1e2", std::nullopt, std::nullopt, 100.0},
        {"1e-400", std::nullopt, std::nullopt, 0.0},
    };
    for (const auto& c : cases) {
        const auto v = parse(c.text);
        ASSERT_TRUE(v.ok()) << c.text;
        EXPECT_EQ(v->as_u64(), c.u64) << c.text;
        EXPECT_EQ(v->as_i64(), c.i64) << c.text;
        EXPECT_EQ(v->as_double(), c.d) << c.text;
    }
    // Too small a number rounds to zero, as 1e-400 does above, but too large a one is an error
    // rather than infinity.
    EXPECT_EQ(parse("1e400").error().message, "number out of range");
}

TEST(Json, ErrorsSayWhatAndWhere) {
    struct Case {
        std::string text;
        const char* located;
    };
    // The column is that of the character that could not be accepted; empty input has none, hence
    // column 0. The nested case has 201 opening brackets and stops at the 129th. A byte order mark
    // is not skipped.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1,\n 2,]", "trailing comma at line 2 column 4"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"\"\xff\"", "invalid UTF-8 at line 1 column 2"},
        {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
        {"[" + std::string(200, '['), "recursion limit exceeded at line 1 column 129"},
        {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        const auto r = parse(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().located(), c.located) << c.text;
    }
}

TEST(Json, Describe) {
    const auto check = [](const char* text, const char* expected) {
        EXPECT_EQ(torva::json::invalid_type(parse(text).value(), "a string"), expected) << text;
    };
    check("5", "invalid type: integer `5`, expected a string");
    check("-5", "invalid type: integer `-5`, expected a string");
    check("1.5", "invalid type: floating point `1.5`, expected a string");
    // A float is shown from its value, not its source text, and keeps a decimal point: 3e0 prints
    // as 3.0.
    check("3e0", "invalid type: floating point `3.0`, expected a string");
    check("true", "invalid type: boolean `true`, expected a string");
    check("null", "invalid type: null, expected a string");
    check("[]", "invalid type: sequence, expected a string");
    check("{}", "invalid type: map, expected a string");
    check("\"a\\\"b\"", "invalid type: string \"a\\\"b\", expected a string");
}

TEST(Json, Writing) {
    using torva::json::format_double;
    EXPECT_EQ(format_double(12.0), "12.0");
    EXPECT_EQ(format_double(0.1), "0.1");
    EXPECT_EQ(format_double(-3.25), "-3.25");
    EXPECT_EQ(format_double(1e300), "1.0e+300");
    // The division gives infinity, which JSON cannot express, so null is written.
    EXPECT_EQ(format_double(1.0 / 0.0), "null");

    std::string out;
    torva::json::write_compact(out, parse(" { \"k\" : [ 1.50 , \"a\\n\\u0001\" ] , \"e\" : { } } ").value());
    // Spaces between tokens go, but 1.50 keeps its last zero because numbers are written from
    // their source text. Control characters are escaped again.
    EXPECT_EQ(out, "{\"k\":[1.50,\"a\\n\\u0001\"],\"e\":{}}");
}
