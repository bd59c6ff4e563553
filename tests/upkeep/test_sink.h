// An analytics sink that keeps what it is handed, and small helpers to build
// an `Analytics` on a fixed clock.
#pragma once

#include <string>
#include <vector>

#include "upkeep/analytics.h"

namespace torva::upkeep::testing {

struct Handed {
    std::vector<std::vector<std::string>> batches;
    std::vector<bool> forced;
    bool closed = false;
};

class TestSink final : public AnalyticsSink {
public:
    explicit TestSink(Handed& handed) : handed_(handed) {}
    void hand(std::vector<std::string> records, bool force) override {
        handed_.batches.push_back(std::move(records));
        handed_.forced.push_back(force);
    }
    bool close(std::chrono::milliseconds) override {
        handed_.closed = true;
        return true;
    }

private:
    Handed& handed_;
};

// uuids "00000000-0000-4000-8000-00000000000N" for N = 1, 2, ...; the wall
// clock at 2026-12-30T06:52:40.123Z.
inline AnalyticsServices fixed_services(std::vector<std::string>* log) {
    auto counter = std::make_shared<int>(0);
    return {[] { return std::uint64_t{1798613560123}; },
            [counter] {
                char buf[40];
                std::snprintf(buf, sizeof buf, "00000000-0000-4000-8000-%012d", ++*counter);
                return std::string(buf);
            },
            [log](std::string_view line) {
                if (log) log->emplace_back(line);
            }};
}

}  // namespace torva::upkeep::testing
