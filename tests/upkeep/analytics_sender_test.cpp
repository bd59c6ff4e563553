// The sender thread against a real capture server on loopback: what it
// posts, what it keeps when the answer is no success, and that a server
// that hangs cannot hold up the end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "capture_server.h"
#include "core/json.h"
#include "upkeep/analytics_sender.h"

namespace torva::upkeep {
namespace {

const std::string kKey = "phc_" + std::string(44, 'T');

// The texts are numbered from `first` on without gaps, so a test can tell by `n` which events were
// dropped: records(200, 1)[0] is the event numbered 200.
std::vector<std::string> records(int first, int count) {
    std::vector<std::string> out;
    for (int i = first; i < first + count; ++i) out.push_back("{\"event\":\"e\",\"n\":" + std::to_string(i) + "}");
    return out;
}

SenderConfig config_for(const CaptureServer& server) {
    SenderConfig config;
    // The extra slash must vanish when the sender builds its address; the path check for "/batch/"
    // below would fail otherwise.
    config.capture_host = server.host() + "/";
    config.api_key = kKey;
    // Long limits keep a slow but normal answer from counting as a failure. A test that needs the
    // timeout itself shortens request_timeout_ms.
    config.http.head_timeout_ms = 60'000;
    config.request_timeout_ms = 60'000;
    return config;
}

// Waits for the server to have seen `count` posts (the sender works on its
// own thread; this waits for its result, it does not pace the test).
std::vector<CaptureServer::Post> posts_when(const CaptureServer& server, std::size_t count) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        auto posts = server.posts();
        // After 60 s this returns whatever has arrived, possibly fewer than `count`, so callers
        // check the size before they index. Each round asks the server over HTTP again.
        if (posts.size() >= count || std::chrono::steady_clock::now() > give_up) return posts;
        std::this_thread::yield();
    }
}

// The `n` of each record in a posted body.
std::vector<int> numbers(const std::string& body) {
    std::vector<int> out;
    const auto parsed = json::parse(body);
    // A body that is no JSON, or has no "batch", gives an empty list. The records themselves must
    // carry an integer `n`, as those from records() do.
    if (!parsed || !parsed->find("batch")) return out;
    for (const auto& record : parsed->find("batch")->items) out.push_back(static_cast<int>(*record.find("n")->as_i64()));
    return out;
}

// A status of 500 is still an ok() answer here: the client reports what the server said, and the
// queue judges whether it was a success. The requests for set_mode and posts do not show up in the
// list, so exactly the two posts are counted, the empty body among them.
TEST(HttpPost, SendsTheBodyAndHandsBackAnyStatus) {
    CaptureServer server;
    const content::HttpClient client;
    const content::HttpRequest request{server.host() + "/batch/", {{"Content-Type", "application/json"}}, 30'000, {}};
    const std::string body = "{\"a\":" + std::string(5000, '1') + "}";
    auto answer = client.post_whole(request, body);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer->head.status, 200);
    EXPECT_EQ(answer->body, "{\"status\":1}");
    server.set_mode("500");
    answer = client.post_whole(request, "");
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->head.status, 500);
    const auto posts = server.posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].body, body);
    EXPECT_EQ(posts[1].body, "");
}

TEST(SendQueue, KeepsTheNewestThousandUntilASuccess) {
    SendQueue queue;
    // The queue holds 1000, so adding 0 to 1199 pushes out 0 to 199 and leaves 200 at the front.
    queue.add(records(0, 1200));
    ASSERT_EQ(queue.size(), 1000u);
    EXPECT_EQ(queue.batch().front(), records(200, 1)[0]);
    // Only 200 to 299 is a success. The values just outside, 199 and 300, must leave the queue
    // untouched, as must 0.
    for (const long status : {0L, 199L, 300L, 404L, 500L}) {
        queue.answered(1000, status);
        EXPECT_EQ(queue.size(), 1000u) << status;
    }
    // Five more push out 200 to 204, which puts 205 at the front. The success then removes the
    // oldest 400, that is 205 to 604, so 605 leads the remaining 600.
    queue.add(records(1200, 5));
    queue.answered(400, 299);
    EXPECT_EQ(queue.size(), 600u);
    EXPECT_EQ(queue.batch().front(), records(605, 1)[0]) << "the oldest went";
    queue.answered(600, 200);
    EXPECT_TRUE(queue.empty());
}

