// Signatures made by Debian's minisign, legacy and prehashed, and what a
// single changed byte anywhere does to them.
#include <gtest/gtest.h>

#include <functional>

#include "minisign_tool.h"
#include "upkeep/minisign.h"

namespace torva::upkeep {
namespace {

// A decoding failure is reported without ending the test, and whatever `out` holds is returned.
std::string decoded(std::string_view base64) {
    std::string out;
    EXPECT_TRUE(decode_base64(base64, out));
    return out;
}

// Splits at newlines without an empty entry for a final newline: "a\nb\n" gives a and b. A last
// piece without a newline is kept too; substr clamps the oversized length that npos leads to.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto nl = text.find('\n', at);
        out.push_back(text.substr(at, nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return out;
}

// Ends each line with a newline, so joining the pieces of a file that ended with one gives the
// same bytes again. Changed files therefore differ only where a test meant them to.
std::string joined(const std::vector<std::string>& ls) {
    std::string out;
    for (const auto& l : ls) out += l + "\n";
    return out;
}

// Flips one byte of the binary line `line` (1: key id and signature, 3: the
// global signature) of a signature file.
std::string flip_binary(const std::string& sig_b64, std::size_t line, std::size_t byte) {
    // Two layers of base64 are taken off, the outer one around the whole file and the inner one
    // around the single line, and both are put back afterwards. The result still decodes, so a
    // refusal comes from the flipped bit and not from broken encoding.
    auto ls = lines(decoded(sig_b64));
    std::string bytes = decoded(ls[line]);
    bytes[byte] = static_cast<char>(bytes[byte] ^ 0x01);
    ls[line] = MinisignTool::base64(bytes);
    return MinisignTool::base64(joined(ls));
}

std::string change_trusted_comment(const std::string& sig_b64) {
    auto ls = lines(decoded(sig_b64));
    ls[2] += "x";
    return MinisignTool::base64(joined(ls));
}

// Gives one text for results of different types. An unexpected success turns into "(accepted)",
// which fails the comparison with a readable message.
template <class R>
std::string error_of(const R& result) {
    return result ? "(accepted)" : result.error();
}

// The parameter is true for a legacy signature and false for a prehashed one. The members build on
// one another in declaration order: the key pair and the file have to exist before `sig` is made.
class Signatures : public ::testing::TestWithParam<bool> {
protected:
    MinisignTool tool;
    std::string key = tool.make_key("test");
    std::filesystem::path file = tool.write("package.exe", "MZ pretend installer \x01\x02\x03");
    std::string sig = tool.sign("test", file, GetParam());
};

TEST_P(Signatures, MadeByMinisignPass) {
    auto parsed = parse_signature(sig);
    ASSERT_TRUE(parsed) << parsed.error();
    // The parameter asks for legacy and the parsed flag tells of prehashing, hence the negation.
    EXPECT_EQ(parsed->prehashed, !GetParam());
    // This is the tool's default comment; the parsed value comes without the label that stands
    // before it in the file.
    EXPECT_EQ(parsed->trusted_comment, "timestamp:1700000000\tfile:package");
    auto ok = verify_package(key, sig, file);
    EXPECT_TRUE(ok) << ok.error();
}

TEST_P(Signatures, OneChangedByteFails) {
    const std::string other_key = tool.make_key("other");
    const std::string key_id = key_id_text(parse_key(key)->key_id);
    const std::string other_id = key_id_text(parse_key(other_key)->key_id);
    // The binary line starts with two algorithm bytes, then eight of key id, then the 64-byte
    // signature. Byte 2 is thus the first of the id, while byte 40, used below, lies within the
    // signature.
    std::string flipped_id_sig = flip_binary(sig, 1, 2);
    const std::string flipped_id = key_id_text(parse_signature(flipped_id_sig)->key_id);

    struct Case {
        const char* name;
        std::string key, sig;
        std::function<void()> change_file;
        std::string message;
    };
    // Flipping a signature byte also spoils what the global signature covers, yet the expected
    // message is about the file, so that check has to come first. Neither signature covers the key
    // id, so comparing the ids is what refuses a changed one.
    const std::vector<Case> cases = {
        {"file", key, sig, [&] { tool.write("package.exe", "MZ pretend installer \x01\x02\x04"); },
         "the signature does not match the file"},
        {"signature", key, flip_binary(sig, 1, 40), {}, "the signature does not match the file"},
        {"global signature", key, flip_binary(sig, 3, 0), {}, "the trusted comment's signature does not match"},
        {"trusted comment", key, change_trusted_comment(sig), {}, "the trusted comment's signature does not match"},
        {"key id", key, flipped_id_sig, {},
         "the signature was made with another key (key id " + flipped_id + ", expected " + key_id + ")"},
        {"another key", other_key, sig, {},
         "the signature was made with another key (key id " + key_id + ", expected " + other_id + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the original bytes back each round, because the "file" case leaves a changed
        // package behind that would spoil the cases after it.
        tool.write("package.exe", "MZ pretend installer \x01\x02\x03");
        // Cases that leave the file alone carry an empty function, and calling an empty
        // std::function throws.
        if (c.change_file) c.change_file();
        auto result = verify_package(c.key, c.sig, file);
        EXPECT_EQ(error_of(result), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(LegacyAndPrehashed, Signatures, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "Legacy" : "Prehashed"; });

TEST(MinisignKey, FileOrKeyLineAlone) {
    MinisignTool tool;
    const std::string key = tool.make_key("k");
    const auto whole = parse_key(key);
    ASSERT_TRUE(whole) << whole.error();
    const std::string key_line = lines(decoded(key))[1];
    const auto alone = parse_key(key_line);
    ASSERT_TRUE(alone) << alone.error();
    EXPECT_EQ(alone->key_id, whole->key_id);
    EXPECT_EQ(alone->public_key, whole->public_key);
    // minisign names the key by the same id in its comment.
    EXPECT_NE(decoded(key).find(key_id_text(whole->key_id)), std::string::npos);
}

TEST(MinisignKey, IdShownAsMinisignShowsIt) {
    // The id is stored with its lowest byte first and shown as one number in upper-case hex. The
    // bytes EF CD ... 01 are read backwards as 0123456789ABCDEF, and the leading zero is dropped.
    EXPECT_EQ(key_id_text({0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}), "123456789ABCDEF");
    EXPECT_EQ(key_id_text({0xCF, 0xB3, 0xFC, 0xBE, 0x48, 0x05, 0xDE, 0x43}), "43DE0548BEFCB3CF");
    EXPECT_EQ(key_id_text({}), "0");
}

TEST(MinisignParse, RefusesWhatIsNotItsFiles) {
    MinisignTool tool;
    const std::string key = tool.make_key("k");
    const std::string sig = tool.sign("k", tool.write("f", "x"), false);
    auto sig_lines = lines(decoded(sig));
    // Overwrites the two algorithm bytes and leaves id and signature as they are. It works on a
    // copy, so `sig_lines` stays intact for the other cases.
    auto with_algorithm = [&](const char* alg) {
        std::string bytes = decoded(sig_lines[1]);
        bytes.replace(0, 2, alg);
        auto ls = sig_lines;
        ls[1] = MinisignTool::base64(bytes);
        return MinisignTool::base64(joined(ls));
    };
    auto key_lines = lines(decoded(key));
    std::string key_bytes = decoded(key_lines[1]);
    key_bytes.replace(0, 2, "Xx");

    struct Case {
        const char* name;
        bool is_key;
        std::string text;
        std::string message;
    };
    // Dropping the last character leaves a length that is no multiple of four, which padded base64
    // cannot have. "AAAA" is valid base64 but decodes to three bytes, far short of a 64-byte
    // signature. The other altered files likewise keep a valid outer encoding, so they get past
    // the base64 check and meet the later ones.
    const std::vector<Case> cases = {
        {"key not base64", true, "not base64!", "the public key is not base64"},
        {"key of other text", true, MinisignTool::base64("hello\nworld\n"), "the public key is not a minisign public key"},
        {"key of another algorithm", true, MinisignTool::base64(key_lines[0] + "\n" + MinisignTool::base64(key_bytes)),
         "the public key's algorithm is not Ed25519"},
        {"empty key", true, "", "the public key is not a minisign public key"},
        {"signature not base64", false, "%%%", "the signature is not base64"},
        {"signature without padding", false, sig.substr(0, sig.size() - 1), "the signature is not base64"},
        {"signature of three lines", false,
         MinisignTool::base64(sig_lines[0] + "\n" + sig_lines[1] + "\n" + sig_lines[2] + "\n"),
         "the signature is not a minisign signature"},
        {"signature of another algorithm", false, with_algorithm("Ex"), "the signature's algorithm is not supported"},
        {"global signature short", false,
         MinisignTool::base64(sig_lines[0] + "\n" + sig_lines[1] + "\n" + sig_lines[2] + "\nAAAA\n"),
         "the signature's global signature is not valid"},
        {"untrusted comment missing", false,
         MinisignTool::base64("x\n" + sig_lines[1] + "\n" + sig_lines[2] + "\n" + sig_lines[3] + "\n"),
         "the signature is not a minisign signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = c.is_key ? error_of(parse_key(c.text)) : error_of(parse_signature(c.text));
        EXPECT_EQ(error, c.message);
    }
}

TEST(MinisignFile, MissingPackageIsRefused) {
    MinisignTool tool;
    const std::string key = tool.make_key("k");
    const auto file = tool.write("f", "x");
    const std::string sig = tool.sign("k", file, false);
    // Removed after signing, so key and signature are sound and the absent file is the one reason
    // left to refuse.
    std::filesystem::remove(file);
    EXPECT_EQ(error_of(verify_package(key, sig, file)), "the package cannot be read");
}

}  // namespace
}  // namespace torva::upkeep
