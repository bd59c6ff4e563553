// Hostile input: every malformed JSON text of the public conformance suite,
// and a short deterministic run of the fuzz target over mutated deliveries
// and arbitrary command bytes.
#include <gtest/gtest.h>

#include "../shared_testdata.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/read_file.h"
#include "engine/engine.h"
#include "scenario.h"

// The fuzz target's entry point, declared by hand so the tests can call it directly. Both callers
// below pass a delivery text, a zero byte and then command bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace torva::engine {
namespace {

namespace fs = std::filesystem;

// A failed read is recorded as a test failure and yields an empty string, so the caller carries
// on. EXPECT is needed because ASSERT cannot be used in a function that returns a value.
std::string read_all(const fs::path& path) {
    auto text = torva::read_file_text(path);
    EXPECT_TRUE(text) << text.error();
    return text ? std::move(text).value() : std::string();
}

TEST(EngineHostileInput, ConformanceSuiteTextsAreRefusedInTheReadersWords) {
    const fs::path dir = shared_testdata() / "jsontestsuite" / "test_parsing";
    TORVA_REQUIRE_SHARED_TESTDATA(dir);
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::string text = read_all(entry.path());
        auto loaded = Engine::load(text);
        // None of them is a delivery.
        ASSERT_FALSE(loaded.ok()) << name;
        // Parsed a second time without the loader, to have the reader's own error text to compare
        // with.
        const auto parsed = json::parse(text);
        // The prefix n_ marks texts a parser must reject and y_ those it must accept. Files with
        // another prefix only have to be refused, whatever the code.
        if (name.rfind("n_", 0) == 0) {
            EXPECT_EQ(loaded.error().code, "unreadable") << name;
            // A text the bare parser accepts has no message to compare, but the loader must still
            // call it unreadable.
            if (!parsed) {
                EXPECT_EQ(loaded.error().message, parsed.error().located()) << name;
            }
        } else if (name.rfind("y_", 0) == 0) {
            // Valid JSON that is no delivery: a wrong type, or no version.
            if (loaded.error().code == "unreadable")
                EXPECT_EQ(loaded.error().message.rfind("invalid type: ", 0), 0u) << name << ": " << loaded.error().message;
            else
                EXPECT_EQ(loaded.error().code, "unsupported_delivery") << name;
        }
        ++checked;
    }
    // Guards against passing on an empty or half-filled directory, where the loop would check
    // little or nothing.
    EXPECT_GT(checked, 300);
}

// A xorshift generator: the same seed gives the same bytes on each run, so a failure can be
// repeated. The state must not be zero, since zero would only produce zeros.
std::uint64_t next(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// The run totals below count on exactly three seeds. In the second, go is true and two clipless
// edges lead a to b and back, so the engine has a cycle without clips to cope with.
std::vector<std::string> seed_deliveries() {
    using namespace testing;
    return {
        read_all(fs::path(TORVA_TOOL_FIXTURES) / "nork.json"),
        delivery("a", {"a", "b"}, {clipless("ab", "a", "b", when({cond("go")})), clipless("ba", "b", "a", when({cond("go")}))},
                 {input("go", "boolean", "true")}),
        delivery("a", {"a", "b", "t"},
                 {loop("l", "a"), loop("v", "a", 0.5, R"("sound":{"url":"x","loop":true})"), transition("ab", "a", "b"),
                  transition("bt", "b", "t"), any_state("go", "t", when({cond("action::go")})),
                  loop("r", "t", 2, R"("speedInput":"s",)" + when({cond("behavior::rest", "==", "0")}))},
                 {input("s", "number", "2"), input("poke", "trigger", "false")}),
    };
}

TEST(EngineHostileInput, FuzzTargetRunsCleanOnArbitraryCommands) {
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    int runs = 0;
    for (const std::string& doc : seed_deliveries()) {
        // The seeds must load, because this test is about commands reaching a working engine.
        ASSERT_TRUE(Engine::load(doc).ok());
        for (int i = 0; i < 120; ++i) {
            std::string input = doc;
            input.push_back('\0');
            // Gives 64 to 763 command bytes.
            const std::size_t length = 64 + next(state) % 700;
            for (std::size_t b = 0; b < length; ++b) input.push_back(static_cast<char>(next(state)));
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
            ++runs;
        }
    }
    EXPECT_EQ(runs, 360);
}

TEST(EngineHostileInput, MutatedDeliveriesNeverCrashTheLoader) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    int refused = 0;
    int runs = 0;
    for (const std::string& doc : seed_deliveries()) {
        for (int i = 0; i < 300; ++i) {
            std::string text = doc;
            // One to four edits, each overwriting a byte, erasing up to 8, or copying up to 16
            // from elsewhere in the text.
            const int edits = 1 + static_cast<int>(next(state) % 4);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = next(state) % text.size();
                switch (next(state) % 3) {
                    case 0: text[at] = static_cast<char>(next(state)); break;
                    case 1: text.erase(at, 1 + next(state) % 8); break;
                    default: text.insert(at, text.substr(next(state) % text.size(), 1 + next(state) % 16)); break;
                }
                // The next edit takes a remainder by the text's size, so the text may not become
                // empty.
                if (text.empty()) text = "{";
            }
            text.push_back('\0');
            text.append(64, '\x07');
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
            // The zero byte appended above guarantees a match. If an edit wrote one earlier, the
            // document ends there.
            auto loaded = Engine::load(std::string_view(text).substr(0, text.find('\0')));
            if (!loaded) {
                ++refused;
                EXPECT_FALSE(loaded.error().message.empty());
            }
            ++runs;
        }
    }
    EXPECT_EQ(runs, 900);
    EXPECT_GT(refused, 300);  // most edits break the document; each says why
}

}  // namespace
}  // namespace torva::engine
