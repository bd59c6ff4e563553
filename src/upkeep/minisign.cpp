/*
 * Decodes minisign keys and signatures and checks content against them with libsodium.
 * verify_package is the whole path: parse_key and parse_signature undo the outer base64, the file
 * parsers split the inner base64 into its fields, and verify_file chooses the message, which is
 * the content itself or its BLAKE2b hash. Both forms end in verify_signed, which compares the key
 * ids and then checks two Ed25519 signatures. libsodium must be initialised before its other
 * functions are used, so sodium_ready is asked first along each of these paths.
 */
#include "upkeep/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace torva::upkeep {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// sodium_init returns 1 when the library was already initialised, so only a negative result is a
// failure. The static keeps the first answer, failure included, for the rest of the run.
bool sodium_ready() {
    // Safe to call from any thread and more than once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // Text of nothing but white space must leave here, because substr throws when it starts at
    // npos.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Lines without their "\r\n" or "\n"; a final line break ends the last line.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into text, which must outlive them. "a\r\n\r\n" gives just "a", since empty
    // lines at the end are dropped; one in the middle stays and counts towards the line totals the
    // parsers demand.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Copies exactly N bytes without looking at the length, so callers must have tested the decoded
// size first.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::string_view bytes) {
    std::memcpy(out.data(), bytes.data(), N);
}

// An unkeyed BLAKE2b with 64 bytes of output. Feeding the content in pieces gives the same hash as
// feeding it at once, which lets verify_file work in chunks. finish ends the state, so it is
// called once, after the last update.
class Blake2b {
public:
    Blake2b() { crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX); }
    void update(std::string_view bytes) {
        crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> finish() {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> out{};
        crypto_generichash_final(&state_, out.data(), out.size());
        return out;
    }

private:
    crypto_generichash_state state_;
};

bool ed25519_ok(const std::array<std::uint8_t, 64>& sig, const unsigned char* message, std::size_t size,
                const MinisignKey& key) {
    return crypto_sign_verify_detached(sig.data(), message, size, key.public_key.data()) == 0;
}

// What both forms share once the signed message is known.
Status<> verify_signed(const MinisignKey& key, const MinisignSignature& sig, const unsigned char* message,
                       std::size_t size) {
    if (!sodium_ready()) return fail("the signature cannot be checked: libsodium did not start");
    // Compared before any signature check, so that a wrong key is reported with both ids and not
    // as a mere mismatch.
    if (sig.key_id != key.key_id)
        return fail("the signature was made with another key (key id " + key_id_text(sig.key_id) + ", expected " +
                    key_id_text(key.key_id) + ")");
    if (!ed25519_ok(sig.signature, message, size, key)) return fail("the signature does not match the file");
    // The global signature covers the 64 signature bytes followed directly by the comment, without
    // its "trusted comment: " prefix. A changed comment therefore fails here even when the file's
    // own signature matches.
    std::string global(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
    global += sig.trusted_comment;
    if (!ed25519_ok(sig.global_signature, reinterpret_cast<const unsigned char*>(global.data()), global.size(), key))
        return fail("the trusted comment's signature does not match");
    return done();
}

}  // namespace

bool decode_base64(std::string_view text, std::string& out) {
    if (!sodium_ready()) return false;
    text = trim(text);
    // Room for the largest possible result: the 56 characters of a key line reserve 45 bytes, of
    // which 42 are used. The resize after decoding removes the rest.
    out.assign(text.size() / 4 * 3 + 3, '\0');
    std::size_t size = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at a character outside the alphabet and reports where,
    // so success alone does not mean the whole text was read. Comparing end with the end of the
    // text rejects such a remainder, including white space in the middle.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &size, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

std::string key_id_text(const KeyId& id) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The id is little-endian, so the last byte is printed first: 01 02 followed by six zero bytes
    // gives "0000000000000201", shown as "201".
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        out += hex[*it >> 4];
        out += hex[*it & 0xF];
    }
    // minisign prints the id as a 64-bit number, without leading zeros.
    const auto first = out.find_first_not_of('0');
    // An id of all zeros has no other digit to start from and is shown as "0".
    return first == std::string::npos ? "0" : out.substr(first);
}

