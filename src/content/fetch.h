// One fetch of the delivery from the content service, and what its answer
// means. Every failure is one of a few fixed messages, so that the refresh
// can report it as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "content/fetch_config.h"
#include "content/http_client.h"

namespace torva::content {

// 32 MiB: a longer answer is a transport failure.
inline constexpr std::uint64_t max_delivery_bytes = 33'554'432;
inline constexpr std::uint32_t fetch_timeout_ms = 30'000;

struct FetchedDelivery {
    std::string delivery;    // the value of "data.delivery", compact
    std::string release_id;  // empty when absent or not a string
    std::optional<std::uint64_t> number;
};

struct DeliveryResult {
    std::variant<FetchedDelivery, std::string> outcome;

    bool ok() const noexcept { return outcome.index() == 0; }
    const FetchedDelivery* delivery() const { return std::get_if<FetchedDelivery>(&outcome); }
    const std::string* message() const { return std::get_if<std::string>(&outcome); }
};

// The answer's status and body as a result.
DeliveryResult read_delivery_answer(long status, std::string_view body);

// A failure to get any answer.
DeliveryResult unreachable(std::string_view error);

// GET of the request URL with the key, the install id, a 30 s time-out and
// the 32 MiB limit.
DeliveryResult fetch(const FetchConfig& config, const HttpClient& http);

}  // namespace torva::content
