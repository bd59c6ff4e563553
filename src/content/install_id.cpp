/*
 * Reads the stored id and accepts it only if its form is right; otherwise draws a new one and
 * tries to store it.
 */
#include "content/install_id.h"

#include <fstream>

#include "core/atomic_write.h"
#include "core/settings.h"

namespace torva::content {

namespace {

bool is_hex(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// Checks the form only; the version digits of a UUID are not looked at.
bool is_install_id(std::string_view text) noexcept {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !is_hex(text[i])) return false;
    }
    return true;
}

std::string install_id(const std::filesystem::path& data) {
    std::error_code ec;
    std::filesystem::path root = std::filesystem::absolute(data, ec);
    if (ec) root = data;
    root /= "TorvaPlayer";
    const std::filesystem::path file = root / "install-id";
    {
        // One byte past an id is enough to tell that the file holds more.
        std::ifstream in(file, std::ios::binary);
        char text[37] = {};
        in.read(text, sizeof text);
        // A missing file reads as 0 characters and an id with a line end as 37; both fail the
        // length test and lead to a new id.
        const std::string_view read(text, static_cast<std::size_t>(in.gcount()));
        if (is_install_id(read)) return std::string(read);
    }
    std::string id = format_device_id(draw_random_16());
    // Errors from here on are ignored, so the caller gets the new id even when it could not be
    // stored.
    std::filesystem::create_directories(root, ec);
    (void)write_atomically(file, id);
    return id;
}

}  // namespace torva::content
