// The player contract on real clips: what shows, what the engine hears, and
// what the application is told.
#include "player/player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "player_rig.h"

using namespace torva;
using namespace torva::player;
using namespace torva::player::testing;

namespace {

// Node a loops a 667 ms clip; "go" leads to b through a 334 ms transition
// that moves the window; b loops a 334 ms clip.
std::string two_nodes(std::string_view hop_file = video("stacked-601-tv.mp4")) {
    // Only the transition's file can be replaced. A caller can break or stall the hop this way
    // while both loops keep clips that play.
    return delivery("a", {node("a"), node("b")},
                    {edge("a_loop", "a", "a", 0.667, video("stacked-709-tv.mp4")),
                     edge("hop", "a", "b", 0.334, hop_file,
                          R"("conditions":[{"input":"go"}],"movement":{"dx":10})"),
                     edge("b_loop", "b", "b", 0.334, video("stacked-709-pc.mp4"))},
                    R"("inputs":[{"name":"go","type":"boolean","default":false}])");
}

}  // namespace

TEST(Player, ReplaysTheShowingLoopInPlaceWithoutANewThread) {
    Rig rig;
    ASSERT_TRUE(rig.player->load_delivery(delivery("a", {node("a")}, {edge("a_loop", "a", "a", 0.667, video("stacked-709-tv.mp4"))})));
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
    const std::size_t showing = rig.player->slot(0).state() == SlotState::Ready && rig.player->slot_current() ? 0 : 1;
    // A preload may start a decoding thread of its own. The count is taken after that, so a later
    // rise could only come from the loop being loaded again.
    rig.run_for(0.2);  // the preloader has had its turn
    const int threads = rig.decoder_starts.load();
    // The third notice marks the start of the third pass, so two ends of the clip lie behind it.
    // That takes 2 x 0.667 = 1.334 s, within the 2 s allowed.
    ASSERT_TRUE(rig.run_until([&] { return rig.count("Clip a_loop x1") == 3; }, 2.0));
    EXPECT_EQ(rig.decoder_starts.load(), threads);
    // Rewound when the engine started, and at each of the two ends.
    EXPECT_EQ(rig.player->slot(showing).channel()->state().generation, 3u);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"Pose a", "Clip a_loop x1", "Clip a_loop x1", "Clip a_loop x1"}));
}

TEST(Player, ATransitionLoadsIntoTheOtherSlotAndMovesTheWindow) {
    Rig rig;
    ASSERT_TRUE(rig.player->load_delivery(two_nodes()));
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
    // No further "Clip a_loop x1" may appear in the log after this. The 3 s cover what is left of
    // the 0.667 s loop and the 0.334 s hop.
    rig.player->send(engine::SetInput{"go", true, false});
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip b_loop x1"); }, 3.0));
    // The whole log is compared, so an extra or misplaced notice fails too. The movement is told
    // right after its clip with the edge's own 0.334 s, and the new pose comes before the loop of
    // b.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"Pose a", "Clip a_loop x1", "Clip hop x1",
                                                 "Movement hop {\"dx\":10} 0.334", "Pose b", "Clip b_loop x1"}));
}