Result<MinisignKey> parse_key_file(std::string_view text) {
    const auto lines = lines_of(text);
    std::string_view key_line;
    // A single line is taken as the bare key line; with two lines, the first must be the untrusted
    // comment. Any other count is refused.
    if (lines.size() == 1) {
        key_line = lines[0];
    } else if (lines.size() == 2 && lines[0].starts_with(kUntrusted)) {
        key_line = lines[1];
    } else {
        return fail("the public key is not a minisign public key");
    }
    std::string bytes;
    // The 42 bytes are 2 of algorithm, 8 of key id and 32 of public key; the exact size is what
    // makes the fixed offsets below valid.
    if (!decode_base64(key_line, bytes) || bytes.size() != 42)
        return fail("the public key is not a minisign public key");
    if (bytes.compare(0, 2, "Ed") != 0) return fail("the public key's algorithm is not Ed25519");
    MinisignKey key;
    copy_into(key.key_id, std::string_view(bytes).substr(2, 8));
    copy_into(key.public_key, std::string_view(bytes).substr(10, 32));
    return key;
}

Result<MinisignKey> parse_key(std::string_view base64) {
    std::string text;
    if (!decode_base64(base64, text)) return fail("the public key is not base64");
    // A key line alone decodes to the 42 key bytes, a whole file to its text.
    if (text.size() == 42 && text.compare(0, 2, "Ed") == 0) return parse_key_file(trim(base64));
    return parse_key_file(text);
}

Result<MinisignSignature> parse_signature_file(std::string_view text) {
    const auto lines = lines_of(text);
    // The four lines are the untrusted comment, the signature, the trusted comment and the global
    // signature, in that order.
    if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return fail("the signature is not a minisign signature");
    std::string bytes;
    // 2 bytes of algorithm, 8 of key id and 64 of signature make 74.
    if (!decode_base64(lines[1], bytes) || bytes.size() != 74)
        return fail("the signature is not a minisign signature");
    MinisignSignature sig;
    // Only the case of the second letter tells the two forms apart, so the comparison must stay
    // case-sensitive.
    if (bytes.compare(0, 2, "Ed") == 0) {
        sig.prehashed = false;
    } else if (bytes.compare(0, 2, "ED") == 0) {
        sig.prehashed = true;
    } else {
        return fail("the signature's algorithm is not supported");
    }
    copy_into(sig.key_id, std::string_view(bytes).substr(2, 8));
    copy_into(sig.signature, std::string_view(bytes).substr(10, 64));
    sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    std::string global;
    if (!decode_base64(lines[3], global) || global.size() != 64)
        return fail("the signature's global signature is not valid");
    copy_into(sig.global_signature, global);
    return sig;
}

Result<MinisignSignature> parse_signature(std::string_view base64) {
    std::string text;
    if (!decode_base64(base64, text)) return fail("the signature is not base64");
    return parse_signature_file(text);
}

Status<> verify(const MinisignKey& key, const MinisignSignature& sig, std::string_view content) {
    if (!sodium_ready()) return fail("the signature cannot be checked: libsodium did not start");
    if (sig.prehashed) {
        Blake2b hash;
        hash.update(content);
        const auto digest = hash.finish();
        return verify_signed(key, sig, digest.data(), digest.size());
    }
    return verify_signed(key, sig, reinterpret_cast<const unsigned char*>(content.data()), content.size());
}

Status<> verify_file(const MinisignKey& key, const MinisignSignature& sig, const std::filesystem::path& file) {
    if (!sodium_ready()) return fail("the signature cannot be checked: libsodium did not start");
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("the package cannot be read");
    std::vector<char> chunk(1 << 16);
    if (sig.prehashed) {
        Blake2b hash;
        // The last, short read sets the stream to failed but still delivers bytes, so gcount is
        // tested as well; without it the end of the file would go unhashed. A file of 100000 bytes
        // arrives as 65536 and then 34464.
        while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
            hash.update(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
        // Reaching the end of the file does not set the bad bit, so this separates a read error
        // from a normal end.
        if (in.bad()) return fail("the package cannot be read");
        const auto digest = hash.finish();
        return verify_signed(key, sig, digest.data(), digest.size());
    }
    std::string content;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        content.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        // Tested while reading, so memory use stops growing within one chunk of the limit. A file
        // of exactly max_legacy_bytes still passes.
        if (content.size() > max_legacy_bytes) return fail("the package is too large for a legacy signature");
    }
    if (in.bad()) return fail("the package cannot be read");
    return verify(key, sig, content);
}

Status<> verify_package(std::string_view key_base64, std::string_view signature_base64,
                        const std::filesystem::path& file) {
    auto key = parse_key(key_base64);
    if (!key) return fail(key.error());
    auto sig = parse_signature(signature_base64);
    if (!sig) return fail(sig.error());
    return verify_file(*key, *sig, file);
}

}  // namespace torva::upkeep
