// pelorim-cli player as modders run it: a player folder on disk or in the
// game archive, its animations read, the parts posed on their tags, and the
// whole figure drawn.

#include "model/uMD3.h"
#include "tests/support/CliRun.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QString kSampleGame = QStringLiteral(PELORIM_SAMPLE_DIR "/game");

struct TRun {
  int ExitCode = -1;
  QJsonObject Json;
  std::string Out, Errors;
};

TRun RunPlayer(const QStringList& args) {
  const TTempDir dir;
  std::vector<std::string> words{"player"};
  for (const QString& arg : args) words.push_back(arg.toStdString());
  const TCliRun run = RunProgram(PELORIM_CLI, dir, words);
  return {run.ExitCode, QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object(), run.Out, run.Err};
}

// Axes turned by 90 degrees about Z, and pitched down by 90 degrees about Y.
const TMd3Axis kTurnedLeft = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
const TMd3Axis kPitchedDown = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};

// 25 animations, each "first 2 2 10"; LEGS_WALKCR lies 100 frames after
// TORSO_GESTURE, so the legs animations are lowered by 100.
std::string AnimationCfg(const std::string& torsoStand = "1 -2 0 10", const std::string& legsIdle = "101 2 0 10") {
  std::string text = "// fixture\nsex m\nheadoffset 0 0 0\nfootsteps boot\n";
  for (int i = 0; i < 25; ++i) {
    int first = i == 13 ? 100 : 0; // LEGS_WALKCR
    std::string line = std::to_string(first) + " 2 2 10";
    if (i == 11) line = torsoStand; // TORSO_STAND
    if (i == 22) line = legsIdle;   // LEGS_IDLE
    text += line + "\n";
  }
  return text;
}

// A player folder: two frames of lower and upper with known tags, a head,
// default skins for lower and upper.
void WritePlayer(const TTempDir& dir, const std::string& folder, bool upper = true, bool head = true,
                 const std::string& cfg = AnimationCfg()) {
  TMd3Builder lower;
  lower.AddFrames(2).AddTag("tag_torso", {{0, 0, 10}, {0, 0, 12}}, {kMd3IdentityAxis, kTurnedLeft});
  dir.WriteFile(folder + "lower.md3", lower.Build());
  dir.WriteFile(folder + "lower_default.skin", "tag_torso,\n");
  if (upper) {
    TMd3Builder torso;
    torso.AddFrames(2).AddTag("tag_head", {{5, 0, 0}, {5, 0, 4}}).AddTag("tag_weapon", {{0, -2, 0}}, {kPitchedDown});
    dir.WriteFile(folder + "upper.md3", torso.Build());
    dir.WriteFile(folder + "upper_default.skin", "tag_head,\n");
  }
  if (head) {
    TMd3Builder helmet;
    helmet.AddFrames(1);
    dir.WriteFile(folder + "head.md3", helmet.Build());
  }
  dir.WriteFile(folder + "animation.cfg", cfg);
}

void ExpectVec(const QJsonValue& value, std::array<double, 3> expected, const std::string& what) {
  const QJsonArray v = value.toArray();
  ASSERT_EQ(v.size(), 3) << what;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i].toDouble(), expected[static_cast<std::size_t>(i)], 1e-4) << what;
}

