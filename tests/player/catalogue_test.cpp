/*
 * Feeds small JSON deliveries to the clip catalogue and checks what it makes of them. One test
 * covers which video file is picked for a display size, the other the flags, stills, movement and
 * sound of nodes and edges. Wrongly typed or absent fields must fall back to defaults instead of
 * failing the read.
 */
#include "player/clip_catalogue.h"

#include <gtest/gtest.h>

using torva::player::ClipCatalogue;

namespace {

ClipCatalogue read(std::string_view text) {
    // The parsed document ends with this function, so the catalogue returned must not point into
    // it.
    auto document = torva::json::parse(text);
    EXPECT_TRUE(document);
    return ClipCatalogue::read(*document);
}

}  // namespace

TEST(ClipCatalogue, ChoosesTheFirstSizeAtLeastTheLargerSideElseTheLargest) {
    // Edge v has only two usable sizes: "big" is not a number and 128 has no av1 file.
    const ClipCatalogue catalogue = read(R"({"runtimeGraph":{"edges":[
        {"id":"v","videos":{"av1":"one.mp4","variants":{"512":{"av1":"512.mp4"},"256":{"av1":"256.mp4"},
                                                       "big":{"av1":"named.mp4"},"128":{"webm":"128.webm"}}}},
        {"id":"single","videos":{"av1":"one.mp4"}},
        {"id":"none","videos":{"webm":"x.webm"}}]}})");
    struct Case {
        const char* edge;
        std::uint32_t width, height;
        std::optional<std::string> file;
    };
    // 300 x 280 needs 300, so 512 is the first that fits; 600 exceeds both and gets the largest;
    // 100 x 256 matches 256 exactly.
    const Case cases[] = {
        {"v", 300, 280, "512.mp4"},  {"v", 600, 600, "512.mp4"}, {"v", 100, 256, "256.mp4"},
        {"v", 1, 1, "256.mp4"},      {"single", 900, 900, "one.mp4"}, {"none", 10, 10, std::nullopt},
        {"unknown", 10, 10, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalogue.choose_file(c.edge, c.width, c.height), c.file) << c.edge << " " << c.width;
}

TEST(ClipCatalogue, ReadsTheFieldsTheEngineLeavesAside) {
    // Edge e holds well-formed values, f wrong types, and g a volume below the range.
    const ClipCatalogue catalogue = read(R"({"runtimeGraph":{"autoPlay":false,
        "nodes":[{"id":"a","transparentThumbnailUrl":"a.png"},{"id":"b"}],
        "edges":[{"id":"e","isLoop":true,"duration":1.5,"hasAudio":true,"movement":{"dx":1},
                  "sound":{"url":"s.mp3","loop":true,"volume":3}},
                 {"id":"f","isLoop":"yes","hasAudio":1,"movement":null,"sound":{"loop":true,"volume":"x"}},
                 {"id":"g","sound":{"url":"g.mp3","volume":-1}}]}})");
    EXPECT_FALSE(catalogue.auto_play());
    ASSERT_TRUE(catalogue.still("a"));
    EXPECT_EQ(*catalogue.still("a"), "a.png");
    EXPECT_FALSE(catalogue.still("b"));
    const auto* e = catalogue.edge("e");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->is_loop);
    EXPECT_EQ(e->duration, 1.5);
    EXPECT_TRUE(e->has_audio);
    ASSERT_TRUE(e->movement);
    ASSERT_TRUE(e->sound);
    EXPECT_EQ(e->sound->source, "s.mp3");
    EXPECT_TRUE(e->sound->loop);
    // The volume is held to 0 to 1: 3 becomes 1 here, and -1 becomes 0 for g.
    EXPECT_EQ(e->sound->volume, 1.0f);
    const auto* f = catalogue.edge("f");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->is_loop);
    EXPECT_FALSE(f->has_audio);
    EXPECT_FALSE(f->movement);
    EXPECT_FALSE(f->sound);  // no url: no sound
    EXPECT_EQ(catalogue.edge("g")->sound->volume, 0.0f);
    // Anything but a literal false plays by itself.
    EXPECT_TRUE(read(R"({"runtimeGraph":{"autoPlay":0}})").auto_play());
    // A root that is not even an object still gives a catalogue with the default.
    EXPECT_TRUE(read(R"([1])").auto_play());
}
