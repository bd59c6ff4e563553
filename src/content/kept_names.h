// How the store names things: kept files after the path of their URL, the
// canvas folder after the delivery URL, and the short names in messages.
// Names are hashes, so nothing a server sends can steer a file elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace torva::content {

// Lowercase hex of the SHA-256 of the bytes, 64 characters.
std::string sha256_hex(std::string_view bytes);

// "https://" or "http://" at the start, in any case.
bool is_remote_url(std::string_view url) noexcept;

// The text after the first "://" and the first "/" after it, cut at the
// first "?" or "#"; empty when there is none.
std::string_view url_path(std::string_view url) noexcept;

// "%" with two hex digits becomes that byte (any other "%" stays); the bytes
// are read as UTF-8, each invalid sequence becoming U+FFFD.
std::string percent_decode(std::string_view text);

// The hex SHA-256 of the decoded path, ".", and the last segment's
// extension (1 to 16 ASCII letters or digits after a dot that does not start
// the segment) or "bin".
std::string kept_name(std::string_view url);

// The last "/"-separated segment of the decoded path.
std::string display_name(std::string_view url);

// The first 16 hex digits of the SHA-256 of the URL with its query cut out
// (a fragment stays).
std::string canvas_key(std::string_view delivery_url);

}  // namespace torva::content
