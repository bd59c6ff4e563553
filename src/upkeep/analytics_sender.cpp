#include "upkeep/analytics_sender.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/os.h"

namespace torva::upkeep {

void SendQueue::add(std::vector<std::string> records) {
    for (std::string& record : records) kept_.push_back(std::move(record));
    while (kept_.size() > kMostKept) kept_.pop_front();
}

void SendQueue::answered(std::size_t count, long status) {
    if (status < 200 || status > 299) return;
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(std::min(count, kept_.size())));
}

std::string batch_url(std::string_view capture_host) {
    while (!capture_host.empty() && capture_host.back() == '/') capture_host.remove_suffix(1);
    return std::string(capture_host) + "/batch/";
}

// Shared by the sender object and its thread, which outlives the object when
// the program ends while a request hangs.
struct AnalyticsSender::Shared {
    SenderConfig config;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished_signal;
    std::vector<std::string> inbox;
    bool closed = false;
    bool finished = false;
};

namespace {

long post_batch(const content::HttpClient& client, const SenderConfig& config, const std::vector<std::string>& records) {
    content::HttpRequest request;
    request.url = batch_url(config.capture_host);
    request.headers = {{"Content-Type", "application/json"}};
    request.overall_timeout_ms = config.request_timeout_ms;
    request.max_body_bytes = 64 * 1024;
    const auto answer = client.post_whole(request, format_batch(config.api_key, records));
    return answer ? answer->head.status : 0;
}

void run_sender(const std::shared_ptr<AnalyticsSender::Shared>& shared) {
    os::set_thread_name("analytics");
    const content::HttpClient client(shared->config.http);
    SendQueue queue;
    std::unique_lock guard(shared->lock);
    for (;;) {
        if (queue.empty()) {
            shared->wake.wait(guard, [&] { return !shared->inbox.empty() || shared->closed; });
        } else {
            shared->wake.wait_for(guard, shared->config.retry_after,
                                  [&] { return !shared->inbox.empty() || shared->closed; });
        }
        queue.add(std::move(shared->inbox));
        shared->inbox.clear();
        const bool last = shared->closed;
        if (!queue.empty()) {
            const std::vector<std::string> batch = queue.batch();
            guard.unlock();
            const long status = post_batch(client, shared->config, batch);
            guard.lock();
            queue.answered(batch.size(), status);
        }
        // One last try for what came with the close; then the thread ends.
        if (last) break;
    }
    shared->finished = true;
    shared->finished_signal.notify_all();
}

}  // namespace

AnalyticsSender::AnalyticsSender(SenderConfig config) : shared_(std::make_shared<Shared>()) {
    shared_->config = std::move(config);
    // Detached: at the program's end a hanging request must not hold it up;
    // the thread keeps what it uses alive through `shared`.
    try {
        std::thread([shared = shared_] {
            try {
                run_sender(shared);
            } catch (...) {
                // Out of memory: the events are lost, the program carries on.
                const std::lock_guard guard(shared->lock);
                shared->finished = true;
                shared->finished_signal.notify_all();
            }
        }).detach();
    } catch (...) {
        // No thread: events are kept nowhere and never sent.
        shared_->closed = true;
        shared_->finished = true;
    }
}

AnalyticsSender::~AnalyticsSender() { close(std::chrono::milliseconds(0)); }

void AnalyticsSender::hand(std::vector<std::string> records, bool) {
    const std::lock_guard guard(shared_->lock);
    if (shared_->closed) return;
    auto& inbox = shared_->inbox;
    for (std::string& record : records) inbox.push_back(std::move(record));
    // While a request hangs the inbox is bounded like the kept events.
    if (inbox.size() > SendQueue::kMostKept)
        inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(inbox.size() - SendQueue::kMostKept));
    shared_->wake.notify_all();
}

bool AnalyticsSender::close(std::chrono::milliseconds wait) {
    std::unique_lock guard(shared_->lock);
    shared_->closed = true;
    shared_->wake.notify_all();
    return shared_->finished_signal.wait_for(guard, wait, [&] { return shared_->finished; });
}

}  // namespace torva::upkeep
