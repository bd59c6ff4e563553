/*
 * Runs the minisign program through the shell, so that tests work with real keys and signatures.
 * The constructor makes a temporary folder that holds the keys, signatures and written files of
 * one object, and the destructor removes it with its contents. make_key has to run before sign
 * with the same name, because sign finds the secret key by its file name. What minisign wrote is
 * read back and returned as base64, and a command or read that fails throws std::runtime_error.
 */
#include "minisign_tool.h"

#include <sodium.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "core/read_file.h"

namespace {

// Succeeds only if the shell was started, ended normally and returned 0. The output is discarded,
// so the command in the exception is what there is to go by.
void run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + command);
}

std::string shell_quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

MinisignTool::MinisignTool() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string; afterwards
    // `pattern` holds the name of the folder made.
    std::string pattern = (std::filesystem::temp_directory_path() / "torva-minisign-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    folder_ = pattern;
}

MinisignTool::~MinisignTool() {
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string MinisignTool::make_key(const std::string& name) {
    // -W makes a key without a password; otherwise minisign would ask for one.
    run(std::string(TORVA_MINISIGN) + " -G -W -p " + shell_quoted((folder_ / (name + ".pub")).string()) + " -s " +
        shell_quoted((folder_ / (name + ".key")).string()));
    return base64(read(folder_ / (name + ".pub")));
}

std::string MinisignTool::sign(const std::string& key, const std::filesystem::path& file, bool legacy,
                               const std::string& trusted_comment) {
    // File and key names are both part of the signature's name, so two keys can sign one file
    // without overwriting each other.
    const std::filesystem::path sig = folder_ / (file.filename().string() + "." + key + ".minisig");
    run(std::string(TORVA_MINISIGN) + " -S" + (legacy ? " -l" : "") + " -s " + shell_quoted((folder_ / (key + ".key")).string()) +
        " -t " + shell_quoted(trusted_comment) + " -x " + shell_quoted(sig.string()) + " -m " + shell_quoted(file.string()));
    return base64(read(sig));
}

std::filesystem::path MinisignTool::write(const std::string& name, const std::string& text) const {
    const std::filesystem::path p = folder_ / name;
    // The stream is a temporary that closes at the end of this statement, so the text is written
    // out before the path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

std::string MinisignTool::read(const std::filesystem::path& file) {
    auto text = torva::read_file_text(file);
    if (!text) throw std::runtime_error(text.error());
    return std::move(text).value();
}

std::string MinisignTool::base64(const std::string& bytes) {
    // The length includes a terminating zero, which sodium writes too. Three bytes need 5 here,
    // and the resize below cuts that to the 4 characters of base64.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}
