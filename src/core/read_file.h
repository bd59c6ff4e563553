// Reading a whole file into memory, with one form of message for every
// caller: "cannot open <path>: <reason>" when the file cannot be opened and
// "cannot read <path>: <reason>" when reading it fails part way, the path in
// UTF-8 and the reason the system's own text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace torva {

Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);
Result<std::string> read_file_text(const std::filesystem::path& path);

}  // namespace torva
