// The open-at-login values in the current user's registry.
#pragma once

#include "upkeep/run_registry.h"

namespace torva::win {

// Holds no state, so a caller can make one for a single call. An empty optional means either no
// such value or a read that failed.
class WinRunRegistry final : public upkeep::RunRegistry {
public:
    std::optional<std::string> read_run(std::string_view name) override;
    Status<> write_run(std::string_view name, std::string_view value) override;
    void delete_run(std::string_view name) override;
    std::optional<std::string> read_approval(std::string_view name) override;
    void delete_approval(std::string_view name) override;
};

}  // namespace torva::win
