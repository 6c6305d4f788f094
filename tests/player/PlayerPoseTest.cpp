#include "player/uPlayerPose.h"

#include "tests/support/Md3Builder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct TFrameCase {
  const char* What;
  TPlayerAnimation Animation;
  int64_t Ms;
  TAnimFrame Expected;
};

TEST(AnimationFrameAt, FollowsTheGamesFrameByTimeRule) {
  // first 10, 4 frames; at 10 fps a frame lasts 100 ms.
  const TPlayerAnimation once{10, 4, 0, 10, false}, looping{10, 4, 2, 10, false}, whole{10, 4, 4, 10, false};
  const TPlayerAnimation backwards{10, 4, 0, 10, true}, backLoop{10, 4, 2, 10, true};
  // 13 fps steps every trunc(1000 / 13) = 76 ms, not every 76.92 ms: at
  // 988 ms the game is on step 13 where 0.988 s x 13 fps = 12.84 would be on 12.
  const TPlayerAnimation thirteen{0, 20, 0, 13, false};
  const std::vector<TFrameCase> cases = {
      {"the start", once, 0, {10, 11, 0}},
      {"within the first frame", once, 25, {10, 11, 0.25f}},
      {"third frame", once, 250, {12, 13, 0.5f}},
      {"the last frame waits for itself", once, 350, {13, 13, 0.5f}},
      {"past the end stays on the last", once, 7250, {13, 13, 0}},
      {"looping: last frame moves to the loop's start", looping, 350, {13, 12, 0.5f}},
      {"looping: one past the end", looping, 450, {12, 13, 0.5f}},
      {"looping: two past the end", looping, 550, {13, 12, 0.5f}},
      {"looping long after", looping, 100050, {12, 13, 0.5f}},
      {"looping the whole animation", whole, 450, {10, 11, 0.5f}},
      {"backwards from the last frame", backwards, 50, {13, 12, 0.5f}},
      {"backwards ends on the first", backwards, 3000, {10, 10, 0}},
      {"backwards looping", backLoop, 450, {11, 10, 0.5f}},
      {"whole milliseconds: the step the game takes", thirteen, 988, {13, 14, 0}},
      {"whole milliseconds: the fraction over 76 ms", thirteen, 1007, {13, 14, 19.0f / 76}},
      {"whole milliseconds: just before the step", thirteen, 987, {12, 13, 75.0f / 76}},
      // A loop longer than the animation steps back by the difference, as
      // the game's arithmetic does: 4 - 9 = 5 steps before the first frame.
      {"a loop longer than the animation", {10, 4, 9, 10, false}, 450, {5, 6, 0.5f}},
      {"... and round again", {10, 4, 9, 10, false}, 1250, {13, 5, 0.5f}},
      {"... backwards: after the last frame", {10, 4, 6, 10, true}, 450, {15, 14, 0.5f}},
      {"before the start", once, -3000, {10, 11, 0}},
      {"no frames: the one before the first", {5, 0, 0, 10, false}, 2000, {4, 4, 0}},
      {"over 1000 fps never moves", {5, 8, 8, 2000, false}, 2000, {5, 6, 0}},
      {"a year later", looping, 31500000000, {12, 13, 0}},
  };
  for (const TFrameCase& c : cases) {
    const TAnimFrame frame = AnimationFrameAt(c.Animation, c.Ms);
    EXPECT_EQ(frame.Frame, c.Expected.Frame) << c.What;
    EXPECT_EQ(frame.NextFrame, c.Expected.NextFrame) << c.What;
    EXPECT_NEAR(frame.Fraction, c.Expected.Fraction, 1e-4) << c.What;
  }
}

TEST(AnimationFrameAt, StepsInWholeMillisecondsTruncated) {
  EXPECT_EQ(FrameStepMs({0, 1, 0, 13, false}), 76);
  EXPECT_EQ(FrameStepMs({0, 1, 0, 15, false}), 66);
  EXPECT_EQ(FrameStepMs({0, 1, 0, 12.5f, false}), 80);
  EXPECT_EQ(FrameStepMs({0, 1, 0, 3000, false}), 0);
  EXPECT_EQ(WholeMilliseconds(1.005), 1005) << "1.005 s is 1004.9999 ms in binary";
  EXPECT_EQ(WholeMilliseconds(-1), 0);
  EXPECT_EQ(WholeMilliseconds(std::nan("")), 0);
}