TEST(CliPlayer, ReportsTheAnimationsAndThePoseOfAFolderOnDisk) {
  TTempDir dir;
  WritePlayer(dir, "players/fixture/");
  TMd3Builder gun;
  gun.AddFrames(1);
  TPk3Builder().Add("models/weapons2/gun/gun.md3", gun.Build()).Write(dir.Dir() + "game/etmain/pak0.pk3");
  const QString folder = QString::fromStdString(dir.Dir() + "players/fixture");
  const TRun run = RunPlayer({"--json", "--game", QString::fromStdString(dir.Dir() + "game"), "--weapon", "gun", folder});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;

  const QJsonArray animations = run.Json["animations"].toArray();
  ASSERT_EQ(animations.size(), 25);
  EXPECT_EQ(animations[11].toObject()["name"].toString(), "TORSO_STAND");
  EXPECT_EQ(animations[11].toObject()["count"].toInt(), -2); // played backwards
  EXPECT_EQ(animations[13].toObject()["first"].toInt(), 0);  // LEGS_WALKCR lowered
  EXPECT_EQ(animations[22].toObject()["first"].toInt(), 1);  // LEGS_IDLE lowered
  EXPECT_EQ(animations[22].toObject()["fps"].toDouble(), 10);

  // The defaults at time 0: the torso stands backwards from frame 2, the legs idle on frame 1.
  const QJsonObject torso = run.Json["torso"].toObject(), legs = run.Json["legs"].toObject();
  EXPECT_EQ(torso["animation"].toString(), "TORSO_STAND");
  EXPECT_EQ(torso["frame"].toInt(), 2);
  EXPECT_EQ(torso["nextFrame"].toInt(), 1);
  EXPECT_EQ(legs["animation"].toString(), "LEGS_IDLE");
  EXPECT_EQ(legs["frame"].toInt(), 1);
  EXPECT_EQ(legs["nextFrame"].toInt(), 2);
  EXPECT_EQ(legs["fraction"].toDouble(), 0);

  const QJsonArray parts = run.Json["parts"].toArray();
  ASSERT_EQ(parts.size(), 4);
  const QJsonObject lower = parts[0].toObject(), upper = parts[1].toObject(), head = parts[2].toObject(),
                    weapon = parts[3].toObject();
  EXPECT_EQ(lower["part"].toString(), "lower");
  EXPECT_EQ(lower["model"].toString(), folder + "/lower.md3");
  EXPECT_EQ(lower["skin"].toString(), folder + "/lower_default.skin");
  EXPECT_EQ(lower["frame"].toInt(), 1);
  ExpectVec(lower["origin"], {0, 0, 0}, "lower origin");
  // On tag_torso of legs frame 1: 12 up, turned left; frame 2 is past the upper's last.
  EXPECT_EQ(upper["part"].toString(), "upper");
  EXPECT_EQ(upper["frame"].toInt(), 1);
  ExpectVec(upper["origin"], {0, 0, 12}, "upper origin");
  ExpectVec(upper["axis"].toArray()[0], {0, 1, 0}, "upper forward");
  ExpectVec(upper["axis"].toArray()[1], {-1, 0, 0}, "upper left");
  // tag_head of torso frame 1: 5 along the torso's forward, 4 up.
  EXPECT_EQ(head["part"].toString(), "head");
  EXPECT_EQ(head["skin"].toString(), "");
  EXPECT_EQ(head["frame"].toInt(), 0);
  ExpectVec(head["origin"], {0, 5, 16}, "head origin");
  // tag_weapon: 2 to the torso's right, pitched down.
  EXPECT_EQ(weapon["part"].toString(), "weapon");
  EXPECT_EQ(weapon["model"].toString(), "pak0.pk3/models/weapons2/gun/gun.md3");
  ExpectVec(weapon["origin"], {2, 0, 12}, "weapon origin");
  ExpectVec(weapon["axis"].toArray()[0], {0, 0, -1}, "weapon forward");
}

TEST(CliPlayer, JsonNumbersAreTheShortestTextOfTheirFloat) {
  // LEGS_IDLE steps every 100 ms: 30 ms in, the pose is 0.3 of the way,
  // a float that widened to a double would print as 0.30000001192092896.
  TTempDir dir;
  WritePlayer(dir, "players/fixture/");
  const TRun run = RunPlayer({"--json", "--time", "0.03", QString::fromStdString(dir.Dir() + "players/fixture")});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Json["legs"].toObject()["fraction"].toDouble(), 0.3);
  EXPECT_NE(run.Out.find("\"fraction\": 0.3,"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("0000"), std::string::npos) << run.Out;
}

