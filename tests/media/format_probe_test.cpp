/*
 * Checks the steps of recognising a sound file: taking the extension from a path, spotting an MP4
 * by its first box type, and probing the content with the extension beside it.
 */
#include "media/sound/format_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "box_writer.h"

namespace torva::media {
namespace {

using namespace testing;

TEST(MediaFormatProbe, FileExtensions) {
    struct Case {
        const char* path;
        const char* extension;
    };
    // Letter case is kept, both kinds of slash end a directory, and a dot that opens the name
    // starts no extension. In "..mp3" the last dot is the second character, so "mp3" counts.
    const Case cases[] = {
        {"tone.mp3", "mp3"},      {"/a/b/tone.WAV", "WAV"}, {"C:\\Sounds\\tone.m4a", "m4a"}, {"a.tar.gz", "gz"},
        {".mp3", ""},             {"dir/.wav", ""},         {"dir.mp3/tone", ""},            {"tone", ""},
        {"tone.", ""},            {"", ""},                 {"dir\\x.y\\..mp3", "mp3"},
    };
    for (const Case& c : cases) EXPECT_EQ(file_extension(c.path), c.extension) << c.path;
}

TEST(MediaFormatProbe, Mp4BoxTypesAtBytesFourToSeven) {
    for (const char* type : {"ftyp", "moov", "mdat", "free", "wide"}) {
        // Twelve bytes are the least accepted: 4 of size, 4 of type and 4 more. A size field of 0
        // does not matter.
        EXPECT_TRUE(looks_like_mp4(cat({u32(0), text(type), zeros(4)}))) << type;
        EXPECT_FALSE(looks_like_mp4(cat({u32(0), text(type), zeros(3)}))) << type << " in 11 bytes";
    }
    for (const char* type : {"skip", "FTYP", "uuid", "RIFF"}) {
        EXPECT_FALSE(looks_like_mp4(cat({u32(0), text(type), zeros(4)}))) << type;
    }
    // A known type at offset 0 sits where the size belongs.
    EXPECT_FALSE(looks_like_mp4(cat({text("ftyp"), zeros(12)})));
}

TEST(MediaFormatProbe, TheNameAloneRecognisesNothing) {
    const Buffer noise = text("0123456789abcdef0123456789abcdef0123456789abcdef");
    for (const char* extension : {"mp3", "wav", "m4a", "mp4", ""}) {
        EXPECT_EQ(probe_sound_format(noise, extension), nullptr) << extension;
    }
}

}  // namespace
}  // namespace torva::media