TEST(AnimationWarning, SaysWhereTheGameStepsOutsideTheAnimation) {
  EXPECT_EQ(AnimationWarning(TPlayerAnim::LEGS_WALK, {10, 8, 8, 15, false}), std::nullopt);
  EXPECT_EQ(AnimationWarning(TPlayerAnim::LEGS_WALK, {10, 8, 12, 15, false}),
            "LEGS_WALK loops 12 frames but has 8: past its end the game steps before its first frame");
  EXPECT_EQ(AnimationWarning(TPlayerAnim::TORSO_DROP, {10, 8, 12, 15, true}),
            "TORSO_DROP loops 12 frames but has 8: past its end the game steps after its last frame");
  EXPECT_EQ(AnimationWarning(TPlayerAnim::TORSO_STAND, {10, 0, 0, 15, false}),
            "TORSO_STAND has no frames: the game shows the frame before its first frame");
  EXPECT_EQ(AnimationWarning(TPlayerAnim::TORSO_STAND, {10, 8, 0, 1500, false}),
            "TORSO_STAND runs at 1500 fps, a step of 0 ms: the game never moves it");
}

TEST(ClampFrame, KeepsFramesWithinThePart) {
  EXPECT_EQ(ClampFrame(3, 10), 3);
  EXPECT_EQ(ClampFrame(10, 10), 9);
  EXPECT_EQ(ClampFrame(-4, 10), 0);
  EXPECT_EQ(ClampFrame(7, 0), 0);
}

void ExpectVec(const TVec3& v, TVec3 expected, const std::string& what) {
  EXPECT_NEAR(v.x, expected.x, 1e-4) << what;
  EXPECT_NEAR(v.y, expected.y, 1e-4) << what;
  EXPECT_NEAR(v.z, expected.z, 1e-4) << what;
}

// Axes turned by 90 degrees about Z: forward (X) becomes left (Y).
const TMd3Axis kTurnedLeft = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
// Axes pitched by 90 degrees about Y: forward becomes down.
const TMd3Axis kPitchedDown = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};

class PlayerPose : public ::testing::Test {
protected:
  // A part loaded from the file the builder writes.
  const THeader& Load(const TMd3Builder& builder, const std::string& name) {
    models.push_back(std::make_unique<TMD3>(materials, skin));
    EXPECT_TRUE(models.back()->LoadFromFile(builder.WriteTo(dir.Dir() + name)));
    return models.back()->Header;
  }
  // Three frames; tag_torso stands 10 up, turned left in frame 1.
  const THeader& Lower() {
    TMd3Builder lower;
    lower.AddFrames(3).AddTag("tag_torso", {{0, 0, 10}, {0, 0, 20}, {0, 0, 20}},
                              {kMd3IdentityAxis, kTurnedLeft, kTurnedLeft});
    return Load(lower, "lower.md3");
  }
  // Two frames; the head 5 forward of the torso, the weapon 2 to the right and pitched down.
  const THeader& Upper() {
    TMd3Builder upper;
    upper.AddFrames(2).AddTag("tag_head", {{5, 0, 0}, {5, 0, 4}}).AddTag("tag_weapon", {{0, -2, 0}}, {kPitchedDown});
    return Load(upper, "upper.md3");
  }
  const THeader& Single(const std::string& name) {
    TMd3Builder part;
    part.AddFrames(1);
    return Load(part, name);
  }

  TShaderFileObj materials;
  TSkin skin;
  TTempDir dir;
  std::vector<std::unique_ptr<TMD3>> models;
};

TEST_F(PlayerPose, LerpTagInterpolatesAndNormalisesEachAxis) {
  const THeader& lower = Lower();
  const std::optional<TPlacement> half = LerpTag(lower, "tag_torso", 0, 1, 0.5f);
  ASSERT_TRUE(half);
  ExpectVec(half->Origin, {0, 0, 15}, "origin");
  ExpectVec(half->Axis[0], {0.70711f, 0.70711f, 0}, "forward");
  ExpectVec(half->Axis[1], {-0.70711f, 0.70711f, 0}, "left");
  ExpectVec(half->Axis[2], {0, 0, 1}, "up");
  // Frames past the last one read the last.
  ExpectVec(LerpTag(lower, "tag_torso", 40, 41, 0.5f)->Origin, {0, 0, 20}, "clamped");
  EXPECT_FALSE(LerpTag(lower, "tag_head", 0, 0, 0));
}

