/*
 * Replaces a file as a whole: the bytes go to a randomly named temporary file beside the target,
 * are flushed, and the file is then moved over the target. A failed write or move is reported to
 * the caller after an attempt to remove the temporary file.
 */
#include "core/atomic_write.h"

#include <sodium.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <span>
#include <thread>

#include "core/os.h"

namespace torva {

namespace {

// Keeps two fallback seeds of one process apart even when the clock gives the same time twice.
std::atomic<std::uint64_t> fallback_counter{0};

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

}  // namespace

std::array<std::uint8_t, 16> draw_random_16() noexcept {
    std::array<std::uint8_t, 16> out{};
    if (os::random_bytes(out)) return out;
    try {
        const std::string seed = std::to_string(os::wall_ns()) + "-" + std::to_string(os::process_id()) + "-" +
                                 std::to_string(fallback_counter.fetch_add(1));
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
        // Takes the first 16 of the digest's 32 bytes.
        std::memcpy(out.data(), digest, out.size());
    } catch (...) {
        // Only the text can throw (out of memory); the zeros then at least
        // give a valid name.
    }
    return out;
}

// Eight bytes give 16 hex digits, 21 characters with ".part". The start-up clean-up in
// store_start.cpp recognises leftovers by exactly this shape, so the two must change together.
std::string temporary_name() {
    const auto bytes = draw_random_16();
    return hex(std::span(bytes).first(8)) + ".part";
}

// One attempt and up to four more, with pauses that add up to 300 ms on the calling thread; the
// last attempt's result is returned.
Status<> replace_with_retries(const std::filesystem::path& from, const std::filesystem::path& to) {
    static constexpr int pauses_ms[] = {20, 40, 80, 160};
    auto renamed = os::replace_file(from, to);
    for (const int pause : pauses_ms) {
        if (renamed) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        renamed = os::replace_file(from, to);
    }
    return renamed;
}

Status<> write_atomically(const std::filesystem::path& target, std::string_view bytes) {
    // A bare file name has no parent, so "." keeps the temporary file in the target's own folder.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::filesystem::path temporary = folder / temporary_name();
    auto result = os::write_file_flushed(temporary, bytes);
    if (result) result = replace_with_retries(temporary, target);
    if (!result) {
        // The removal has its own error code, so the caller still gets the error of the write or
        // the move.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return result;
}

}  // namespace torva
