/*
 * Runs decode_sound_file over whole sound files and checks either the decoded samples, rate,
 * channels and frame count, or the error's message and kind. Input is a fixture from load_fixture,
 * or a file put together by wav_file and the box helpers where the exact bytes matter. Lossy
 * formats cannot be compared sample by sample, so the fixture table checks the peak level and
 * counts half-periods with tone_crossings. Further tests give the same bytes different names to
 * show that the content picks the reader and the extension does not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "box_writer.h"
#include "case_name.h"
#include "fixture_files.h"
#include "media/sound/sound_decode.h"
#include "movie_builder.h"
#include "signal_checks.h"

namespace torva::media {
namespace {

using namespace testing;

// A RIFF/WAVE file with a plain "fmt " chunk; little-endian throughout.
Buffer le16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Buffer le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}
// The fields are written as given, with no check that they agree with each other or with the data,
// so the failure cases can ask for an unknown format tag or for data that ends inside a frame.
Buffer wav_file(std::uint16_t format_tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                const Buffer& data) {
    // Bytes in one frame, with the bits of a sample rounded up to whole bytes: 16-bit stereo gives
    // 2 * 2 = 4, and the 4-bit mono case gives (4 + 7) / 8 = 1.
    const auto block = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
    const Buffer fmt = cat({le16(format_tag), le16(channels), le32(rate), le32(rate * block), le16(block), le16(bits)});
    // A RIFF size counts what follows the size field. Here that is 4 for "WAVE", 8 + 16 for the
    // fmt chunk and 8 plus the data, so five 16-bit samples give 36 + 10 = 46.
    const Buffer body = cat({text("WAVE"), text("fmt "), le32(static_cast<std::uint32_t>(fmt.size())), fmt,
                             text("data"), le32(static_cast<std::uint32_t>(data.size())), data});
    return cat({text("RIFF"), le32(static_cast<std::uint32_t>(body.size())), body});
}

// A fatal ASSERT needs a function that returns void, so a failure is recorded with EXPECT and an
// empty ClipSound is returned. Its samples pointer is null, which the caller has to test before
// reading through it.
ClipSound decode_ok(const std::string& fixture) {
    const auto bytes = load_fixture(fixture);
    auto sound = decode_sound_file(bytes, fixture);
    EXPECT_TRUE(sound.ok()) << fixture << ": " << (sound.ok() ? "" : sound.error().message);
    return sound.ok() ? std::move(sound).value() : ClipSound{};
}

struct FileCase {
    const char* name;
    std::uint32_t rate;
    std::uint16_t channels;
    // One frame holds a sample for every channel. The count can exceed rate * seconds: the MP3 has
    // 0.25 * 44100 = 11025 frames of tone but decodes to 11 * 1152 = 12672.
    std::size_t frames;
    float amplitude;  // of the 500 Hz tone in the file
    double seconds;   // of tone
};

// Frame counts are what the decoders give for these files in any build: PCM
// exactly, MP3 in whole 1152-frame blocks with the encoder's delay and
// padding kept, M4A trimmed by its edit list.
class MediaSoundFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(MediaSoundFiles, DecodeToTheToneThatWentIn) {
    const FileCase& c = GetParam();
    const ClipSound sound = decode_ok(c.name);
    ASSERT_TRUE(sound.samples);
    EXPECT_EQ(sound.sample_rate, c.rate);
    EXPECT_EQ(sound.channels, c.channels);
    EXPECT_EQ(sound.frames(), c.frames);
    EXPECT_EQ(sound.samples->size(), c.frames * c.channels);
    float peak = 0;
    for (float s : *sound.samples) peak = std::max(peak, std::fabs(s));
    // The band is wide enough for lossy codecs yet still catches wrong scaling: an amplitude of
    // 0.25 has to peak between 0.2 and 0.375.
    EXPECT_GT(peak, c.amplitude * 0.8f);
    EXPECT_LT(peak, c.amplitude * 1.5f);
    // A tone has two half-periods per cycle, so 0.1 s at 500 Hz gives 100. The count comes out one
    // lower, because tone_crossings does not count entering the first half-period; the tolerance
    // of 3 covers that and small codec effects at the ends.
    const int expected = static_cast<int>(std::lround(2 * 500 * c.seconds));
    for (std::size_t ch = 0; ch < c.channels; ++ch) {
        // The threshold follows the level of the file, 0.0625 for an amplitude of 0.25, so quiet
        // codec noise before or after the tone adds no crossings.
        EXPECT_NEAR(tone_crossings(*sound.samples, c.channels, ch, c.amplitude / 4), expected, 3) << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MediaSoundFiles,
    ::testing::Values(FileCase{"tone-s16-stereo-16k.wav", 16000, 2, 1600, 0.25f, 0.1},
                      FileCase{"tone-u8-8k.wav", 8000, 1, 800, 0.25f, 0.1},
                      FileCase{"tone-s24-24k.wav", 24000, 1, 1200, 0.25f, 0.05},
                      FileCase{"tone-f32-8k.wav", 8000, 1, 800, 0.25f, 0.1},
                      FileCase{"tone-f64-8k.wav", 8000, 1, 400, 0.25f, 0.05},
                      FileCase{"tone-alaw-8k.wav", 8000, 1, 800, 0.25f, 0.1},
                      FileCase{"wav-named.mp3", 8000, 1, 800, 0.25f, 0.1},
                      FileCase{"tone-id3.mp3", 44100, 1, 12672, 0.125f, 0.25},
                      FileCase{"tone-44k-stereo.m4a", 44100, 2, 11025, 0.125f, 0.25},
                      FileCase{"clip-av1-aac.mp4", 48000, 1, 9600, 0.125f, 0.2}),
    CaseName{});

// Full scale is 32768, so -32768 becomes -1 while 32767 stays just below 1. These quotients have a
// power of two below the line and fit a float exactly, which is why the vectors can be compared
// with ==.
TEST(MediaSoundFile, PcmSamplesConvertToFloatExactly) {
    // -32768, -1, 0, 16384, 32767 as 16-bit little-endian mono.
    const Buffer data = cat({le16(0x8000), le16(0xFFFF), le16(0), le16(0x4000), le16(0x7FFF)});
    const auto sound = decode_sound_file(wav_file(1, 1, 8000, 16, data), "levels.wav");
    ASSERT_TRUE(sound.ok()) << sound.error().message;
    const std::vector<float> expected = {-1.0f, -1.0f / 32768, 0.0f, 0.5f, 32767.0f / 32768};
    EXPECT_EQ(*sound->samples, expected);
}

TEST(MediaSoundFile, TheBytesDecideNotTheName) {
    const auto wav = load_fixture("tone-u8-8k.wav");
    for (const char* name : {"tone.wav", "tone.mp3", "tone.m4a", "tone", ".wav", "dir.mp3/tone"}) {
        const auto sound = decode_sound_file(wav, name);
        ASSERT_TRUE(sound.ok()) << name << ": " << sound.error().message;
        EXPECT_EQ(sound->frames(), 800u) << name;
    }
    // The other direction: MP3 data under a .wav name. The rate of 44100 shows that the MP3 stream
    // itself was read.
    const auto mp3 = load_fixture("tone-id3.mp3");
    const auto as_wav = decode_sound_file(mp3, "tone.wav");
    ASSERT_TRUE(as_wav.ok()) << as_wav.error().message;
    EXPECT_EQ(as_wav->sample_rate, 44100u);
}

TEST(MediaSoundFile, Mp4FilesTakeTheMp4PathWhateverTheName) {
    const auto mp3_in_mp4 = load_fixture("mp3-in-mp4.mp4");
    // The .mp3 name matches the codec inside, yet the message has to be the one about the mp4a
    // track, which shows that the container was parsed as an MP4.
    const auto refused = decode_sound_file(mp3_in_mp4, "sound.mp3");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "an mp4a track with object type 0x6b, not AAC");

    const auto m4a = decode_sound_file(load_fixture("tone-44k-stereo.m4a"), "tone.wav");
    ASSERT_TRUE(m4a.ok()) << m4a.error().message;
    EXPECT_EQ(m4a->frames(), 11025u);

    // Every box type that marks an MP4 sends a broken file to the MP4 reader,
    // never to the probe.
    for (const char* type : {"ftyp", "moov", "mdat", "free", "wide"}) {
        // The box claims 4096 bytes but carries only 4 bytes of content, so the claimed size
        // reaches past the end of the file.
        const auto broken = decode_sound_file(box_sized(4096, type, zeros(4)), "x.mp3");
        ASSERT_FALSE(broken.ok()) << type;
        EXPECT_EQ(broken.error().message, "a box runs past the end of its parent") << type;
    }
}

struct FailureCase {
    const char* name;
    Buffer file;
    const char* path;
    // Unsupported goes with bytes that are not recognised as sound and with the ADPCM codec (tag
    // 0x11). Other goes with files that were recognised but are broken or have no usable sound,
    // and also with the unknown WAV tag 0x7777.
    SoundErrorKind kind;
    std::string message;
};

class MediaSoundFileFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(MediaSoundFileFailures, FailWithTheMessageAndKind) {
    const FailureCase& c = GetParam();
    const auto sound = decode_sound_file(c.file, c.path);
    // Fatal, because error() is read next and there is an error to read only when decoding failed.
    ASSERT_FALSE(sound.ok()) << c.name;
    EXPECT_EQ(sound.error().message, c.message) << c.name;
    EXPECT_EQ(sound.error().kind, c.kind) << c.name;
}

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const std::string not_a_sound = "not a sound file the player decodes (MP3, M4A, WAV)";

INSTANTIATE_TEST_SUITE_P(
    Messages, MediaSoundFileFailures,
    ::testing::Values(
        FailureCase{"empty", {}, "x.mp3", SoundErrorKind::Unsupported, not_a_sound},
        FailureCase{"text named mp3", text("this is a note about a sound, not a sound at all\n"), "note.mp3",
                    SoundErrorKind::Unsupported, not_a_sound},
        FailureCase{"zeros named wav", zeros(4096), "quiet.wav", SoundErrorKind::Unsupported, not_a_sound},
        // Eleven bytes are too few to be taken for an MP4 by its first box, so
        // the probe sees them (and takes them for a broken MOV), not the MP4 reader.
        FailureCase{"short ftyp", cat({u32(11), text("ftypiso")}), "x.m4a", SoundErrorKind::Other,
                    "malformed stream: Invalid data found when processing input"},
        FailureCase{"a format the program does not read", cat({text("fLaC"), zeros(64)}), "x.flac",
                    SoundErrorKind::Unsupported, not_a_sound},
        FailureCase{"mp4 with only video", movie_file(TrackBoxes{}), "clip.mp4", SoundErrorKind::Other,
                    "the file has no sound track"},
        FailureCase{"mp4 reader message", cat({ftyp(), box("mdat", {zeros(8)})}), "x.m4a", SoundErrorKind::Other,
                    "no moov box: not an MP4 file"},
        FailureCase{"wav of an unknown codec", wav_file(0x7777, 1, 8000, 16, zeros(64)), "x.wav",
                    SoundErrorKind::Other, "the sound track has no codec"},
        FailureCase{"wav of ADPCM", wav_file(0x11, 1, 8000, 4, zeros(256)), "x.wav", SoundErrorKind::Unsupported,
                    "core (codec): unsupported audio codec"},
        FailureCase{"wav without data", wav_file(1, 1, 8000, 16, {}), "x.wav", SoundErrorKind::Other,
                    "the sound file has no sound"},
        // Its only packet is shorter than one frame, so it fails to decode.
        FailureCase{"wav whose only packet is damaged", wav_file(1, 2, 8000, 16, zeros(3)), "x.wav",
                    SoundErrorKind::Other, "the sound file has no sound"}),
    CaseName{});

}  // namespace
}  // namespace torva::media
