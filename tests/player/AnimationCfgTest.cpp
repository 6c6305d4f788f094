/*
 * Feeds generated animation.cfg texts to the parser and checks the table it returns or the error
 * it throws. Cfg builds a regular text in which animation i starts at frame 10 * i, so an expected
 * first frame follows from the animation's position, and a test replaces just the lines it is
 * about. Animations are told apart by order alone: 25 are required and up to 6 more are optional.
 * After reading, legs animations are shifted down and absent optional ones are filled in, so
 * results can differ from the numbers in the text.
 */
#include "player/uAnimationCfg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An animation.cfg with a line of four numbers per animation, animation i
// starting at 10 * i with 5 frames (looping 2, 20 fps) unless changed.
std::string Cfg(std::size_t count, const std::vector<std::pair<std::size_t, std::string>>& changed = {},
                const std::string& head = "") {
  std::string text = head;
  for (std::size_t i = 0; i < count; ++i) {
    std::string line = std::to_string(10 * i) + " 5 2 20";
    // A replacement stands for the whole line and need not hold four numbers, which lets the error
    // cases below put a word, a keyword or an open comment in an animation's place.
    for (const auto& [index, replacement] : changed)
      if (index == i) line = replacement;
    text += line + "\n";
  }
  return text;
}

constexpr std::size_t kWalkCr = static_cast<std::size_t>(TPlayerAnim::LEGS_WALKCR);

TEST(AnimationCfg, SkipsTheKeywordLinesAndCommentsAndReadsTheAnimationsInOrder) {
  const std::string head = "// a player\n"
                           "sex m\n"
                           "FOOTSTEPS boot\n"
                           "headoffset 0 0 -2 // three numbers that are no animation\n"
                           "fixedlegs\n"
                           "fixedtorso\n\n";
  const TAnimationCfg cfg = ReadAnimationCfg(Cfg(25, {{0, "0 30 0 25 // BOTH_DEATH1"}}, head));
  EXPECT_EQ(cfg.Read, 25u);
  EXPECT_EQ(cfg[TPlayerAnim::BOTH_DEATH1].Count, 30);
  EXPECT_EQ(cfg[TPlayerAnim::BOTH_DEATH1].Fps, 25);
  // TORSO_STAND is animation 11, so its untouched line reads "110 5 2 20". A header line mistaken
  // for an animation would shift this value.
  EXPECT_EQ(cfg[TPlayerAnim::TORSO_STAND].First, 110);
  EXPECT_EQ(cfg[TPlayerAnim::TORSO_STAND].Loop, 2);
}

TEST(AnimationCfg, ReadsAsTheGamesTokenizerReads) {
  // Block comments anywhere, even inside a line of numbers and over lines;
  // "quoted" words; whole numbers read as the game reads integers, so 90.0
  // and 7.9 are 90 and 7; words before the first number passed over, the
  // keywords with their values wherever the lines break.
  const std::string head = "/* a player\n   of two lines */ gender m\n"
                           "headoffset\n0 0\n-2 sex \"f\" unknown\n";
  const TAnimationCfg cfg = ReadAnimationCfg(
      Cfg(25, {{0, "90.0 /* first */ 30 7.9 \"25\""}, {1, "/*\n*/ 5 6.00 0 10.5"}}, head));
  EXPECT_EQ(cfg.Read, 25u);
  EXPECT_EQ(cfg[TPlayerAnim::BOTH_DEATH1].First, 90);
  EXPECT_EQ(cfg[TPlayerAnim::BOTH_DEATH1].Count, 30);
  EXPECT_EQ(cfg[TPlayerAnim::BOTH_DEATH1].Loop, 7);
  EXPECT_EQ(cfg[TPlayerAnim::BOTH_DEATH1].Fps, 25);
  EXPECT_EQ(cfg[TPlayerAnim::BOTH_DEAD1].First, 5);
  EXPECT_EQ(cfg[TPlayerAnim::BOTH_DEAD1].Count, 6);
  // The rate keeps its fraction, unlike the other three numbers, which are cut to whole ones.
  EXPECT_EQ(cfg[TPlayerAnim::BOTH_DEAD1].Fps, 10.5f);
  EXPECT_EQ(cfg[TPlayerAnim::TORSO_STAND].First, 110);
  // A line comment ends at its line; a zero byte ends the text, as in the game.
  const TAnimationCfg cut = ReadAnimationCfg(Cfg(25) + '\0' + "260 5 2 20\n");
  // Reading on past the zero byte would find a complete 26th animation.
  EXPECT_EQ(cut.Read, 25u);
  // Bytes from 128 on separate words, as the game's signed characters do.
  EXPECT_EQ(ReadAnimationCfg(Cfg(25, {{0, "0\xA0" "30 0 25"}}))[TPlayerAnim::BOTH_DEATH1].Count, 30);
}

