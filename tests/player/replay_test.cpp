// Loop replay seen from the player: the same pictures and notices as
// decoding every pass, and the kept passes let go of when they stop being
// useful (another size, another release, a long pause).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player_rig.h"

using namespace torva;
using namespace torva::player;
using namespace torva::player::testing;

namespace {

std::string one_loop(std::string_view release = "r1") {
    return delivery("a", {node("a")}, {edge("a_loop", "a", "a", 0.667, video("stacked-709-tv.mp4"))}, "", release);
}

// What a run shows, one entry per turn: the slot's generation and the first
// pixels of the picture, so that two runs compare as text.
struct Watch {
    std::vector<std::string> turns;
    void note(const Rig& rig) {
        const media::Frame* frame = rig.player->current_frame();
        std::string turn = std::to_string(rig.player->frame_serial()) + ":";
        if (frame) turn.append(frame->pixels.begin(), frame->pixels.end());
        turns.push_back(std::move(turn));
    }
};

Watch play_loops(Rig& rig, double seconds) {
    Watch watch;
    EXPECT_TRUE(rig.player->load_delivery(one_loop()));
    for (double t = 0; t < seconds; t += 1.0 / 60.0) {
        rig.step();
        watch.note(rig);
    }
    return watch;
}

}  // namespace

TEST(PlayerReplay, ShowsTheSamePicturesAndNoticesAsDecodingEveryPass) {
    Rig replaying;
    Rig::Options without;
    without.replay = false;
    Rig decoding(without);
    // Five passes of the loop: one decoded and recorded, four replayed.
    const Watch replayed = play_loops(replaying, 2.8);
    const Watch decoded = play_loops(decoding, 2.8);
    EXPECT_EQ(replaying.log, decoding.log);
    EXPECT_EQ(replaying.count("Clip a_loop x1"), 5u);
    ASSERT_EQ(replayed.turns.size(), decoded.turns.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < decoded.turns.size(); ++i) differing += replayed.turns[i] != decoded.turns[i];
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(replaying.replay->count(), 1u);
    EXPECT_EQ(replaying.player->slot(0).frames_dropped() + replaying.player->slot(1).frames_dropped(),
              decoding.player->slot(0).frames_dropped() + decoding.player->slot(1).frames_dropped());
}

TEST(PlayerReplay, ANewDrawingSizeLetsGoOfPassesAtTheOldOne) {
    Rig rig;
    play_loops(rig, 1.0);
    ASSERT_EQ(rig.replay->count(), 1u);
    rig.player->set_drawing_size(32, 32);  // the same size keeps them
    EXPECT_EQ(rig.replay->count(), 1u);
    rig.player->set_drawing_size(48, 48);
    EXPECT_EQ(rig.replay->count(), 0u);
}

TEST(PlayerReplay, ANewReleaseLetsGoOfTheOldOnesPasses) {
    Rig rig;
    play_loops(rig, 1.0);
    ASSERT_EQ(rig.replay->count(), 1u);
    rig.player->switch_delivery(one_loop("r2"));
    ASSERT_TRUE(rig.run_until([&] { return rig.player->delivery_text() == one_loop("r2"); }, 2.0));
    EXPECT_EQ(rig.replay->count(), 0u);
}

TEST(PlayerReplay, OnlyALongPauseLetsGoOfThePasses) {
    Rig rig;
    play_loops(rig, 1.0);
    ASSERT_EQ(rig.replay->count(), 1u);
    rig.player->set_paused(true);
    rig.clock += kReplayDropAfterPauseSeconds / 2;
    rig.step();
    rig.player->set_paused(false);
    EXPECT_EQ(rig.replay->count(), 1u);

    rig.player->set_paused(true);
    rig.clock += kReplayDropAfterPauseSeconds;
    rig.step();  // dropped while still paused
    EXPECT_EQ(rig.replay->count(), 0u);
    rig.player->set_paused(false);
    // Playing on records the loop again and replays it.
    rig.run_for(1.5);
    EXPECT_EQ(rig.replay->count(), 1u);
}
