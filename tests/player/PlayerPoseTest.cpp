#include "player/uPlayerPose.h"

#include "tests/support/Md3Builder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TFrameCase {
  const char* What;
  TPlayerAnimation Animation;
  double Seconds;
  TAnimFrame Expected;
};

TEST(AnimationFrameAt, FollowsTheGamesFrameByTimeRule) {
  // first 10, 4 frames; at 10 fps a frame lasts 0.1 s.
  const TPlayerAnimation once{10, 4, 0, 10, false}, looping{10, 4, 2, 10, false}, whole{10, 4, 4, 10, false};
  const TPlayerAnimation backwards{10, 4, 0, 10, true}, backLoop{10, 4, 2, 10, true};
  const std::vector<TFrameCase> cases = {
      {"the start", once, 0, {10, 11, 0}},
      {"within the first frame", once, 0.025, {10, 11, 0.25f}},
      {"third frame", once, 0.25, {12, 13, 0.5f}},
      {"the last frame waits for itself", once, 0.35, {13, 13, 0.5f}},
      {"past the end stays on the last", once, 7.25, {13, 13, 0}},
      {"looping: last frame moves to the loop's start", looping, 0.35, {13, 12, 0.5f}},
      {"looping: one past the end", looping, 0.45, {12, 13, 0.5f}},
      {"looping: two past the end", looping, 0.55, {13, 12, 0.5f}},
      {"looping long after", looping, 100.05, {12, 13, 0.5f}},
      {"looping the whole animation", whole, 0.45, {10, 11, 0.5f}},
      {"backwards from the last frame", backwards, 0.05, {13, 12, 0.5f}},
      {"backwards ends on the first", backwards, 3, {10, 10, 0}},
      {"backwards looping", backLoop, 0.45, {11, 10, 0.5f}},
      {"a loop longer than the animation loops all of it", {10, 4, 9, 10, false}, 0.45, {10, 11, 0.5f}},
      {"before the start", once, -3, {10, 11, 0}},
      {"no frames", {5, 0, 0, 10, false}, 2, {5, 5, 0}},
      {"a year later", looping, 3.15e7, {12, 13, 0}},
  };
  for (const TFrameCase& c : cases) {
    const TAnimFrame frame = AnimationFrameAt(c.Animation, c.Seconds);
    EXPECT_EQ(frame.Frame, c.Expected.Frame) << c.What;
    EXPECT_EQ(frame.NextFrame, c.Expected.NextFrame) << c.What;
    EXPECT_NEAR(frame.Fraction, c.Expected.Fraction, 1e-4) << c.What;
  }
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
