// Writing small ISO-BMFF box trees byte by byte, for tests that need a file
// with one particular fault and for generated benchmark inputs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace torva::media::testing {

using Buffer = std::vector<std::uint8_t>;

inline Buffer cat(std::initializer_list<Buffer> parts) {
    Buffer out;
    for (const Buffer& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Buffer u8(std::uint8_t v) { return {v}; }
inline Buffer u16(std::uint16_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
inline Buffer u32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}
inline Buffer u64(std::uint64_t v) {
    return cat({u32(static_cast<std::uint32_t>(v >> 32)), u32(static_cast<std::uint32_t>(v))});
}
inline Buffer zeros(std::size_t n) { return Buffer(n, 0); }
inline Buffer text(std::string_view s) { return Buffer(s.begin(), s.end()); }
// Version byte and 24-bit flags of a full box.
inline Buffer full(std::uint8_t version, std::uint32_t flags = 0) {
    return {version, static_cast<std::uint8_t>(flags >> 16), static_cast<std::uint8_t>(flags >> 8),
            static_cast<std::uint8_t>(flags)};
}

// A box whose 32-bit size field is given as is, right or wrong.
inline Buffer box_sized(std::uint32_t size, std::string_view type, const Buffer& payload = {}) {
    return cat({u32(size), text(type), payload});
}

inline Buffer box(std::string_view type, std::initializer_list<Buffer> parts = {}) {
    const Buffer payload = cat(parts);
    return box_sized(static_cast<std::uint32_t>(payload.size() + 8), type, payload);
}

// The same box with a 64-bit size (size field 1).
inline Buffer box64(std::string_view type, std::initializer_list<Buffer> parts = {}) {
    const Buffer payload = cat(parts);
    return cat({u32(1), text(type), u64(payload.size() + 16), payload});
}

}  // namespace torva::media::testing
