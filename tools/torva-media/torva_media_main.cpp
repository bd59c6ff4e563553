// torva-media: looks inside the program's media files from the command line.
//
//   torva-media probe FILE.mp4   the movie as JSON, or the reader's message
//   torva-media sound FILE       the decoded sound's shape as JSON, or the message
//   torva-media frames CLIP.mp4 --size WxH --out DIR
//                                every frame composed at that size as PNG, and
//                                frames.json with the clip's facts
//   torva-media still FILE.png --size WxH --out FILE.png
//                                the still scaled to that size as PNG
//
// Exit status 0 on success, 1 when the file is refused, 2 on bad usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "core/read_file.h"
#include "core/text.h"
#include "media/mp4/mp4_reader.h"
#include "media/sound/sound_decode.h"
#include "frame_export.h"
#include "media_report.h"

namespace {

bool read_whole_file(const char* path, std::vector<std::uint8_t>& bytes, std::string& error) {
    auto read = torva::read_file_bytes(torva::path_from_utf8(path));
    if (!read) {
        error = std::move(read).error();
        return false;
    }
    bytes = std::move(read).value();
    return true;
}

int finish(const std::string& line, int status) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    return status;
}

// `frames` and `still`: COMMAND INPUT --size WxH --out PATH, the options in
// either order.
int export_command(int argc, char** argv) {
    std::string size_text, out;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--size") {
            size_text = argv[i + 1];
        } else if (option == "--out") {
            out = argv[i + 1];
        } else {
            size_text.clear();
            break;
        }
    }
    torva::media::DrawSize size;
    if (argc != 7 || out.empty() || !torva::media::parse_draw_size(size_text, size)) {
        std::fprintf(stderr, "usage: torva-media %s FILE --size WxH --out %s\n", argv[1],
                     std::string_view(argv[1]) == "frames" ? "DIR" : "FILE.png");
        return 2;
    }
    const auto written = std::string_view(argv[1]) == "frames" ? torva::media::export_frames(argv[2], size, out)
                                                               : torva::media::export_still(argv[2], size, out);
    if (!written) return finish(written.error(), 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::string_view(argv[1]) == "frames" || std::string_view(argv[1]) == "still")) {
        return export_command(argc, argv);
    }
    if (argc != 3 || (std::string_view(argv[1]) != "probe" && std::string_view(argv[1]) != "sound")) {
        std::fputs("usage: torva-media probe FILE.mp4\n       torva-media sound FILE\n"
                   "       torva-media frames CLIP.mp4 --size WxH --out DIR\n"
                   "       torva-media still FILE.png --size WxH --out FILE.png\n",
                   stderr);
        return 2;
    }
    // Other programs read what this one prints; the decoders' own chatter
    // would only get in the way.
    av_log_set_level(AV_LOG_QUIET);
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!read_whole_file(argv[2], bytes, error)) return finish(error, 1);

    if (std::string_view(argv[1]) == "probe") {
        const auto movie = torva::media::read_movie(bytes);
        if (!movie) return finish(movie.error(), 1);
        return finish(torva::media::movie_report(*movie), 0);
    }
    const auto sound = torva::media::decode_sound_file(bytes, argv[2]);
    if (!sound) return finish(sound.error().message, 1);
    return finish(torva::media::sound_report(*sound), 0);
}
