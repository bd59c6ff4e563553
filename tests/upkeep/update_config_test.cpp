// Whether updates are on, the feed URL and the idle settings.
#include <gtest/gtest.h>

#include "upkeep/update_config.h"

namespace torva::upkeep {
namespace {

Character nork() {
    Character c;
    c.name = "Nork";
    c.bundle_id = "ai.torva.nork";
    c.version = "0.1.3";
    c.build = 4;
    return c;
}

TEST(UpdateConfig, OnWithAKeyWhenInstalledOrAsked) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        bool installed;
        const char* key;
        bool on;
        std::string line;
        double period;
    };
    // An empty key keeps updates off even when they are asked for. With a key, being installed or
    // APP_UPDATES set to exactly 1 is enough. That setting also shortens the period from 60 to 5,
    // even where the missing key leaves updates off.
    const Case cases[] = {
        {"installed with a key", {}, true, "KEY", true,
         "[app] updates on: version 0.1.3+4, feed https://a.example/character-apps/nork/windows/latest.json", 60},
        {"installed without a key", {}, true, "", false,
         "[app] updates are off: this build has no updater public key", 60},
        {"not installed", {}, false, "KEY", false, "[app] updates are off: not installed", 60},
        {"not installed, asked", {{"APP_UPDATES", "1"}}, false, "KEY", true,
         "[app] updates on: version 0.1.3+4, feed https://a.example/character-apps/nork/windows/latest.json", 5},
        {"asked without a key", {{"APP_UPDATES", "1"}}, false, "", false,
         "[app] updates are off: this build has no updater public key", 5},
        {"asked, but not with exactly 1", {{"APP_UPDATES", "true"}}, false, "KEY", false,
         "[app] updates are off: not installed", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        const UpdateConfig config = configure_updates(Environment(c.env), nork(), c.installed, c.key,
                                                      "https://a.example", lines);
        EXPECT_EQ(config.on, c.on);
        // Compares the whole list, so a second log line would fail as well.
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_EQ(config.idle_period, c.period);
        EXPECT_EQ(config.current_version, "0.1.3+4");
    }
}

TEST(UpdateConfig, FeedUrlReplacements) {
    const Environment plain;
    EXPECT_EQ(feed_url(plain, "https://assets.torva.ai", nork()),
              "https://assets.torva.ai/character-apps/nork/windows/latest.json");
    // APP_FEED_URL replaces the entire address, base included. Placeholders are filled at each
    // occurrence: {{target}} stands twice and becomes windows both times.
    const Environment given(std::map<std::string, std::string>{
        {"APP_FEED_URL", "http://127.0.0.1:8/{{target}}/{{arch}}/{{current_version}}/{{target}}.json"}});
    EXPECT_EQ(feed_url(given, "https://assets.torva.ai", nork()), "http://127.0.0.1:8/windows/x86_64/0.1.3+4/windows.json");
}

TEST(UpdateConfig, IdleWait) {
    struct Case {
        const char* value;
        double wait;
    };
    // Zero is a valid wait, while negative, infinite and unreadable values fall back to 600 just
    // as an unset variable does.
    for (const Case& c : {Case{nullptr, 600}, {"0", 0}, {"2.5", 2.5}, {"-1", 600}, {"inf", 600}, {"x", 600}}) {
        std::map<std::string, std::string> vars;
        if (c.value) vars["APP_UPDATE_IDLE_SECONDS"] = c.value;
        std::vector<std::string> lines;
        EXPECT_EQ(configure_updates(Environment(vars), nork(), true, "K", "https://a", lines).idle_wait, c.wait)
            << (c.value ? c.value : "unset");
    }
}

}  // namespace
}  // namespace torva::upkeep
