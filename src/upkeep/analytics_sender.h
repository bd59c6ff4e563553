// The thread "analytics": posts each handed-over batch, together with the
// events still kept from failed sends, to "/batch/" of the capture host.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "content/http_client.h"
#include "upkeep/analytics.h"

namespace torva::upkeep {

// The events waiting to be delivered, oldest first, at most 1000 (beyond that
// the oldest are dropped).
class SendQueue {
public:
    static constexpr std::size_t kMostKept = 1000;

    void add(std::vector<std::string> records);
    bool empty() const noexcept { return kept_.empty(); }
    std::size_t size() const noexcept { return kept_.size(); }
    // Every kept event, oldest first.
    std::vector<std::string> batch() const { return {kept_.begin(), kept_.end()}; }
    // The answer to a batch of the `count` oldest events: a status of 200 to
    // 299 delivered them; anything else (0: no answer) keeps them.
    void answered(std::size_t count, long status);

private:
    std::deque<std::string> kept_;
};

struct SenderConfig {
    std::string capture_host;  // "https://host[:port]", with or without a final "/"
    std::string api_key;
    content::HttpSettings http;
    std::uint32_t request_timeout_ms = 20'000;
    // After a failed send the kept events are tried again this much later,
    // or with the next batch, whichever comes first.
    std::chrono::milliseconds retry_after{30'000};
};

// The capture host's "/batch/" address.
std::string batch_url(std::string_view capture_host);

class AnalyticsSender final : public AnalyticsSink {
public:
    // Starts the thread.
    explicit AnalyticsSender(SenderConfig config);
    // Closes without waiting when `close` was not called.
    ~AnalyticsSender() override;

    void hand(std::vector<std::string> records, bool force) override;
    bool close(std::chrono::milliseconds wait) override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace torva::upkeep
