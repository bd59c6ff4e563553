/*
 * Turns a status and body, or the text of a transport error, into a DeliveryResult that holds
 * either a delivery or a message.
 */
#include "content/fetch.h"

#include "core/json.h"

namespace torva::content {

namespace {

DeliveryResult failure(std::string message) { return {std::move(message)}; }

// Gives null for a non-object as well as for a missing key, so lookups can be chained without
// checking each level's kind.
const json::Value* member(const json::Value& object, std::string_view key) {
    return object.is_object() ? object.find(key) : nullptr;
}

}  // namespace

DeliveryResult unreachable(std::string_view error) {
    return failure("the canvas URL cannot be reached: " + std::string(error));
}

DeliveryResult read_delivery_answer(long status, std::string_view body) {
    // Parsed before the status is looked at, because an error answer may carry its own text under
    // error.message.
    auto parsed = json::parse(body);
    if (status != 200) {
        std::string message = "the canvas URL answered " + std::to_string(status);
        if (parsed) {
            const json::Value* error = member(*parsed, "error");
            const json::Value* text = error ? member(*error, "message") : nullptr;
            if (text && text->is_string()) message += ": " + text->text;
        }
        return failure(std::move(message));
    }
    if (!parsed)
        return failure("unreadable delivery: the canvas URL gave no JSON (" + std::to_string(body.size()) + " bytes)");
    const json::Value* data = member(*parsed, "data");
    const json::Value* delivery = data ? member(*data, "delivery") : nullptr;
    if (!delivery || !delivery->is_object()) return failure("unreadable delivery: the canvas URL gave no delivery");

    FetchedDelivery fetched;
    json::write_compact(fetched.delivery, *delivery);
    // A missing or wrongly typed release_id or number leaves the field empty and the delivery
    // still counts. `data` cannot be null here, since `delivery` was found through it.
    if (const json::Value* id = member(*data, "release_id"); id && id->is_string()) fetched.release_id = id->text;
    if (const json::Value* number = member(*data, "number"); number && number->is_number())
        fetched.number = number->as_u64();
    return {std::move(fetched)};
}

}  // namespace torva::content
