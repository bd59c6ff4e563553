#include "media/sound/format_probe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace torva::media {

namespace {

// The same set the Windows build compiles in, so both builds recognise the
// same files.
constexpr std::array<std::string_view, 3> readable_formats = {"wav", "mp3", "mov,mp4,m4a,3gp,3g2,mj2"};

const AVInputFormat* probe(const std::vector<std::uint8_t>& padded, int size, const std::string& name, int& score) {
    AVProbeData data{};
    data.filename = name.c_str();
    data.buf = const_cast<unsigned char*>(padded.data());
    data.buf_size = size;
    score = 0;
    return av_probe_input_format3(&data, 1, &score);
}

}  // namespace

std::string_view file_extension(std::string_view path) noexcept {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

bool looks_like_mp4(Bytes file) noexcept {
    if (file.size() <= 11) return false;
    const BoxType type = load_u32(file.data() + 4);
    return type == box_type("ftyp") || type == box_type("moov") || type == box_type("mdat") ||
           type == box_type("free") || type == box_type("wide");
}

const AVInputFormat* probe_sound_format(Bytes file, std::string_view extension) {
    // The probes read a little past the data they are given.
    const std::size_t size = std::min<std::size_t>(file.size(), 1 << 20);
    std::vector<std::uint8_t> padded(size + AVPROBE_PADDING_SIZE, 0);
    if (size != 0) std::memcpy(padded.data(), file.data(), size);

    int score = 0;
    const AVInputFormat* format = probe(padded, static_cast<int>(size), "", score);
    if (!format) return nullptr;
    // Only once the bytes alone are recognised may the name choose among the
    // formats that claim them.
    if (!extension.empty()) format = probe(padded, static_cast<int>(size), "sound." + std::string(extension), score);
    if (!format) return nullptr;
    const std::string_view name = format->name;
    if (std::find(readable_formats.begin(), readable_formats.end(), name) == readable_formats.end()) return nullptr;
    return format;
}

}  // namespace torva::media
