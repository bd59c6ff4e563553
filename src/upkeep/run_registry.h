// The two per-user registry values behind "open at login": the Run value
// (REG_SZ) and the approval value the system's start-up manager writes
// (REG_BINARY). The Windows shell implements this over the real registry;
// `MemoryRunRegistry` stands in for it where there is none.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace torva::upkeep {

class RunRegistry {
public:
    virtual ~RunRegistry() = default;
    // A failed read counts as no value.
    virtual std::optional<std::string> read_run(std::string_view name) = 0;
    // The error is the system's error code.
    virtual Status<> write_run(std::string_view name, std::string_view value) = 0;
    virtual void delete_run(std::string_view name) = 0;
    virtual std::optional<std::string> read_approval(std::string_view name) = 0;
    virtual void delete_approval(std::string_view name) = 0;
};

class MemoryRunRegistry final : public RunRegistry {
public:
    std::optional<std::string> read_run(std::string_view name) override;
    Status<> write_run(std::string_view name, std::string_view value) override;
    void delete_run(std::string_view name) override { run.erase(std::string(name)); }
    std::optional<std::string> read_approval(std::string_view name) override;
    void delete_approval(std::string_view name) override { approval.erase(std::string(name)); }

    std::map<std::string, std::string> run;
    std::map<std::string, std::string> approval;
    // When set, every write fails with this error code.
    std::optional<long> write_error;
};

}  // namespace torva::upkeep
