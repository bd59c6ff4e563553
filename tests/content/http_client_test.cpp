/*
 * Tests the HTTP client against a local server, where the first part of the path picks how the
 * server answers, such as with a given status, slowly or not at all. Requests go through
 * get_whole(), which returns the body in one piece, or through get(), which passes the head and
 * then the chunks to a receiver. Failures are told apart by kind: Transport, Truncated or Refused.
 * The fixtures start a server for each test, one of them with certificates.
 */
#include "content/http_client.h"

#include <gtest/gtest.h>

#include "../core/test_folder.h"
#include "test_server.h"

namespace {

using namespace torva::content;
using torva::Status;

class Http : public testing::Test {
protected:
    // Declared before the server, so the folder exists when the server starts and is removed only
    // after the server is gone.
    TestFolder root;
    TestServer server{root.path()};
};

// Keeps each chunk apart, to see that the body arrives in pieces.
class Chunks final : public BodyReceiver {
public:
    Status<> start(const HttpHead& h) override {
        ++starts;
        head = h;
        return torva::done();
    }
    Status<> write(std::span<const char> chunk) override {
        // The head must have been handed over exactly once before a chunk arrives.
        EXPECT_EQ(starts, 1) << "a chunk before the head";
        // Copies the bytes, because a span does not own what it points to.
        pieces.emplace_back(chunk.data(), chunk.size());
        return torva::done();
    }
    std::string joined() const {
        std::string all;
        for (const auto& p : pieces) all += p;
        return all;
    }
    int starts = 0;
    HttpHead head;
    std::vector<std::string> pieces;
};

TEST_F(Http, GivesStatusLengthAndBody) {
    const HttpClient client;
    // After the URL and the headers, the request's third value is the overall time limit in
    // milliseconds and the fourth the greatest body size; tests below set them to 300 and 1000.
    auto answer = client.get_whole({server.url("/any/x.mp4?sig=1"), {}, {}, {}});
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->head.status, 200);
    EXPECT_EQ(answer->body, "content of /any/x.mp4");
    // The length is optional, and a missing one would fail here too. Both sides are 21.
    EXPECT_EQ(answer->head.content_length, answer->body.size());
}

TEST_F(Http, StatusOtherThan200IsAnAnswer) {
    const HttpClient client;
    // Any complete answer counts as success, so callers must check the status themselves.
    for (const int code : {204, 404, 500, 503}) {
        auto answer = client.get_whole({server.url("/status/" + std::to_string(code) + "/x"), {}, {}, {}});
        ASSERT_TRUE(answer) << code << ": " << answer.error().message;
        EXPECT_EQ(answer->head.status, code);
    }
}

