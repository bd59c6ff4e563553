// minisign's public-key and signature files, checked with libsodium: Ed25519
// over the file itself ("Ed", the legacy form) or over its BLAKE2b-512 hash
// ("ED", the prehashed form), from the key whose id the signature names, and
// the global signature over the signature and its trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace torva::upkeep {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the file
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// Standard base64 with padding, the whole text (white space around it
// trimmed); false when it is not that.
bool decode_base64(std::string_view text, std::string& out);

// The text of a "minisign.pub" file, or its key line alone.
Result<MinisignKey> parse_key_file(std::string_view text);
// The base64 of either of those (the form build settings carry).
Result<MinisignKey> parse_key(std::string_view base64);

// The text of a ".minisig" file.
Result<MinisignSignature> parse_signature_file(std::string_view text);
// The base64 of that text (the form update feeds carry).
Result<MinisignSignature> parse_signature(std::string_view base64);

// minisign's way of showing a key id: the little-endian 64-bit number in
// upper-case hex, without leading zeros.
std::string key_id_text(const KeyId& id);

// Checks the signature of the content.
Status<> verify(const MinisignKey& key, const MinisignSignature& sig, std::string_view content);

// Checks the signature of a file; a prehashed signature is checked while
// reading, a legacy one needs the whole file (at most `max_legacy_bytes`).
inline constexpr std::uint64_t max_legacy_bytes = 1ull << 30;
Status<> verify_file(const MinisignKey& key, const MinisignSignature& sig, const std::filesystem::path& file);

// Both base64 texts and a file: what an update package is checked with.
Status<> verify_package(std::string_view key_base64, std::string_view signature_base64,
                        const std::filesystem::path& file);

}  // namespace torva::upkeep
