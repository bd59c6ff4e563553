// The analytics wire format: one event record and the batch body of PostHog's
// batch capture interface, both compact JSON with their keys sorted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace torva::upkeep {

using PropertyValue = std::variant<bool, std::int64_t, double, std::string>;

struct Property {
    std::string key;
    PropertyValue value;
};

// In the order given; a later key replaces an earlier one of the same name.
using Properties = std::vector<Property>;

// The properties as one compact JSON object, keys sorted byte by byte.
std::string format_properties(const Properties& properties);

// RFC 3339 in UTC with exactly three digits of milliseconds:
// "2026-12-30T06:52:40.123Z".
std::string format_timestamp(std::uint64_t unix_ms);

struct EventStamp {
    std::string uuid;       // a fresh version-4 UUID
    std::uint64_t unix_ms;  // the time of creation
};

// One record as sent: `event`, `properties` (the super properties, then the
// caller's, then `distinct_id`, `event_id` and `$process_person_profile`
// false), `timestamp` and `uuid`.
std::string format_record(std::string_view event, const Properties& super, const Properties& properties,
                          std::string_view device_id, const EventStamp& stamp);

// {"api_key":…,"batch":[records, oldest first],"historical_migration":false}
std::string format_batch(std::string_view api_key, const std::vector<std::string>& records);

}  // namespace torva::upkeep
