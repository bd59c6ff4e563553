// Keys and signatures made by Debian's minisign for the signature tests, in
// a temporary folder of the test's own.
#pragma once

#include <filesystem>
#include <string>

class MinisignTool {
public:
    MinisignTool();
    ~MinisignTool();
    MinisignTool(const MinisignTool&) = delete;
    MinisignTool& operator=(const MinisignTool&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // A new unencrypted key pair named `name`; returns the base64 of the
    // public key file (the form build settings carry).
    std::string make_key(const std::string& name);

    // Signs `file` with the key (legacy "Ed" or prehashed "ED"); returns the
    // base64 of the signature file (the form feeds carry).
    std::string sign(const std::string& key, const std::filesystem::path& file, bool legacy,
                     const std::string& trusted_comment = "timestamp:1700000000\tfile:package");

    // A file in the folder with the text.
    std::filesystem::path write(const std::string& name, const std::string& text) const;

    static std::string read(const std::filesystem::path& file);
    static std::string base64(const std::string& bytes);

private:
    std::filesystem::path folder_;
};