TEST(Player, VariantsAreChosenForTheDrawingSize) {
    const std::string small = video("stacked-709-tv.mp4"), large = video("stacked-601-tv.mp4");
    // The edge's own file is left empty, so the picture can only come from one of the two
    // variants.
    const std::string text = delivery(
        "a", {node("a")},
        {edge("a_loop", "a", "a", 0.667, "",
              R"("videos":{"variants":{"512":{"av1":")" + large + R"("},"256":{"av1":")" + small + R"("}}})")});
    struct Case {
        std::uint32_t width, height;
        std::string file;
    };
    // 300x280 is over 256 and takes the 512 file. 600x600 is over both and still gets the 512
    // file, the largest there is. 200x100 fits within 256 and takes the small one.
    for (const Case& c : {Case{300, 280, large}, Case{600, 600, large}, Case{200, 100, small}}) {
        Rig::Options options;
        options.width = c.width;
        options.height = c.height;
        Rig rig(options);
        ASSERT_TRUE(rig.player->load_delivery(text));
        ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
        ASSERT_TRUE(rig.player->current_frame());
        // The frame has the drawing size whichever variant was decoded: 300x280 here does not
        // become 512 wide.
        EXPECT_EQ(rig.player->current_frame()->width, c.width);
        EXPECT_EQ(rig.player->current_frame()->height, c.height);
        // A slot that only holds a preload has not started, so the started slot is the one whose
        // path tells which variant was chosen.
        const std::size_t showing = rig.player->slot(0).started() ? 0 : 1;
        EXPECT_EQ(rig.player->slot(showing).path()->string(), c.file) << c.width << "x" << c.height;
    }
}

TEST(Player, AHoldDropsTheClipAndShowsItsStillOrKeepsTheLastPicture) {
    // "rest" has no loop: the engine holds it, with or without its still.
    for (const bool with_still : {false, true}) {
        Rig::Options options;
        // Not the rig's default of 32x32, so the size checks below show that the still and the
        // kept frame both follow the drawing size asked for.
        options.width = 30;
        options.height = 28;
        Rig rig(options);
        const std::string still = with_still ? still_fixture("palette-1bit-trns.png") : "";
        ASSERT_TRUE(rig.player->load_delivery(
            delivery("a", {node("a"), node("rest", still)},
                     {edge("a_loop", "a", "a", 0.667, video("stacked-709-tv.mp4")),
                      edge("lie_down", "a", "rest", 0.334, video("stacked-601-tv.mp4"), R"("conditions":[{"input":"go"}])")},
                     R"("inputs":[{"name":"go","type":"boolean","default":false}])")));
        ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
        rig.player->send(engine::SetInput{"go", true, true});
        // This notice comes in both rounds, even when the node has no still. It cannot tell the
        // two apart; the comparison of pixels below does.
        ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip still:rest x1"); }, 3.0)) << with_still;
        EXPECT_FALSE(rig.player->slot_current());
        EXPECT_TRUE(rig.player->holding_still());
        ASSERT_TRUE(rig.player->current_frame());
        EXPECT_EQ(rig.player->current_frame()->width, 30u);
        EXPECT_EQ(rig.player->current_frame()->height, 28u);
        // The transition's slot still holds the last frame it showed.
        const std::size_t transition_slot = rig.player->slot(0).path()->filename() == "stacked-601-tv.mp4" ? 0 : 1;
        const bool kept_last = rig.player->current_frame()->pixels == rig.player->slot(transition_slot).frame()->pixels;
        // Without a still the picture must equal the transition's last frame, byte for byte. With
        // one it must differ, which shows that the still has replaced it.
        EXPECT_EQ(kept_last, !with_still) << with_still;
    }
}

TEST(Player, AClipTimeoutAbandonsTheOtherLoadAndLeavesTheShowingClip) {
    Rig::Options options;
    options.hanging = "stacked-mono.mp4";
    Rig rig(options);
    // Only hop uses the hanging file, so the opening loop loads and plays as usual and the timeout
    // can come from nothing else.
    ASSERT_TRUE(rig.player->load_delivery(two_nodes(video("stacked-mono.mp4"))));
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
    rig.player->send(engine::SetInput{"go", true, true});
    // Filled in during the very step that first shows the error, since a later step could change
    // the picture. If the wait fails, the ASSERT returns before the empty value is read.
    std::optional<bool> showing_at_timeout;
    ASSERT_TRUE(rig.run_until(
        [&] {
            if (!rig.saw("Error clip_timeout hop")) return false;
            showing_at_timeout = rig.player->slot_current() && rig.player->current_frame() != nullptr;
            return true;
        },
        12.0));
    EXPECT_TRUE(*showing_at_timeout);
    EXPECT_FALSE(rig.saw("Clip hop x1"));
    // The hanging clip's file is given up for good: asked again, it fails at once.
    rig.loader->submit(content::LoadJob{999, video("stacked-mono.mp4"), content::LoadKind::Resolve});
    // Polled right after the submit with no step between, so an answer here means that the loader
    // did not wait for the file again.
    auto again = rig.loader->poll();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->message());
}

