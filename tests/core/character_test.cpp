/*
 * Checks how parse_character turns a JSON text into a character, and the exact words it uses to
 * refuse one. The tests start from a small valid document and change one member through with(), so
 * a failure points at that member. Refusals are compared as whole messages, so a change of wording
 * in the parser shows up here.
 */
#include "core/character.h"

#include <gtest/gtest.h>

using torva::parse_character;

namespace {

// A valid document with one member replaced (or removed when `value` is null).
std::string with(const std::string& key, const char* value) {
    // The values are raw JSON, so a string carries its own quotes. Optional members are left out;
    // with() appends them when a test names one.
    const std::pair<std::string, std::string> base[] = {
        {"name", "\"Nork\""}, {"bundleId", "\"ai.torva.nork\""}, {"version", "\"0.1.3\""},
        {"build", "4"}, {"canvasId", "\"c\""}, {"size", "200"}};
    std::string out = "{";
    bool replaced = false;
    for (const auto& [k, v] : base) {
        if (k == key) {
            replaced = true;
            // Skipping here also keeps a null value away from the std::string built below.
            if (value == nullptr) continue;
        }
        // More than the opening brace means a member has been written. Testing that rather than
        // the loop position keeps the commas right when "name", the first one, is removed.
        if (out.size() > 1) out += ",";
        out += "\"" + k + "\":" + (k == key ? std::string(value) : v);
    }
    // A key outside the base goes last: with("appKey", "null") ends in ,"appKey":null}.
    if (!replaced && value != nullptr) out += ",\"" + key + "\":" + value;
    return out + "}";
}

}  // namespace

TEST(Character, BuiltInTextIsThisBuildsCharacter) {
    const auto c = parse_character(torva::builtin_character_text());
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(c->name, "Nork");
    EXPECT_EQ(c->bundle_id, "ai.torva.nork");
    EXPECT_EQ(c->version, "0.1.3");
    EXPECT_EQ(c->build, 4u);
    EXPECT_EQ(c->size, 200.0);
    EXPECT_EQ(c->pronoun, "he");
    EXPECT_EQ(c->first_carry, "action::flower");
    ASSERT_TRUE(c->idle_every);
    EXPECT_EQ(c->idle_every->lo, 40.0);
    EXPECT_EQ(c->idle_every->hi, 120.0);
    EXPECT_FALSE(c->app_key);
    EXPECT_FALSE(c->intro);
    EXPECT_EQ(c->canvas_id.size(), 36u);
}

TEST(Character, BuildForms) {
    struct Case {
        const char* json;
        std::optional<std::uint64_t> build;
    };
    // A build is an unsigned 64-bit number, bare or in a string. 18446744073709551615 is the
    // largest and one more is refused. "4.0" is refused although it is whole, and in a string a
    // plus sign may lead but a space may not follow.
    const Case cases[] = {
        {"7", 7u}, {"\"+7\"", 7u}, {"\"18446744073709551615\"", UINT64_MAX}, {"18446744073709551615", UINT64_MAX},
        {"\"7 \"", {}}, {"-1", {}}, {"1.5", {}}, {"4.0", {}}, {"\"\"", {}}, {"\"+\"", {}}, {"\"-\"", {}},
        {"\"-3\"", {}}, {"\"18446744073709551616\"", {}}, {"true", {}}, {"null", {}}, {"[4]", {}},
    };
    for (const auto& c : cases) {
        const auto r = parse_character(with("build", c.json));
        if (c.build) {
            ASSERT_TRUE(r.ok()) << c.json << ": " << r.error();
            EXPECT_EQ(r->build, *c.build) << c.json;
        } else {
            ASSERT_FALSE(r.ok()) << c.json;
            // Every bad form gives this one message, whether the type, the sign or the range was
            // wrong.
            EXPECT_EQ(r.error(), "data did not match any variant of untagged enum Build") << c.json;
        }
    }
}

TEST(Character, IdleInterval) {
    struct Case {
        const char* json;
        std::optional<std::pair<double, double>> interval;
    };
    // An upper end below the lower one is raised to it, so [120, 40] becomes 120 to 120. A list
    // without exactly two numbers means no interval, and the document is still accepted.
    const Case cases[] = {
        {"[40, 120]", std::pair(40.0, 120.0)}, {"[120, 40]", std::pair(120.0, 120.0)},
        {"[-1.5, 2e1]", std::pair(-1.5, 20.0)}, {"[40]", {}}, {"[40, 80, 120]", {}}, {"[]", {}}, {"null", {}},
    };
    for (const auto& c : cases) {
        const auto r = parse_character(with("idleEverySeconds", c.json));
        ASSERT_TRUE(r.ok()) << c.json << ": " << r.error();
        // ASSERT, so that the lines below never read an interval that is not there.
        ASSERT_EQ(r->idle_every.has_value(), c.interval.has_value()) << c.json;
        if (c.interval) {
            EXPECT_EQ(r->idle_every->lo, c.interval->first) << c.json;
            EXPECT_EQ(r->idle_every->hi, c.interval->second) << c.json;
        }
    }
    // A wrong type, unlike a wrong length, refuses the whole document.
    EXPECT_FALSE(parse_character(with("idleEverySeconds", "\"40\"")).ok());
    EXPECT_FALSE(parse_character(with("idleEverySeconds", "[40, \"x\"]")).ok());
}

TEST(Character, Refusals) {
    struct Case {
        std::string text;
        const char* error;
    };
    // A null pointer removes the member, while the text "null" keeps it with a null value; the two
    // give different errors. With several fields missing, "name" is reported first. A duplicate is
    // reported even though that document lacks other fields too.
    const Case cases[] = {
        {with("name", nullptr), "missing field `name`"},
        {with("canvasId", nullptr), "missing field `canvasId`"},
        {with("size", nullptr), "missing field `size`"},
        {"{}", "missing field `name`"},
        {with("name", "5"), "invalid type: integer `5`, expected a string"},
        {with("name", "null"), "invalid type: null, expected a string"},
        {with("size", "\"200\""), "invalid type: string \"200\", expected f64"},
        {with("appKey", "[]"), "invalid type: sequence, expected a string"},
        {with("idleEverySeconds", "{}"), "invalid type: map, expected a sequence"},
        {"[]", "invalid type: sequence, expected struct Character"},
        {"{\"name\":\"a\",\"name\":\"b\"}", "duplicate field `name`"},
        {"{\"name\": }", "expected value at line 1 column 10"},
    };
    for (const auto& c : cases) {
        const auto r = parse_character(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}

TEST(Character, SyntaxErrorsSayWhere) {
    // The second line is a space and then "x", so the stray character stands at column 2.
    const std::string text = with("name", "\"Nork\"") + "\n x";
    EXPECT_EQ(parse_character(text).error(), "trailing characters at line 2 column 2");
}

TEST(Character, LooseParts) {
    // Unknown keys are ignored however they look, duplicates among them too;
    // numbers are doubles whatever their form; optional texts may be null.
    const auto r = parse_character(with("install", "{\"a\":[1,{}]}").insert(1, "\"owner\":1,\"owner\":2,") +
                                   "");
    // insert(1, ...) put the two "owner" members right behind the opening brace.
    ASSERT_TRUE(r.ok()) << r.error();
    const auto sized = parse_character(with("size", "200.5"));
    ASSERT_TRUE(sized.ok());
    EXPECT_EQ(sized->size, 200.5);
    // Null reads like an absent member here, while a null "name" is refused.
    const auto nulls = parse_character(with("appKey", "null"));
    ASSERT_TRUE(nulls.ok());
    EXPECT_FALSE(nulls->app_key);
}
