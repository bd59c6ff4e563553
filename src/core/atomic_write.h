// Replacing a file so that a crash or a power cut leaves either the old
// content or the new one, never a mix: the bytes go to a temporary ".part"
// file beside the target, are flushed to the disk, and the temporary file is
// renamed over the target.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace torva {

// Sixteen bytes from the system's random source. Should that fail, they are
// the start of the SHA-256 of the wall clock in nanoseconds, the process id
// and a process-wide counter, so that names still differ between calls.
std::array<std::uint8_t, 16> draw_random_16() noexcept;

// 16 lowercase hex digits (from 16 fresh random bytes) + ".part".
std::string temporary_name();

// Renames `from` over `to`; a failed rename is tried again after 20, 40, 80
// and 160 ms (another process, such as a virus scanner, may hold the target
// open for a moment). The error of the fifth try is the result.
Status<> replace_with_retries(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes `bytes` to the target through a flushed temporary file in the same
// folder. On failure the temporary file is gone and the target unchanged.
Status<> write_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace torva