TEST(Player, CommandsBeforeTheFirstPictureReachTheEngineAtOnceAndAgainAfterStart) {
    Rig rig;
    ASSERT_TRUE(rig.player->load_delivery(two_nodes()));
    // The engine takes the action at once and, having no node yet, keeps it
    // until Start finishes it; the action sent again after Start finishes
    // once more.
    rig.player->send(engine::Act{"action::wave", false});
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
    // The first ReactionDone stands before the clip's notice because it belongs to the start of
    // the engine. The second follows the clip's notice, from the action being sent again.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"Pose a", "ReactionDone action::wave unused", "Clip a_loop x1",
                                                 "ReactionDone action::wave unused"}));
}

TEST(Player, CommandsWhilePausedWaitForTheResume) {
    Rig rig;
    ASSERT_TRUE(rig.player->load_delivery(two_nodes()));
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
    rig.player->set_paused(true);
    // Read after the pause has begun. The rig's clock then runs on for a second, and the player's
    // time must not move with it.
    const std::uint64_t paused_at = rig.player->now_ms();
    rig.player->send(engine::Act{"action::wave", false});
    rig.run_for(1.0);
    EXPECT_FALSE(rig.saw("ReactionDone action::wave unused"));
    EXPECT_EQ(rig.player->now_ms(), paused_at);
    // With its time standing still the player has nothing to wake for, so the application gets no
    // next wake time.
    EXPECT_FALSE(rig.player->next_wake());
    rig.player->set_paused(false);
    // No step runs after the resume, so the waiting command must have reached the engine within
    // set_paused itself.
    rig.collect();
    EXPECT_TRUE(rig.saw("ReactionDone action::wave unused"));
}

TEST(Player, StopSoundsForLoopsKeepsOneShotSounds) {
    const std::string tone = sound_fixture("tone-s16-stereo-16k.wav");
    Rig rig;
    ASSERT_TRUE(rig.player->load_delivery(delivery(
        "a", {node("a"), node("b")},
        {edge("a_loop", "a", "a", 0.667, video("stacked-709-tv.mp4"), R"("sound":{"url":")" + tone + R"("})"),
         edge("a_hum", "a", "a", 0.667, video("stacked-709-tv.mp4"),
              R"("conditions":[{"input":"hum"}],"sound":{"url":")" + tone + R"(","loop":true})"),
         edge("b_loop", "b", "b", 0.334, video("stacked-709-pc.mp4"))},
        R"("inputs":[{"name":"hum","type":"boolean","default":false}])")));
    // The second number counts one-shot sounds, here the one of a_loop; the first counts looping
    // ones, which hum raises to 1 below.
    ASSERT_TRUE(rig.run_until([&] { return rig.player->sound_voices().second == 1; }, 2.0));
    rig.player->send(engine::SetInput{"hum", true, true});
    ASSERT_TRUE(rig.run_until([&] { return rig.player->sound_voices().first == 1; }, 2.0));
    EXPECT_EQ(rig.audio->mixer()->voice_count(), 2u);
    rig.player->send(engine::Pose{"b"});
    // Checked without a step: the change of pose silences the looping hum within send, and the
    // one-shot sound of the node just left plays on. The counts go from 1 and 1 to 0 and 1.
    EXPECT_EQ(rig.player->sound_voices(), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(rig.audio->mixer()->voice_count(), 1u);
}

TEST(Player, ANewDeliveryIsAppliedAtAClipBoundary) {
    Rig rig;
    ASSERT_TRUE(rig.player->load_delivery(two_nodes()));
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
    rig.player->send(engine::SetInput{"go", false, false});
    // Puts the switch at about 0.3 s into the 0.667 s clip, well away from either end.
    rig.run_for(0.3);
    const std::string next = delivery("a", {node("a")}, {edge("a_loop", "a", "a", 0.667, video("stacked-709-tv.mp4"))},
                                      "", "r2");
    rig.player->switch_delivery(next);
    EXPECT_NE(rig.player->delivery_text(), next);  // not in the middle of a clip
    // The first delivery has already logged the same clip notice. Without clearing, the wait below
    // would be over after one step.
    rig.log.clear();
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
    EXPECT_EQ(rig.player->delivery_text(), next);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"Pose a", "Clip a_loop x1"}));
    // The old clock had passed 300 ms before the switch was even asked for, so a value under 100
    // can only come from a new start.
    EXPECT_LT(rig.player->now_ms(), 100u);  // the clock began again
}