TEST(AnimationCfg, NumbersMayRunAcrossLines) {
  std::string text;
  // Each round writes first frame i, count 1, loop 0 and rate 15 over three lines. The trailing
  // space keeps the 15 apart from the next round's i.
  for (int i = 0; i < 25; ++i) text += std::to_string(i) + "\n1 0\n\t15 ";
  const TAnimationCfg cfg = ReadAnimationCfg(text);
  EXPECT_EQ(cfg[TPlayerAnim::TORSO_GESTURE].First, 6);
  EXPECT_EQ(cfg[TPlayerAnim::TORSO_GESTURE].Fps, 15);
}

TEST(AnimationCfg, LowersTheLegsFirstFramesByTheTorsoOnlyFrames) {
  // TORSO_GESTURE starts at 60, LEGS_WALKCR at 130: the legs model lacks 70 frames.
  const TAnimationCfg cfg = ReadAnimationCfg(Cfg(25));
  for (std::size_t i = 0; i < 25; ++i) {
    // LEGS_WALKCR, animation 13, goes from 130 to 60, while the BOTH and TORSO animations keep the
    // frames written in the file.
    const int expected = static_cast<int>(10 * i) - (IsLegsAnim(static_cast<TPlayerAnim>(i)) ? 70 : 0);
    EXPECT_EQ(cfg.Animations[i].First, expected) << PlayerAnimName(static_cast<TPlayerAnim>(i));
  }
  EXPECT_EQ(cfg[TPlayerAnim::LEGS_WALKCR].First, cfg[TPlayerAnim::TORSO_GESTURE].First);
  EXPECT_EQ(cfg[TPlayerAnim::LEGS_TURN].First, 240 - 70);
  // The optional torso animations come after the legs in the order, so a test for "LEGS_WALKCR or
  // later" would wrongly shift them too.
  EXPECT_FALSE(IsLegsAnim(TPlayerAnim::TORSO_GETFLAG));
}

TEST(AnimationCfg, MissingOptionalAnimationsCopyTheGesture) {
  // 27 lines cover the required 25 plus TORSO_GETFLAG and TORSO_GUARDBASE. Read counts what the
  // text held, not the entries filled in afterwards.
  const TAnimationCfg some = ReadAnimationCfg(Cfg(27));
  EXPECT_EQ(some.Read, 27u);
  EXPECT_EQ(some[TPlayerAnim::TORSO_GUARDBASE].First, 260);
  for (TPlayerAnim copied : {TPlayerAnim::TORSO_PATROL, TPlayerAnim::TORSO_NEGATIVE}) {
    EXPECT_EQ(some[copied].First, 60);
    EXPECT_EQ(some[copied].Count, 5);
  }
  // With all 31 present nothing is copied, and animation 30 keeps its own first frame.
  EXPECT_EQ(ReadAnimationCfg(Cfg(31))[TPlayerAnim::TORSO_NEGATIVE].First, 300);
}

TEST(AnimationCfg, NegativeCountPlaysBackwardsAndZeroFpsMeansOne) {
  // The sign of the count moves into Reversed and Count holds the size, so -8 gives 8 frames
  // played backwards. A rate of 0 becomes 1.
  const TAnimationCfg cfg = ReadAnimationCfg(Cfg(25, {{11, "110 -8 0 0"}, {12, "120 8 0 12.5"}}));
  EXPECT_TRUE(cfg[TPlayerAnim::TORSO_STAND].Reversed);
  EXPECT_EQ(cfg[TPlayerAnim::TORSO_STAND].Count, 8);
  EXPECT_EQ(cfg[TPlayerAnim::TORSO_STAND].Fps, 1);
  EXPECT_FALSE(cfg[TPlayerAnim::TORSO_STAND2].Reversed);
  EXPECT_EQ(cfg[TPlayerAnim::TORSO_STAND2].Fps, 12.5f);
}

