/*
 * Builds the JSON text by appending to one string, without a document tree in between. A record's
 * properties are gathered into one list whose order decides who wins a clash, and are sorted on
 * writing; the outer keys are sorted only because they are written in that order. Finished records
 * go into a batch as they are.
 */
#include "upkeep/analytics_record.h"

#include <cstdio>
#include <map>

#include "core/json.h"

namespace torva::upkeep {
namespace {

void write_value(std::string& out, const PropertyValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) out += *b ? "true" : "false";
    else if (const auto* i = std::get_if<std::int64_t>(&value)) out += std::to_string(*i);
    else if (const auto* d = std::get_if<double>(&value)) out += json::format_double(*d);
    else json::write_string(out, std::get<std::string>(value));
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Counts from 1 March of year 0, so that a leap day falls at the end of a year. Day 0 becomes
    // 719468: era 4, year 369 of it, day 306, month index 10, which is 1 January 1970.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February end the March-based year, so they belong to the next civil year: for
    // day 0, 1969 becomes 1970.
    if (m <= 2) ++y;
}

}  // namespace

std::string format_properties(const Properties& properties) {
    std::map<std::string_view, const PropertyValue*> sorted;
    // Keys and values are pointed to, not copied; `properties` outlives the map.
    for (const Property& p : properties) sorted[p.key] = &p.value;
    std::string out = "{";
    for (const auto& [key, value] : sorted) {
        if (out.size() > 1) out += ',';
        json::write_string(out, key);
        out += ':';
        write_value(out, *value);
    }
    out += '}';
    return out;
}

// For example, 90061007 splits into day 1, 3661 s and 7 ms, giving "1970-01-02T01:01:01.007Z".
std::string format_timestamp(std::uint64_t unix_ms) {
    const auto seconds = static_cast<std::int64_t>(unix_ms / 1000);
    const auto days = seconds / 86400;
    const auto in_day = seconds % 86400;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_from_days(days, year, month, day);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03uZ", static_cast<long long>(year), month,
                  day, static_cast<long long>(in_day / 3600), static_cast<long long>(in_day % 3600 / 60),
                  static_cast<long long>(in_day % 60), static_cast<unsigned>(unix_ms % 1000));
    return buf;
}

std::string format_record(std::string_view event, const Properties& super, const Properties& properties,
                          std::string_view device_id, const EventStamp& stamp) {
    Properties all = super;
    all.insert(all.end(), properties.begin(), properties.end());
    // These come last so that neither the super properties nor the caller's can replace them.
    all.push_back({"distinct_id", std::string(device_id)});
    all.push_back({"event_id", stamp.uuid});
    all.push_back({"$process_person_profile", false});
    std::string out = "{\"event\":";
    json::write_string(out, event);
    out += ",\"properties\":";
    out += format_properties(all);
    out += ",\"timestamp\":";
    json::write_string(out, format_timestamp(stamp.unix_ms));
    out += ",\"uuid\":";
    json::write_string(out, stamp.uuid);
    out += '}';
    return out;
}

std::string format_batch(std::string_view api_key, const std::vector<std::string>& records) {
    std::string out = "{\"api_key\":";
    json::write_string(out, api_key);
    out += ",\"batch\":[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) out += ',';
        // Already JSON, so quoting it again would send a string instead of an object.
        out += records[i];
    }
    out += "],\"historical_migration\":false}";
    return out;
}

}  // namespace torva::upkeep
