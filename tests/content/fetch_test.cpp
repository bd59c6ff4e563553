/*
 * Tests the fetching of a delivery in three layers: the configuration and request URL, the reading
 * of an answer's body, and whole fetches over HTTP. The first two run on tables of inputs and need
 * no network. For the third, a fixture starts a service for each test; the tests change its
 * behaviour through control commands, fetch, and compare the result or the exact message. The last
 * test needs no service, as its requests fail before an answer.
 */
#include "content/fetch.h"

#include <gtest/gtest.h>

#include "content_service.h"
#include "core/build_settings.h"

namespace {

using namespace torva::content;

// --- configuration and the request URL -----------------------------------

TEST(FetchConfig, EnvironmentComesFirstThenTheCharacter) {
    // The two characters differ only in the key, so a row's expected key shows whether it came
    // from the character or the environment.
    torva::Character nork;
    nork.canvas_id = "c-built-in";
    torva::Character keyed = nork;
    keyed.app_key = "character-key";
    struct Case {
        std::map<std::string, std::string> env;
        const torva::Character* character;
        std::string url;
        std::string key;
    };
    // The third row sets APP_KEY to an empty text and expects "", not "character-key": a variable
    // that is set but empty still overrides the character. Set and unset must therefore stay
    // distinct.
    const Case cases[] = {
        {{}, &nork, "https://base.test/v1/canvases/c-built-in/delivery", ""},
        {{}, &keyed, "https://base.test/v1/canvases/c-built-in/delivery", "character-key"},
        {{{"APP_KEY", ""}}, &keyed, "https://base.test/v1/canvases/c-built-in/delivery", ""},
        {{{"APP_API_BASE", "http://127.0.0.1:9/v1"}, {"APP_CANVAS_ID", "c2"}, {"APP_KEY", "k"}}, &keyed,
         "http://127.0.0.1:9/v1/canvases/c2/delivery", "k"},
    };
    for (const Case& c : cases) {
        const FetchConfig config = make_fetch_config(torva::Environment(c.env), *c.character, "id-1", "https://base.test/v1");
        EXPECT_EQ(config.url, c.url);
        EXPECT_EQ(config.key, c.key);
        EXPECT_EQ(config.install_id, "id-1");
        EXPECT_EQ(config.target, "windows");
    }
    // With no base argument and an empty environment, the base is the one built into the program.
    EXPECT_EQ(make_fetch_config({}, nork, "id").url,
              std::string(torva::build::content_api_base) + "/canvases/c-built-in/delivery");
}

TEST(FetchRequestUrl, TargetAndFormatsAreAddedOnlyWhenAbsentBeforeTheFragment) {
    struct Case {
        const char* url;
        const char* request;
    };
    // A pair counts as present by its whole name, with or without a value: a bare "target" is
    // enough, while "targets" is another name. New pairs go before the '#', so "?target=mac"
    // inside a fragment does not count. A URL that already ends in '?' gets no '&' before the
    // first pair.
    const Case cases[] = {
        {"https://h/v1/canvases/c/delivery", "https://h/v1/canvases/c/delivery?target=windows&formats=av1"},
        {"https://h/d?target=mac", "https://h/d?target=mac&formats=av1"},
        {"https://h/d?a=1&target=mac#top", "https://h/d?a=1&target=mac&formats=av1#top"},
        {"https://h/d?formats=webm&x", "https://h/d?formats=webm&x&target=windows"},
        {"https://h/d?target&formats=", "https://h/d?target&formats="},
        {"https://h/d?targets=1", "https://h/d?targets=1&target=windows&formats=av1"},
        {"https://h/d#a?target=mac", "https://h/d?target=windows&formats=av1#a?target=mac"},
        {"https://h/d?", "https://h/d?target=windows&formats=av1"},
    };
    for (const Case& c : cases) EXPECT_EQ(request_url(c.url, "windows"), c.request) << c.url;
}

// --- the answer ------------------------------------------------------------

TEST(FetchAnswer, ReleaseIdAndNumberAreTakenOnlyWithTheirTypes) {
    struct Case {
        // Members of the JSON object, spliced in after "delivery" to complete the body built
        // below.
        const char* data;
        const char* release_id;
        std::optional<std::uint64_t> number;
    };
    // A value of the wrong type leaves its field empty but does not fail the answer. The number
    // must be a whole one that fits 64 unsigned bits: 18446744073709551615 is the greatest that
    // does, and one more gives none.
    const Case cases[] = {
        {R"("release_id":"r7","number":7)", "r7", 7},
        {R"("release_id":7,"number":"7")", "", std::nullopt},
        {R"("number":-1)", "", std::nullopt},
        {R"("number":7.5)", "", std::nullopt},
        {R"("number":18446744073709551615)", "", 18446744073709551615u},
        {R"("number":18446744073709551616)", "", std::nullopt},
        {R"("number":null,"release_id":null)", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string body = std::string(R"({"data":{"delivery":{ "a" : [1, 2.50] },)") + c.data + "}}";
        const DeliveryResult result = read_delivery_answer(200, body);
        ASSERT_TRUE(result.ok()) << c.data;
        // The spaces go, yet 2.50 keeps its last zero: numbers must pass through as written, not
        // be parsed and printed again as 2.5.
        EXPECT_EQ(result.delivery()->delivery, R"({"a":[1,2.50]})");
        EXPECT_EQ(result.delivery()->release_id, c.release_id) << c.data;
        EXPECT_EQ(result.delivery()->number, c.number) << c.data;
    }
}

// Every misbehaviour of the service, through `fetch` against the real local
// service, with the message it must give.
class FetchFromService : public testing::Test {
protected:
    // Declared before config, because members are initialized in this order and config's URL needs
    // the running service's port. The key here equals config's, so an unchanged config is let in.
    ContentService service{fixture_character(), {"--canvas", "c1", "--key", "k1", "--release-id", "r1", "--number", "3"}};
    std::string path = ContentService::delivery_path("c1");
    // The target is left at its default, which appears as "windows" in the request lines checked
    // below.
    FetchConfig config{service.base() + "/canvases/c1/delivery", "k1", "0e2a9c1b-6f1d-4c3a-9b7e-1234567890ab"};
    HttpClient http;
};

TEST_F(FetchFromService, GivesTheDeliveryWithItsReleaseAndNumber) {
    const DeliveryResult result = fetch(config, http);
    ASSERT_TRUE(result.ok()) << *result.message();
    EXPECT_EQ(result.delivery()->release_id, "r1");
    EXPECT_EQ(result.delivery()->number, 3u);
    // Media addresses in the delivery are absolute and lead back to this same service.
    EXPECT_NE(result.delivery()->delivery.find(R"("av1":")" + service.url("/media/")), std::string::npos);
    EXPECT_EQ(result.delivery()->delivery.find(' '), std::string::npos) << "compact";

    const std::string head = service.control("headers", {{"path", path}});
    // The line breaks on both sides make this match a whole header line, so a longer key such as
    // "k12" would not pass.
    EXPECT_NE(head.find("\nAuthorization: Bearer k1\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\nTorva-Install-Id: 0e2a9c1b-6f1d-4c3a-9b7e-1234567890ab\n"), std::string::npos) << head;

    // Without a number the release has none.
    service.control("publish", {{"number", "none"}});
    const DeliveryResult unnumbered = fetch(config, http);
    ASSERT_TRUE(unnumbered.ok()) << *unnumbered.message();
    EXPECT_FALSE(unnumbered.delivery()->number);
}

TEST_F(FetchFromService, TheBearerHeaderIsSentEvenWithoutAKey) {
    // The service was started with key k1, so an empty key must bring a 401. The header still goes
    // out, and the check below includes the space after "Bearer".
    config.key = "";
    const DeliveryResult result = fetch(config, http);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(*result.message(), "the canvas URL answered 401: the key is not valid for this canvas");
    const std::string head = service.control("headers", {{"path", path}});
    EXPECT_NE(head.find("\nAuthorization: Bearer \n"), std::string::npos) << head;
}

TEST_F(FetchFromService, ABaseWithATargetPairKeepsIt) {
    const std::string sent = "GET " + path;
    ASSERT_TRUE(fetch(config, http).ok());
    // rfind with position 0 can match only at the start, so this tests that the text begins with
    // the request line.
    EXPECT_EQ(service.control("headers", {{"path", path}}).rfind(sent + "?target=windows&formats=av1 HTTP/1.1\r\n", 0), 0u);

    // A target already in the URL wins over config's, only the missing formats pair is added, and
    // the fragment is not sent to the server.
    config.url = service.base() + "/canvases/c1/delivery?target=preview#frag";
    ASSERT_TRUE(fetch(config, http).ok());
    EXPECT_EQ(service.control("headers", {{"path", path}}).rfind(sent + "?target=preview&formats=av1 HTTP/1.1\r\n", 0), 0u);
}

TEST_F(FetchFromService, EveryMisbehaviourGivesItsMessage) {
    struct Case {
        std::map<std::string, std::string> rule;
        std::string message;
    };
    // One byte over the limit: 33554433.
    const std::string big = std::to_string(max_delivery_bytes + 1);
    // The service's own words are quoted only when error.message is a string; the 502 row holds 7
    // there, so its message ends after the status. In a 200 answer both "data" and "delivery" must
    // be objects, and text that is no JSON is reported by its size: "<html>maintenance</html>" has
    // 24 bytes. The redirect row shows that redirects are followed, since the 404 speaks of the
    // other canvas.
    const Case cases[] = {
        {{{"kind", "status"}, {"status", "404"}, {"message", "no canvas here"}},
         "the canvas URL answered 404: no canvas here"},
        {{{"kind", "status"}, {"status", "500"}, {"body", "html"}}, "the canvas URL answered 500"},
        {{{"kind", "status"}, {"status", "503"}, {"body", "empty"}}, "the canvas URL answered 503"},
        {{{"kind", "body"}, {"status", "502"}, {"text", R"({"error":{"message":7}})"}}, "the canvas URL answered 502"},
        {{{"kind", "body"}, {"text", R"({"data":{"delivery":[1,2]}})"}},
         "unreadable delivery: the canvas URL gave no delivery"},
        {{{"kind", "body"}, {"text", R"({"data":[{"delivery":{}}]})"}},
         "unreadable delivery: the canvas URL gave no delivery"},
        {{{"kind", "body"}, {"text", R"([])"}}, "unreadable delivery: the canvas URL gave no delivery"},
        {{{"kind", "body"}, {"text", "<html>maintenance</html>"}},
         "unreadable delivery: the canvas URL gave no JSON (24 bytes)"},
        {{{"kind", "body"}, {"text", ""}}, "unreadable delivery: the canvas URL gave no JSON (0 bytes)"},
        {{{"kind", "redirect"}, {"to", "/v1/canvases/other/delivery"}}, "the canvas URL answered 404: no canvas other"},
    };
    for (const Case& c : cases) {
        auto rule = c.rule;
        // The rule lasts for one request, so no row meets the rule of the row before it.
        rule["times"] = "1";
        service.misbehave(path, rule);
        const DeliveryResult result = fetch(config, http);
        ASSERT_FALSE(result.ok()) << c.message;
        EXPECT_EQ(*result.message(), c.message);
    }
    // A cut answer and one over 32 MiB fail in the library's words.
    for (const auto& rule : {std::map<std::string, std::string>{{"kind", "truncate"}, {"times", "1"}},
                             {{"kind", "big"}, {"bytes", big}, {"times", "1"}}}) {
        service.misbehave(path, rule);
        const DeliveryResult cut = fetch(config, http);
        ASSERT_FALSE(cut.ok());
        EXPECT_EQ(cut.message()->rfind("the canvas URL cannot be reached: ", 0), 0u) << *cut.message();
    }
    // Exactly 32 MiB is within the limit (and no JSON).
    service.misbehave(path, {{"kind", "big"}, {"bytes", std::to_string(max_delivery_bytes)}, {"times", "1"}});
    EXPECT_EQ(*fetch(config, http).message(), "unreadable delivery: the canvas URL gave no JSON (33554432 bytes)");
    // And the service is well again.
    EXPECT_TRUE(fetch(config, http).ok());
}

TEST_F(FetchFromService, ASlowAnswerArrivesWholeAndASilentOneTimesOut) {
    // The answer comes in pieces of 512 with short pauses. They must be joined before parsing, or
    // the delivery could not be read.
    service.misbehave(path, {{"kind", "drip"}, {"chunk", "512"}, {"interval", "0.002"}, {"times", "1"}});
    const DeliveryResult dripped = fetch(config, http);
    ASSERT_TRUE(dripped.ok()) << *dripped.message();
    EXPECT_EQ(dripped.delivery()->release_id, "r1");

    HttpSettings quick;
    // Far below the 3 seconds of delay, so the time limit ends the wait first. The expected
    // message names this limit.
    quick.head_timeout_ms = 300;
    service.misbehave(path, {{"kind", "delay"}, {"seconds", "3"}, {"times", "1"}});
    const DeliveryResult late = fetch(config, HttpClient(quick));
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(*late.message(), "the canvas URL cannot be reached: Timeout was reached: no response head within 300 ms");
}

TEST(FetchUnreachable, NoServerAndBadHeadersCannotBeReached) {
    const HttpClient http;
    FetchConfig config{"http://127.0.0.1:1/v1/canvases/c/delivery", "", "id"};
    const DeliveryResult refused = fetch(config, http);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.message()->rfind("the canvas URL cannot be reached: ", 0), 0u) << *refused.message();

    // The line break would begin a second header line. The server is the same unreachable one as
    // above, yet the message differs, so the headers must be checked before connecting.
    config.key = "k\r\nX-Injected: 1";
    const DeliveryResult injected = fetch(config, http);
    ASSERT_FALSE(injected.ok());
    EXPECT_EQ(*injected.message(), "the canvas URL cannot be reached: a request header holds a control character");
}

}  // namespace