TEST(AnalyticsSender, PostsTheBatchToTheCaptureHost) {
    EXPECT_EQ(batch_url("https://eu.i.posthog.com"), "https://eu.i.posthog.com/batch/");
    EXPECT_EQ(batch_url("http://127.0.0.1:9//"), "http://127.0.0.1:9/batch/");

    CaptureServer server;
    AnalyticsSender sender(config_for(server));
    sender.hand(records(0, 3), false);
    const auto posts = posts_when(server, 1);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/batch/");
    EXPECT_EQ(posts[0].content_type, "application/json");
    EXPECT_EQ(posts[0].body, format_batch(kKey, records(0, 3)));
    // A true result means that the sender finished within the wait. With the batch already
    // delivered, closing must not post it a second time.
    EXPECT_TRUE(sender.close(std::chrono::seconds(30)));
    EXPECT_EQ(server.posts().size(), 1u) << "nothing left to send at the close";
}

TEST(AnalyticsSender, AFailedSendKeepsTheNewestThousandForALaterSuccess) {
    CaptureServer server;
    server.set_mode("500");
    AnalyticsSender sender(config_for(server));
    sender.hand(records(0, 1200), false);
    // The first post has to reach the server before the mode changes, or it could be answered with
    // 200 and nothing would be left to retry.
    const auto refused = posts_when(server, 1);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(numbers(refused[0].body).size(), 1000u);
    EXPECT_EQ(numbers(refused[0].body).front(), 200);

    server.set_mode("200");
    // The refused 200 to 1199 are still queued. Adding 1200 exceeds the limit by one, so 200 goes
    // and a single post carries 201 to 1200.
    sender.hand(records(1200, 1), true);
    const auto posts = posts_when(server, 2);
    ASSERT_EQ(posts.size(), 2u);
    const auto delivered = numbers(posts[1].body);
    ASSERT_EQ(delivered.size(), 1000u);
    EXPECT_EQ(delivered.front(), 201);
    EXPECT_EQ(delivered.back(), 1200);
    EXPECT_TRUE(sender.close(std::chrono::seconds(30)));
    EXPECT_EQ(server.posts().size(), 2u);
}

TEST(AnalyticsSender, GarbageOrADripKeepsTheEventsAndAHangCannotHoldUpTheClose) {
    for (const char* mode : {"garbage", "drip"}) {
        CaptureServer server;
        server.set_mode(mode);
        SenderConfig config = config_for(server);
        // The drip only fails once this limit cuts it off. The close below waits up to 30 s,
        // enough for the 2 s timeout and the second post.
        config.request_timeout_ms = 2'000;  // the drip would take over 30 s
        AnalyticsSender sender(config);
        sender.hand(records(0, 3), false);
        ASSERT_EQ(posts_when(server, 1).size(), 1u) << mode;
        server.set_mode("200");
        EXPECT_TRUE(sender.close(std::chrono::seconds(30))) << mode;
        const auto posts = server.posts();
        ASSERT_EQ(posts.size(), 2u) << mode << ": the answer was no success, the events came again with the close";
        EXPECT_EQ(posts[1].answered, "200");
        EXPECT_EQ(numbers(posts[1].body), (std::vector<int>{0, 1, 2})) << mode;
    }

    // The request may run for 60 s here, but the close waits only 300 ms and must then return
    // false. The sender is declared after the server, so it is destroyed first, while the server
    // still runs.
    CaptureServer hanging;
    hanging.set_mode("hang");
    AnalyticsSender stuck(config_for(hanging));
    stuck.hand(records(0, 1), true);
    ASSERT_EQ(posts_when(hanging, 1).size(), 1u);
    EXPECT_FALSE(stuck.close(std::chrono::milliseconds(300))) << "gave up waiting";
}

}  // namespace
}  // namespace torva::upkeep