TEST_F(PlayerPose, ChildrenSitOnTheirParentsTagsAtTheirParentsFrames) {
  const THeader &lower = Lower(), &upper = Upper(), &head = Single("head.md3"), &weapon = Single("w.md3");
  // Legs at frame 1 (torso turned left, 20 up); torso at frame 1 (head 5 forward, 4 up).
  const std::vector<TPartPose> poses = PosePlayer({&lower, &upper, &head, &weapon}, {1, 2, 0}, {1, 1, 0});
  ASSERT_EQ(poses.size(), 4u);
  EXPECT_EQ(poses[0].Part, TPlayerPart::Lower);
  ExpectVec(poses[0].Placement.Origin, {0, 0, 0}, "lower");
  EXPECT_EQ(poses[1].Part, TPlayerPart::Upper);
  ExpectVec(poses[1].Placement.Origin, {0, 0, 20}, "upper origin");
  ExpectVec(poses[1].Placement.Axis[0], {0, 1, 0}, "upper forward");
  EXPECT_EQ(poses[2].Part, TPlayerPart::Head);
  // 5 along the torso's forward (the lower's left) and 4 up.
  ExpectVec(poses[2].Placement.Origin, {0, 5, 24}, "head origin");
  ExpectVec(poses[2].Placement.Axis[1], {-1, 0, 0}, "head left");
  EXPECT_EQ(poses[2].Frame.Frame, 0);
  EXPECT_EQ(poses[3].Part, TPlayerPart::Weapon);
  // 2 to the torso's right is the lower's forward; pitched down from the turned torso.
  ExpectVec(poses[3].Placement.Origin, {2, 0, 20}, "weapon origin");
  ExpectVec(poses[3].Placement.Axis[0], {0, 0, -1}, "weapon forward");
  ExpectVec(poses[3].Placement.Axis[2], {0, 1, 0}, "weapon up");
  for (const TPartPose& pose : poses) EXPECT_FALSE(pose.TagMissing) << PlayerPartName(pose.Part);
}

TEST_F(PlayerPose, FramesAreClampedToEachPart) {
  const THeader &lower = Lower(), &upper = Upper();
  const std::vector<TPartPose> poses = PosePlayer({&lower, &upper}, {7, 8, 0.5f}, {-2, 5, 0.25f});
  ASSERT_EQ(poses.size(), 2u);
  EXPECT_EQ(poses[0].Frame.Frame, 2);
  EXPECT_EQ(poses[0].Frame.NextFrame, 2);
  EXPECT_EQ(poses[1].Frame.Frame, 0);
  EXPECT_EQ(poses[1].Frame.NextFrame, 1);
  EXPECT_EQ(poses[1].Frame.Fraction, 0.25f);
  ExpectVec(poses[1].Placement.Origin, {0, 0, 20}, "upper on the last legs frame");
}

TEST_F(PlayerPose, MissingTagsAndPartsLeaveChildrenAtTheirParentsOrigin) {
  const THeader &lower = Lower(), &head = Single("head.md3"), &plain = Single("upper.md3");
  // An upper part without tags: the head stands at the torso's origin.
  const std::vector<TPartPose> withPlain = PosePlayer({&lower, &plain, &head}, {0, 0, 0}, {0, 0, 0});
  ASSERT_EQ(withPlain.size(), 3u);
  EXPECT_FALSE(withPlain[1].TagMissing);
  EXPECT_TRUE(withPlain[2].TagMissing);
  ExpectVec(withPlain[2].Placement.Origin, {0, 0, 10}, "head at the torso");
  // No upper part: the head stands where the torso would.
  const std::vector<TPartPose> noUpper = PosePlayer({&lower, nullptr, &head}, {0, 0, 0}, {0, 0, 0});
  ASSERT_EQ(noUpper.size(), 2u);
  EXPECT_EQ(noUpper[1].Part, TPlayerPart::Head);
  ExpectVec(noUpper[1].Placement.Origin, {0, 0, 10}, "head on tag_torso");
  // A lower part without tag_torso.
  const THeader& bare = Single("bare.md3");
  const std::vector<TPartPose> onBare = PosePlayer({&bare, &plain}, {0, 0, 0}, {0, 0, 0});
  EXPECT_TRUE(onBare[1].TagMissing);
  ExpectVec(onBare[1].Placement.Origin, {0, 0, 0}, "upper at the origin");
  EXPECT_TRUE(PosePlayer({}, {}, {}).empty());
}

} // namespace
