#include "core/environment.h"

#include <charconv>
#include <cmath>

namespace torva {

const std::string* Environment::get(std::string_view name) const {
    const auto it = vars_.find(name);
    return it == vars_.end() ? nullptr : &it->second;
}

bool Environment::flag(std::string_view name) const {
    const std::string* value = get(name);
    return value != nullptr && *value == "1";
}

double update_idle_seconds(const Environment& env) {
    constexpr double fallback = 600.0;
    const std::string* text = env.get("APP_UPDATE_IDLE_SECONDS");
    if (text == nullptr) return fallback;
    std::string_view digits = *text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    double value = 0.0;
    const auto [last, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || last != digits.data() + digits.size() || !std::isfinite(value) ||
        value < 0.0)
        return fallback;
    return value;
}

}  // namespace torva