TEST(Player, DeliveriesThatCannotBeLoadedBecomeErrors) {
    Rig rig;
    EXPECT_FALSE(rig.player->load_delivery("{"));
    EXPECT_FALSE(rig.player->has_delivery());
    ASSERT_TRUE(rig.player->load_delivery(two_nodes()));
    // This is well-formed JSON, unlike the lone brace above, so it is turned down for what it says
    // and gets a different error.
    rig.player->switch_delivery(R"({"deliverySchemaVersion":2,"runtimeGraph":{}})");
    rig.collect();
    ASSERT_EQ(rig.log.size(), 2u);
    // rfind with position 0 tests for a prefix. The reason that follows the error's name is left
    // free to change.
    EXPECT_EQ(rig.log[0].rfind("Error unreadable ", 0), 0u) << rig.log[0];
    EXPECT_EQ(rig.log[1].rfind("Error unsupported_delivery ", 0), 0u) << rig.log[1];
    // A failed switch leaves the delivery that was loaded before it in place.
    EXPECT_EQ(rig.player->delivery_text(), two_nodes());
}

TEST(Player, OnlyTheLaterOfTwoQuickRequestsIsShown) {
    // "go" asks for one transition and "jump", before it is ready, for
    // another: the first one's readiness no longer counts.
    Rig rig;
    ASSERT_TRUE(rig.player->load_delivery(delivery(
        "a", {node("a"), node("b"), node("c")},
        {edge("a_loop", "a", "a", 0.667, video("stacked-709-tv.mp4")),
         edge("hop", "a", "b", 0.334, video("stacked-601-tv.mp4"), R"("conditions":[{"input":"go"}])"),
         edge("leap", "a", "c", 0.334, video("stacked-709-pc.mp4"), R"("conditions":[{"input":"jump"}],"priority":1)"),
         edge("b_loop", "b", "b", 0.334, video("stacked-mono.mp4")),
         edge("c_loop", "c", "c", 0.334, video("stacked-mono.mp4"))},
        R"("inputs":[{"name":"go","type":"boolean","default":false},{"name":"jump","type":"boolean","default":false}])")));
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
    rig.player->send(engine::SetInput{"go", true, true});
    // Sent with no step after the first request, so hop has had no turn in which to be shown. Both
    // inputs are now true, and leap is the edge that carries a priority.
    rig.player->send(engine::SetInput{"jump", true, true});
    // Node c is reached only through leap, so its loop proves that the second request ran to its
    // end.
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip c_loop x1"); }, 3.0));
    EXPECT_FALSE(rig.saw("Clip hop x1"));
    EXPECT_TRUE(rig.saw("Clip leap x1"));
}

class PlayerBadMedia : public ::testing::TestWithParam<const char*> {};