TEST(AnimationCfg, NamesAreTheGamesNames) {
  EXPECT_EQ(PlayerAnimByName("LEGS_IDLE"), TPlayerAnim::LEGS_IDLE);
  EXPECT_EQ(PlayerAnimByName("TORSO_NEGATIVE"), TPlayerAnim::TORSO_NEGATIVE);
  EXPECT_EQ(PlayerAnimByName("LEGS_FLY"), std::nullopt);
  EXPECT_EQ(PlayerAnimName(TPlayerAnim::BOTH_DEAD3), "BOTH_DEAD3");
}

struct TBadCfg {
  const char* What;
  std::string Text;
  std::string Message; // a part of the error's text
};

TEST(AnimationCfg, DamagedFilesAreErrorsNamingTheLine) {
  const std::string head = "sex f\n// comment\n"; // animation i stands on line i + 3
  const std::vector<TBadCfg> cases = {
      {"empty", "", "line 1: too few numbers: BOTH_DEATH1"},
      {"too few animations", Cfg(24, {}, head), "line 26: too few numbers: LEGS_TURN"},
      {"a short line at the end", Cfg(24, {}, head) + "240 5 2\n", "line 27: too few numbers: LEGS_TURN"},
      {"a part of an optional one", Cfg(26, {}, head) + "260 5\n", "line 29: too few numbers: TORSO_GUARDBASE"},
      {"a word", Cfg(25, {{3, "30 five 2 20"}}, head), "line 6: BOTH_DEAD2 frame count: \"five\" is not"},
      {"a number that runs into a word", Cfg(25, {{4, "40.5x 5 2 20"}}, head), "line 7: BOTH_DEATH3 first frame"},
      {"a rate that is no number", Cfg(25, {{5, "50 5 2 fast"}}, head), "line 8: BOTH_DEAD3 frames per second"},
      {"a negative first frame", Cfg(25, {{6, "-60 5 2 20"}}, head), "line 9: TORSO_GESTURE first frame -60 is negative"},
      {"a negative loop", Cfg(25, {{7, "70 5 -2 20"}}, head), "line 10: TORSO_ATTACK looping frames -2 is negative"},
      {"a negative rate", Cfg(25, {{8, "80 5 2 -20"}}, head), "line 11: TORSO_ATTACK2 frames per second -20 is negative"},
      {"a huge count", Cfg(25, {{9, "90 2000000000 2 20"}}, head), "line 12: TORSO_DROP frame count 2000000000 is too large"},
      {"beyond any integer", Cfg(25, {{10, "99999999999999999999 5 2 20"}}, head), "line 13: TORSO_RAISE first frame 9999"},
      {"a huge backwards count", Cfg(25, {{11, "110 -100001 2 20"}}, head), "line 14: TORSO_STAND frame count -100001 is too large"},
      {"a huge rate", Cfg(25, {{12, "120 5 2 1e30"}}, head), "line 15: TORSO_STAND2 frames per second 1e30 is too large"},
      {"a keyword among the numbers", Cfg(25, {{2, "fixedlegs"}}, head), "line 5: BOTH_DEATH2 first frame: \"fixedlegs\""},
      {"a comment left open swallows the rest", Cfg(25, {{20, "/* 200 5 2 20"}}, head), "line 22: too few numbers: LEGS_JUMPB"},
      {"longer than the game reads", std::string(kMaxAnimationCfgBytes + 1, ' '), "is 19,999 bytes long; the game reads at most 19,998"},
  };
  for (const TBadCfg& bad : cases) {
    try {
      ReadAnimationCfg(bad.Text);
      ADD_FAILURE() << bad.What << ": no error";
    } catch (const TAnimationCfgError& error) {
      // Message has to follow "animation.cfg " directly, which ties the line number to the start
      // of the error's text; the end may be left out, as in "first frame 9999".
      EXPECT_NE(std::string(error.what()).find("animation.cfg " + bad.Message), std::string::npos)
          << bad.What << ": " << error.what();
    }
  }
}

} // namespace
