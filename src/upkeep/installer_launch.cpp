/*
 * Checks a downloaded package and turns it into the command that installs it. install_update
 * verifies the signature, gets the command from installer_launch and passes it to the caller's
 * ProcessStarter; a failure at any of these steps becomes a log line and not a return value. For
 * "wix" the path is wrapped in layers whose order matters: double quotes for msiexec, single
 * quotes for PowerShell, then base64 of UTF-16LE for the command line.
 */
#include "upkeep/installer_launch.h"

#include <sodium.h>

#include <system_error>

#include "core/text.h"
#include "upkeep/minisign.h"

namespace torva::upkeep {
namespace {

// PowerShell's -EncodedCommand takes base64 of UTF-16LE.
std::string utf16le(std::string_view utf8) {
    std::string out;
    // Appends one 16-bit unit, low byte first, so a unit must not exceed 0xFFFF.
    const auto put = [&](std::uint32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // A byte that cannot start a sequence, such as a stray continuation byte, keeps these
        // defaults: it becomes U+FFFD and is consumed alone.
        std::uint32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b >> 5) == 0x6) {
            n = 2, cp = b & 0x1F;
        } else if ((b >> 4) == 0xE) {
            n = 3, cp = b & 0x0F;
        } else if ((b >> 3) == 0x1E) {
            n = 4, cp = b & 0x07;
        }
        // A sequence cut off by the end of the text is shortened, so the next loop does not read
        // past it.
        if (i + n > utf8.size()) n = utf8.size() - i;
        // Each further byte adds six bits: C3 A9 starts as 0x03 and becomes 0x03 << 6 | 0x29 =
        // 0xE9.
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed, high half first: U+1F600 less 0x10000 is
            // 0xF600, which gives D83D and DE00.
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

std::string base64(std::string_view bytes) {
    // The encoded length includes the terminating zero that libsodium writes, so the buffer needs
    // room for it until the resize below.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

// A PowerShell single-quoted string: only "'" needs doubling.
std::string ps_quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

}  // namespace

std::string msiexec_script(const std::filesystem::path& package, bool for_update) {
    // Start-Process joins the arguments with spaces, so the path carries its
    // own double quotes (a Windows path never contains one).
    return "Start-Process -Wait -FilePath msiexec -ArgumentList '/i', " +
           ps_quoted("\"" + path_to_utf8(package) + "\"") + ", " + (for_update ? "'/quiet'" : "'/passive'") +
           ", '/promptrestart'";
}

Result<InstallerLaunch> installer_launch(std::string_view format, const std::filesystem::path& package,
                                         bool for_update, const std::filesystem::path& system_folder) {
    const std::string path = path_to_utf8(package);
    // Both command forms put the path between double quotes, so a quote inside it would end the
    // argument early.
    if (path.empty() || path.find('"') != std::string::npos) return fail("the package path cannot be passed on");
    if (format == "nsis") return InstallerLaunch{path, "\"" + path + "\" /S", false};
    if (format == "wix") {
        // The full path keeps the search path from deciding which powershell.exe runs.
        const std::string shell = path_to_utf8(system_folder) + "\\WindowsPowerShell\\v1.0\\powershell.exe";
        return InstallerLaunch{shell, "\"" + shell +
                                          "\" -NoProfile -NonInteractive -ExecutionPolicy Bypass -WindowStyle Hidden "
                                          "-EncodedCommand " +
                                          base64(utf16le(msiexec_script(package, for_update))),
                               true};
    }
    return fail("a package of format \"" + std::string(format) + "\" cannot be installed on Windows");
}

void install_update(const DownloadedUpdate& update, std::string_view public_key, bool for_update,
                    const std::filesystem::path& system_folder, const ProcessStarter& start,
                    std::vector<std::string>& lines) {
    lines.push_back("[app] installing version " + update.version + " now");
    // This has to come before the launch is built, since the early return is what keeps a refused
    // package from reaching start. A failed deletion is ignored; the refusal is logged either way.
    if (auto verified = verify_package(public_key, update.signature, update.package); !verified) {
        std::error_code ignored;
        std::filesystem::remove(update.package, ignored);
        lines.push_back("[app] update install: the package is refused: " + verified.error());
        return;
    }
    auto launch = installer_launch(update.format, update.package, for_update, system_folder);
    if (!launch) {
        lines.push_back("[app] update install: " + launch.error());
        return;
    }
    if (auto started = start(*launch); !started) lines.push_back("[app] update install: " + started.error());
}

}  // namespace torva::upkeep