TEST_F(Http, SendsTheUserAgentAndTheRequestHeaders) {
    const HttpClient client;
    auto answer = client.get_whole(
        {server.url("/echo/"), {{"Authorization", "Bearer "}, {"Torva-Install-Id", "abc"}}, 30'000, {}});
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_NE(answer->body.find("User-Agent: torva-player-windows/0.0.0"), std::string::npos) << answer->body;
    // Looked for without the value's trailing space; what matters is that the header arrives
    // although no key follows "Bearer".
    EXPECT_NE(answer->body.find("Authorization: Bearer"), std::string::npos) << answer->body;
    EXPECT_NE(answer->body.find("Torva-Install-Id: abc"), std::string::npos) << answer->body;
    // No compression is asked for: a Content-Length counts the bytes handed on.
    EXPECT_EQ(answer->body.find("Accept-Encoding"), std::string::npos) << answer->body;
}

TEST_F(Http, StreamsASlowBodyInChunksAfterTheHead) {
    const HttpClient client;
    Chunks chunks;
    auto head = client.get({server.url("/drip/x"), {}, {}, {}}, chunks);
    ASSERT_TRUE(head) << head.error().message;
    EXPECT_EQ(chunks.starts, 1);
    EXPECT_EQ(chunks.head.content_length, 2000u);
    EXPECT_EQ(chunks.joined().size(), 2000u);
    // More than one piece shows that chunks are passed on as they arrive, not gathered first.
    EXPECT_GT(chunks.pieces.size(), 1u);
}

TEST_F(Http, EmptyBodyStillStartsTheReceiver) {
    const HttpClient client;
    Chunks chunks;
    auto head = client.get({server.url("/empty/x"), {}, {}, {}}, chunks);
    ASSERT_TRUE(head) << head.error().message;
    // With no chunk to set it off, start() must still be called by the end of the transfer, or the
    // receiver would never see the head.
    EXPECT_EQ(chunks.starts, 1);
    EXPECT_EQ(head->content_length, 0u);
    EXPECT_TRUE(chunks.pieces.empty());
}

TEST_F(Http, BodyWithoutLengthHasNone) {
    const HttpClient client;
    auto answer = client.get_whole({server.url("/nolength/x"), {}, {}, {}});
    ASSERT_TRUE(answer) << answer.error().message;
    // No length differs from a length of 0, which the empty body above reports.
    EXPECT_FALSE(answer->head.content_length);
    EXPECT_EQ(answer->body, "content of /nolength/x");
}

TEST_F(Http, ShortBodyIsTruncatedWithItsStatus) {
    const HttpClient client;
    auto answer = client.get_whole({server.url("/short/x"), {}, {}, {}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, HttpErrorKind::Truncated) << answer.error().message;
    // The error keeps the head, so a caller can tell a cut 200 from a server that never answered.
    ASSERT_TRUE(answer.error().head);
    EXPECT_EQ(answer.error().head->status, 200);
}

TEST_F(Http, FollowsARedirect) {
    const HttpClient client;
    auto answer = client.get_whole({server.url("/redirect/y.png"), {}, {}, {}});
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->head.status, 200);
    // The body names the second path, which proves that the redirect's target was requested.
    EXPECT_EQ(answer->body, "content of /any/y.png");
}

TEST_F(Http, NeverFollowsARedirectOutOfTheWeb) {
    const HttpClient client;
    auto answer = client.get_whole({server.url("/redirectfile/x"), {}, {}, {}});
    ASSERT_FALSE(answer);
    // A redirect that may not be followed is a failure, not an answer with the redirect's own
    // status.
    EXPECT_EQ(answer.error().kind, HttpErrorKind::Transport);
    EXPECT_FALSE(answer.error().message.empty());
}

TEST_F(Http, BodyOverTheLimitFailsWithOrWithoutALength) {
    const HttpClient client;
    // A declared length can be checked before the body, but without one only counting the received
    // bytes can enforce the limit, so both ways are tried. The limit is inclusive: 1001 bytes fail
    // against 1000, and 1000 pass.
    for (const char* kind : {"big", "bigchunked"}) {
        auto over = client.get_whole({server.url(std::string("/") + kind + "/1001/x"), {}, {}, 1000});
        ASSERT_FALSE(over) << kind;
        EXPECT_EQ(over.error().kind, HttpErrorKind::Transport) << kind;
        auto exact = client.get_whole({server.url(std::string("/") + kind + "/1000/x"), {}, {}, 1000});
        ASSERT_TRUE(exact) << kind << ": " << exact.error().message;
        EXPECT_EQ(exact->body.size(), 1000u);
    }
}

TEST_F(Http, TimeOutsEndStalledAnswers) {
    HttpSettings quick;
    // Head and body have separate limits, and the message tells which one ran out.
    quick.head_timeout_ms = 300;
    quick.body_timeout_ms = 300;
    const HttpClient client(quick);
    auto no_head = client.get_whole({server.url("/stall/x"), {}, {}, {}});
    ASSERT_FALSE(no_head);
    EXPECT_EQ(no_head.error().kind, HttpErrorKind::Transport);
    EXPECT_NE(no_head.error().message.find("no response head"), std::string::npos) << no_head.error().message;

    auto no_body = client.get_whole({server.url("/stallbody/x"), {}, {}, {}});
    ASSERT_FALSE(no_body);
    EXPECT_EQ(no_body.error().kind, HttpErrorKind::Transport);
    EXPECT_NE(no_body.error().message.find("the body took longer"), std::string::npos) << no_body.error().message;

    const HttpClient patient;
    // This client keeps its default head and body limits, so the request's own 300 ms must end the
    // wait.
    auto overall = patient.get_whole({server.url("/stall/y"), {}, 300, {}});
    ASSERT_FALSE(overall);
    EXPECT_NE(overall.error().message.find("timed out"), std::string::npos) << overall.error().message;
}

TEST_F(Http, TheHeadTimeOutCountsForTheAnswerARedirectLeadsTo) {
    HttpSettings quick;
    quick.head_timeout_ms = 300;
    // Much longer than the head limit, so that a failure after 300 ms can come only from waiting
    // for the head.
    quick.body_timeout_ms = 5000;
    const HttpClient client(quick);
    auto silent = client.get_whole({server.url("/redirectstall/x"), {}, {}, {}});
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().kind, HttpErrorKind::Transport);
    EXPECT_EQ(silent.error().message, "Timeout was reached: no response head within 300 ms");
    EXPECT_FALSE(silent.error().head) << "a redirect's head is not the answer's";
}

TEST_F(Http, RefusingTheHeadStopsTheTransferWithTheReceiversMessage) {
    class Refuse final : public BodyReceiver {
    public:
        Status<> start(const HttpHead&) override { return torva::fail("not wanted"); }
        Status<> write(std::span<const char>) override {
            ++writes;
            return torva::done();
        }
        int writes = 0;
    } refuse;
    const HttpClient client;
    // The second path has an empty body: a refusal must also count when no chunk follows the head.
    for (const char* path : {"/any/x", "/empty/x"}) {
        auto head = client.get({server.url(path), {}, {}, {}}, refuse);
        ASSERT_FALSE(head) << path;
        EXPECT_EQ(head.error().kind, HttpErrorKind::Refused);
        EXPECT_EQ(head.error().message, "not wanted");
    }
    // The receiver serves both requests, so 0 means that neither passed on a chunk after the
    // refusal.
    EXPECT_EQ(refuse.writes, 0);
}

TEST(HttpTransport, FailuresCarryTheLibrarysText) {
    const HttpClient client;
    // Port 1: nothing listens there.
    auto refused = client.get_whole({"http://127.0.0.1:1/x", {}, {}, {}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, HttpErrorKind::Transport);
    EXPECT_FALSE(refused.error().message.empty());

    // Only the web is reachable, whatever text a delivery holds.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/x", "not a url"}) {
        // The failure must come as an error with a text, even for a file that exists on the
        // machine.
        auto other = client.get_whole({url, {}, {}, {}});
        ASSERT_FALSE(other) << url;
        EXPECT_EQ(other.error().kind, HttpErrorKind::Transport) << url;
        EXPECT_FALSE(other.error().message.empty()) << url;
    }
}

class Https : public testing::Test {
protected:
    TestFolder root;
    TestFolder certificates;
    // Takes both folders, so they are declared first. The tests read the CA file from the
    // certificates folder once the server has started.
    TestServer server{root.path(), certificates.path()};
};

TEST_F(Https, TheTestCaIsTrustedOnlyWhenGiven) {
    HttpSettings with_ca;
    with_ca.ca_file = (certificates.path() / "ca.pem").string();
    auto trusted = HttpClient(with_ca).get_whole({server.url("/any/x"), {}, {}, {}});
    ASSERT_TRUE(trusted) << trusted.error().message;
    EXPECT_EQ(trusted->body, "content of /any/x");

    // The system's roots do not know the test CA.
    auto unknown = HttpClient().get_whole({server.url("/any/x"), {}, {}, {}});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, HttpErrorKind::Transport);
    EXPECT_FALSE(unknown.error().message.empty());
}

TEST_F(Https, AHostNameOtherThanTheCertificatesFails) {
    HttpSettings with_ca;
    with_ca.ca_file = (certificates.path() / "ca.pem").string();
    // The server and the trusted CA are the same as in the test above and only the host differs,
    // so the name check alone must make this fail.
    const std::string by_address = "https://127.0.0.1:" + std::to_string(server.port()) + "/any/x";
    auto wrong_name = HttpClient(with_ca).get_whole({by_address, {}, {}, {}});
    ASSERT_FALSE(wrong_name);
    EXPECT_EQ(wrong_name.error().kind, HttpErrorKind::Transport);
}

}  // namespace
