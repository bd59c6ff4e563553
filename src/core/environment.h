// The environment, read once at start; every later lookup reads this copy.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace torva {

class Environment {
public:
    Environment() = default;
    explicit Environment(const std::map<std::string, std::string>& vars) : vars_(vars.begin(), vars.end()) {}

    // Names are compared exactly (case-sensitive).
    const std::string* get(std::string_view name) const;
    bool has(std::string_view name) const { return get(name) != nullptr; }
    // A flag is on only when its value is exactly "1".
    bool flag(std::string_view name) const;

private:
    std::map<std::string, std::string, std::less<>> vars_;
};

// `APP_UPDATE_IDLE_SECONDS`: used when it is a finite, non-negative decimal.
double update_idle_seconds(const Environment& env);

}  // namespace torva
