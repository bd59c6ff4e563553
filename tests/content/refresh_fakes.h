// What the refresh tests share: a player that writes down what it is told,
// as short texts, and worker threads that the test completes by hand.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/refresh.h"
#include "core/json.h"

// The "/release/id" of a delivery text, or "?".
inline std::string release_of(const std::string& text) {
    auto parsed = torva::json::parse(text);
    if (!parsed || !parsed->is_object()) return "?";
    const auto* release = parsed->find("release");
    const auto* id = release && release->is_object() ? release->find("id") : nullptr;
    return id && id->is_string() ? id->text : "?";
}

class FakePlayer : public torva::content::DeliveryPlayer {
public:
    const std::string* current_delivery() const override { return current ? &*current : nullptr; }
    void load_delivery(std::string text) override {
        events.push_back("load " + release_of(text));
        current = std::move(text);
    }
    void refresh_urls(std::string text) override {
        events.push_back("refresh " + release_of(text));
        refreshed = std::move(text);
    }
    void switch_delivery(std::string text) override {
        events.push_back("switch " + release_of(text));
        current = std::move(text);
    }
    void report_problem(std::string code, std::string detail) override { events.push_back(code + ": " + detail); }

    // The events since the last call.
    std::vector<std::string> take() { return std::exchange(events, {}); }

    std::optional<std::string> current;
    std::optional<std::string> refreshed;
    std::vector<std::string> events;
};