TEST(CliPlayer, TheSampleFigureFromTheGameArchive) {
  const TRun run = RunPlayer({"--json", "--game", kSampleGame, "--skin", "red", "--torso", "TORSO_GESTURE", "--legs",
                              "LEGS_BACK", "--time", "0.33", "--from-game", "models/players/sample"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  const QJsonArray animations = run.Json["animations"].toArray();
  ASSERT_EQ(animations.size(), 25);
  EXPECT_EQ(animations[6].toObject()["stepMs"].toInt(), 66);  // TORSO_GESTURE, 15 fps
  EXPECT_EQ(animations[16].toObject()["stepMs"].toInt(), 55); // LEGS_BACK, 18 fps
  // The game's clock: the wave steps every 66 ms, so 330 ms is 5 steps in
  // (0.33 s x 15 fps would be 4.95); walking backwards every 55 ms, 6 steps
  // back from 25 (0.33 s x 18 fps would be 5.94).
  const QJsonObject torso = run.Json["torso"].toObject(), legs = run.Json["legs"].toObject();
  EXPECT_EQ(torso["frame"].toInt(), 31);
  EXPECT_EQ(torso["nextFrame"].toInt(), 32);
  EXPECT_EQ(torso["fraction"].toDouble(), 0);
  EXPECT_EQ(legs["frame"].toInt(), 19);
  EXPECT_EQ(legs["nextFrame"].toInt(), 18);
  const QJsonArray parts = run.Json["parts"].toArray();
  ASSERT_EQ(parts.size(), 3);
  const char* const names[] = {"lower", "upper", "head"};
  const int frames[] = {19, 31, 0};
  double height = -1;
  for (int i = 0; i < 3; ++i) {
    const QJsonObject part = parts[i].toObject();
    const QString prefix = QString("pak0.pk3/models/players/sample/") + names[i];
    EXPECT_EQ(part["part"].toString(), names[i]);
    EXPECT_EQ(part["model"].toString(), prefix + ".md3");
    EXPECT_EQ(part["skin"].toString(), prefix + "_red.skin");
    EXPECT_EQ(part["frame"].toInt(), frames[i]);
    // Each part stands above the one below it.
    const double z = part["origin"].toArray()[2].toDouble();
    EXPECT_GT(z, height) << names[i];
    height = z;
  }
}

TEST(CliPlayer, ALoopLongerThanTheAnimationStepsAsTheGameDoesAndIsWarnedAbout) {
  // TORSO_STAND: 2 frames from 1, looping 5. 250 ms in at 10 fps is step 2,
  // past the end: the game's (2 - 2) mod 5 + 2 - 5 = -3 steps from the first
  // frame, frame -2; the upper part shows its nearest, frame 0.
  TTempDir dir;
  WritePlayer(dir, "fixture/", true, true, AnimationCfg("1 2 5 10"));
  const TRun run = RunPlayer({"--json", "--time", "0.25", QString::fromStdString(dir.Dir() + "fixture")});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  const QJsonObject torso = run.Json["torso"].toObject();
  EXPECT_EQ(torso["frame"].toInt(), -2);
  EXPECT_EQ(torso["nextFrame"].toInt(), -1);
  EXPECT_EQ(run.Json["parts"].toArray()[1].toObject()["frame"].toInt(), 0);
  EXPECT_NE(run.Errors.find("TORSO_STAND loops 5 frames but has 2: past its end the game steps before its first frame"),
            std::string::npos)
      << run.Errors;
}

// A player whose files come from the base folder and two archives: each part
// is read from where the game reads it, and shown with that archive.
TEST(CliPlayer, APlayerOfSeveralArchivesUnderAnotherBase) {
  const TTempDir dir;
  WritePlayer(dir, "game/baseq3/models/players/duo/", false, false);
  TMd3Builder torso;
  torso.AddFrames(2).AddTag("tag_head", {{5, 0, 0}, {5, 0, 4}});
  TMd3Builder helmet;
  helmet.AddFrames(1);
  TPk3Builder()
      .Add("models/players/duo/upper.md3", torso.Build())
      .Add("models/players/duo/head.md3", "not a model")
      .Write(dir.Dir() + "game/baseq3/pak0.pk3");
  TPk3Builder().Add("models/players/duo/HEAD.md3", helmet.Build()).Write(dir.Dir() + "game/baseq3/pak1.pk3");
  const QString game = QString::fromStdString(dir.Dir() + "game");
  const TRun run = RunPlayer({"--json", "--game", game, "--base", "baseq3", "--from-game", "models/players/duo"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  const QJsonArray parts = run.Json["parts"].toArray();
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0].toObject()["model"].toString(), "baseq3/models/players/duo/lower.md3");
  EXPECT_EQ(parts[1].toObject()["model"].toString(), "pak0.pk3/models/players/duo/upper.md3");
  EXPECT_EQ(parts[2].toObject()["model"].toString(), "pak1.pk3/models/players/duo/HEAD.md3");
  // --base names the one base folder; a mod must be a folder name.
  const TRun wrongBase = RunPlayer({"--game", game, "--base", "etmain", "--from-game", "models/players/duo"});
  EXPECT_EQ(wrongBase.ExitCode, 2);
  EXPECT_NE(wrongBase.Errors.find("is not a game folder (no etmain/"), std::string::npos) << wrongBase.Errors;
  EXPECT_EQ(RunPlayer({"--game", game, "--mod", "..", "--from-game", "models/players/duo"}).ExitCode, 2);
}

TEST(CliPlayer, MissingPartsAndTagsAreReportedAndTheRestPosed) {
  TTempDir dir;
  WritePlayer(dir, "headless/", true, false);
  const TRun headless = RunPlayer({"--json", QString::fromStdString(dir.Dir() + "headless")});
  ASSERT_EQ(headless.ExitCode, 0) << headless.Errors;
  EXPECT_EQ(headless.Json["parts"].toArray().size(), 2);
  EXPECT_NE(headless.Errors.find("no head.md3"), std::string::npos) << headless.Errors;

  WritePlayer(dir, "legs/", false, true);
  const TRun legsOnly = RunPlayer({"--json", QString::fromStdString(dir.Dir() + "legs")});
  ASSERT_EQ(legsOnly.ExitCode, 0) << legsOnly.Errors;
  const QJsonArray parts = legsOnly.Json["parts"].toArray();
  ASSERT_EQ(parts.size(), 2);
  // Without a torso the head stands where the torso would.
  EXPECT_EQ(parts[1].toObject()["part"].toString(), "head");
  ExpectVec(parts[1].toObject()["origin"], {0, 0, 12}, "head on tag_torso");
  EXPECT_NE(legsOnly.Errors.find("no upper.md3"), std::string::npos) << legsOnly.Errors;

  // A torso without tag_head: the head stands at the torso's origin.
  WritePlayer(dir, "tagless/");
  TMd3Builder plain;
  plain.AddFrames(2);
  plain.WriteTo(dir.Dir() + "tagless/upper.md3");
  const TRun tagless = RunPlayer({"--json", QString::fromStdString(dir.Dir() + "tagless")});
  ASSERT_EQ(tagless.ExitCode, 0) << tagless.Errors;
  ExpectVec(tagless.Json["parts"].toArray()[2].toObject()["origin"], {0, 0, 12}, "head at the torso");
  EXPECT_NE(tagless.Errors.find("the head stands at its parent's origin"), std::string::npos) << tagless.Errors;
}

struct TBadCase {
  const char* What;
  QStringList Args;
  int ExitCode;
  std::string Message;
};

TEST(CliPlayer, BadPlayersAndOptionsAreClearErrors) {
  TTempDir dir;
  WritePlayer(dir, "good/");
  WritePlayer(dir, "broken/", true, true, AnimationCfg("1 -2 0 fast"));
  dir.WriteFile("empty/animation.cfg", AnimationCfg());
  dir.WriteFile("damaged/lower.md3", "IDP3 is not enough");
  dir.WriteFile("damaged/animation.cfg", AnimationCfg());
  const auto path = [&](const char* folder) { return QString::fromStdString(dir.Dir() + folder); };
  const std::vector<TBadCase> cases = {
      {"no lower.md3", {path("empty")}, 2, "no lower.md3 in"},
      {"no folder", {path("nowhere")}, 2, "is not a folder"},
      {"unknown torso animation", {"--torso", "TORSO_DANCE", path("good")}, 2, "unknown animation \"TORSO_DANCE\""},
      {"unknown legs animation", {"--legs", "legs_idle", path("good")}, 2, "unknown animation \"legs_idle\""},
      {"malformed animation.cfg", {path("broken")}, 2, "animation.cfg line 16: TORSO_STAND frames per second"},
      {"no such skin", {"--skin", "blue", path("good")}, 2, "no skin \"blue\""},
      {"a damaged part", {path("damaged")}, 1, "lower.md3\" is not a valid MD3 file"},
      {"negative time", {"--time", "-1", path("good")}, 2, "invalid value for --time"},
      {"no player", {"--json"}, 2, "no player given"},
      {"an unknown option", {"--colour", path("good")}, 2, "unexpected argument \"--colour\""},
      {"a player outside the archive", {"--game", kSampleGame, "--from-game", "../players"}, 2, "invalid value for --from-game"},
      {"from the game without one", {"--from-game", "models/players/sample"}, 2, "needs the game folder"},
      {"no such player in the game", {"--game", kSampleGame, "--from-game", "models/players/nobody"}, 2, "no lower.md3 in"},
      {"no such weapon", {"--game", kSampleGame, "--weapon", "bazooka", path("good")}, 2, "no weapon \"bazooka\""},
  };
  for (const TBadCase& c : cases) {
    const TRun run = RunPlayer(c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.What << ": " << run.Errors;
    EXPECT_NE(run.Errors.find(c.Message), std::string::npos) << c.What << ": " << run.Errors;
    EXPECT_TRUE(run.Out.empty()) << c.What;
  }
}

// The mean colour of the pixels that are not the black background.
struct TCoverage {
  int Count = 0;
  double Red = 0, Blue = 0;
  int Top = -1; // the highest drawn row
};
TCoverage Coverage(const QImage& image) {
  TCoverage c;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.red() + pixel.green() + pixel.blue() < 30) continue;
      if (c.Top < 0) c.Top = y;
      ++c.Count;
      c.Red += pixel.red();
      c.Blue += pixel.blue();
    }
  return c;
}

TEST(CliPlayer, DrawsTheAssembledSkinnedFigure) {
  TTempDir dir;
  const auto draw = [&](const QString& skin, const QString& name) {
    const QString out = QString::fromStdString(dir.Dir()) + name;
    const TRun run = RunPlayer({"--game", kSampleGame, "--skin", skin, "--sky", "off", "--size", "160x200", "-o", out,
                                "--from-game", "models/players/sample"});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    return QImage(out);
  };
  const QImage blue = draw("default", "default.png"), red = draw("red", "red.png");
  ASSERT_EQ(blue.size(), QSize(160, 200));
  const TCoverage b = Coverage(blue), r = Coverage(red);
  // The whole figure fills the picture's height: the head on top, not cut off.
  EXPECT_GT(b.Count, 160 * 200 / 10);
  EXPECT_GT(b.Top, 5);
  EXPECT_LT(b.Top, 40);
  // Each skin colours the suit: blue by default, red with "red".
  EXPECT_GT(b.Blue, b.Red);
  EXPECT_GT(r.Red, r.Blue);
}

} // namespace