// A reaction whose clip cannot be played, with a sound that is text: the
// engine hears ClipFailed, the character keeps its last picture and goes
// back to its loop.
TEST_P(PlayerBadMedia, TheEngineHearsClipFailedAndThePictureStays) {
    const std::string kind = GetParam();
    // Each kind has a folder of its own, so cases that run at the same time do not remove each
    // other's files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("torva-bad-media-" + kind);
    std::filesystem::create_directories(folder);
    std::string clip;
    if (kind == "missing") {
        clip = (folder / "absent.mp4").string();
    } else if (kind == "truncated") {
        clip = (folder / "truncated.mp4").string();
        // Works on a copy because the next line cuts it to two thirds. An ASSERT that fails
        // returns before the folder is removed, so a copy from an earlier run may still be there
        // to overwrite.
        std::filesystem::copy_file(video("stacked-709-tv.mp4"), clip, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(clip, std::filesystem::file_size(clip) * 2 / 3);
    } else if (kind == "not_av1") {
        clip = video("vp9-then-av1.mp4");
    } else {
        clip = video("stacked-10bit.mp4");
    }
    // The stream written below is a temporary that closes at the end of its statement, so the text
    // is complete on disk before the player asks for it.
    const std::string text_sound = (folder / "sound.mp3").string();
    { std::ofstream(text_sound) << "this is not a sound, whatever its name says\n"; }

    Rig rig;
    ASSERT_TRUE(rig.player->load_delivery(delivery(
        "a", {node("a")},
        {edge("a_loop", "a", "a", 0.667, video("stacked-709-tv.mp4")),
         edge("react", "a", "a", 0.334, clip,
              R"("conditions":[{"input":"poke"}],"sound":{"url":")" + text_sound + R"("})")},
        R"("inputs":[{"name":"poke","type":"boolean","default":false}])")));
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
    rig.player->send(engine::SetInput{"poke", true, true});
    // Once false it stays false, so a picture missing for a single step is noticed even if it
    // comes back.
    bool picture_kept = true;
    // Wraps a condition so that the picture is checked after each step of the wait. The condition
    // is captured by copy because the parameter is gone once watch returns; the rig and the flag
    // outlive the wait and are captured by reference.
    const auto watch = [&](const std::function<bool()>& done) {
        return [&, done] {
            picture_kept = picture_kept && rig.player->current_frame() != nullptr;
            return done();
        };
    };
    ASSERT_TRUE(rig.run_until(watch([&] { return rig.saw("Error clip_failed react"); }), 2.0))
        << kind << ": " << ::testing::PrintToString(rig.log);
    // With the input still true, the condition of react would hold again when the loop comes
    // round.
    rig.player->send(engine::SetInput{"poke", false, false});
    // The loop was announced once before the failure, so the second notice is the return to it.
    ASSERT_TRUE(rig.run_until(watch([&] { return rig.count("Clip a_loop x1") == 2; }), 3.0))
        << kind << ": " << ::testing::PrintToString(rig.log);
    EXPECT_TRUE(picture_kept);
    EXPECT_FALSE(rig.saw("Clip react x1"));
    std::filesystem::remove_all(folder);
}

// The last else of the test gives the 10-bit clip to any name it does not know, so a new case
// needs a branch of its own there.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerBadMedia, ::testing::Values("missing", "truncated", "not_av1", "ten_bit"));

TEST(Player, TheSoundSettingMutesClipsWithAudioAndTheOutputLivesAsLongAsThePlayer) {
    Rig rig;
    ASSERT_TRUE(rig.player->load_delivery(delivery(
        "a", {node("a")}, {edge("a_loop", "a", "a", 1.0, video("stacked-aac.mp4"), R"("hasAudio":true)")})));
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
    // A plain reference, not a share of the output, so that this test does not itself keep the
    // output alive once the rig lets go of it.
    const media::Mixer& mixer = *rig.audio->mixer();
    EXPECT_EQ(mixer.voice_count(), 1u);
    rig.player->set_sound(false);
    // Checked without a step: the setting silences the voice of the clip at once, and turning it
    // back on gives the running clip its voice again.
    EXPECT_EQ(mixer.voice_count(), 0u);
    rig.player->set_sound(true);
    EXPECT_EQ(mixer.voice_count(), 1u);
    // The application lets go of the output first: the player's share keeps
    // it alive for the slots that play through it.
    rig.audio.reset();
    const std::uint64_t serial = rig.player->frame_serial();
    // Longer than the 1 s clip, so the loop passes its end and is announced a second time with the
    // rig's share of the output gone.
    rig.run_for(1.2);
    EXPECT_GT(rig.player->frame_serial(), serial);
    EXPECT_EQ(rig.count("Clip a_loop x1"), 2u);
}

TEST(Player, AURLRefreshOfTheSameReleaseTakesTheNewFiles) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "torva-refresh-urls";
    std::filesystem::create_directories(folder);
    const std::string copy = (folder / "signed-again.mp4").string();
    std::filesystem::copy_file(video("stacked-709-tv.mp4"), copy, std::filesystem::copy_options::overwrite_existing);
    // Two deliveries made here differ in nothing but the file's address and the release, the two
    // things a refresh looks at in this test.
    const auto with_file = [](const std::string& file, std::string_view release) {
        return delivery("a", {node("a")}, {edge("a_loop", "a", "a", 0.667, "file://" + file)}, "", release);
    };
    Rig rig;
    ASSERT_TRUE(rig.player->load_delivery(with_file(video("stacked-709-tv.mp4"), "r1")));
    ASSERT_TRUE(rig.run_until([&] { return rig.saw("Clip a_loop x1"); }, 2.0));
    rig.player->refresh_urls("{\"runtimeGraph\":");
    rig.player->refresh_urls(with_file(copy, "r2"));
    rig.collect();
    // The opening pose and clip, then one error for each refused refresh: text that breaks off,
    // and another release.
    ASSERT_EQ(rig.log.size(), 4u);
    EXPECT_EQ(rig.log[2].rfind("Error refresh_failed ", 0), 0u) << rig.log[2];
    EXPECT_EQ(rig.log[3], "Error refresh_mismatch the delivery is another release");

    rig.player->refresh_urls(with_file(copy, "r1"));
    EXPECT_EQ(rig.player->delivery_text(), with_file(copy, "r1"));
    const std::size_t showing = rig.player->request(0) ? 0 : 1;
    ASSERT_TRUE(rig.player->request(showing));
    // The request of the slot in use already names the new address, although the clip it is
    // showing was loaded from the old one.
    EXPECT_EQ(rig.player->request(showing)->file, "file://" + copy);
    // What is loaded is not loaded again; the loop goes on.
    ASSERT_TRUE(rig.run_until([&] { return rig.count("Clip a_loop x1") == 2; }, 2.0));
    std::filesystem::remove_all(folder);
}

TEST(Player, WithoutAutoPlayTheOpeningPictureWaitsForAllowStart) {
    Rig rig;
    ASSERT_TRUE(rig.player->load_delivery(
        delivery("a", {node("a")}, {edge("a_loop", "a", "a", 0.667, video("stacked-709-tv.mp4"))}, R"("autoPlay":false)")));
    // Loading begins with the delivery itself; only the start of the engine waits for permission.
    EXPECT_TRUE(rig.player->first_content_requested());
    // Longer than the 0.667 s clip, so a loop that was running after all would have left notices.
    rig.run_for(1.0);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_FALSE(rig.player->engine_started());
    ASSERT_TRUE(rig.player->current_frame());  // the first picture is up
    const std::uint64_t serial = rig.player->frame_serial();
    rig.run_for(0.3);
    EXPECT_EQ(rig.player->frame_serial(), serial);  // and holds still
    rig.player->allow_start();
    // Collected without a step, so the pose and the clip come from allow_start itself, the first
    // picture being ready already.
    rig.collect();
    EXPECT_EQ(rig.log, (std::vector<std::string>{"Pose a", "Clip a_loop x1"}));
    EXPECT_TRUE(rig.player->engine_started());
}
