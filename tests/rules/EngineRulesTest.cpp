/*
 * Checks which engine is picked for a game folder and its base, and that an explicit choice takes
 * precedence over what the folder suggests. The fixture gives its tests a real folder on disk
 * holding an empty etmain, which a test then extends with the files that should change the answer.
 * The rules test at the end passes an empty folder path, so it needs no fixture.
 */
#include "rules/EngineRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class EngineOfGameTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The running test's name is part of the path, so tests running at the same time in separate
    // processes do not delete each other's folder.
    Dir = fs::temp_directory_path() /
          ("pelorim-rules-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "etmain");
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string Game() const { return Dir.string() + "/"; }
  fs::path Dir;
};

TEST_F(EngineOfGameTest, QuakeIIIBasesAreQuakeIIIsAndEverythingElseEnemyTerritorys) {
  for (const char* base : {"baseq3", "BaseQ3", "baseoa", "missionpack", "main"})
    EXPECT_EQ(EngineOfGame(Game(), base), TEngine::Quake3) << base;
  EXPECT_EQ(EngineOfGame(Game(), "etmain"), TEngine::EnemyTerritory);
  EXPECT_EQ(EngineOfGame("", kDefaultGameBase), TEngine::EnemyTerritory) << "no game folder";
}

TEST_F(EngineOfGameTest, ALegacyFolderOrAnEtlExecutableMakesItETLegacys) {
  fs::create_directories(Dir / "legacy");
  EXPECT_EQ(EngineOfGame(Game(), "etmain"), TEngine::ETLegacy);
  // The folder has to go first, so that the executable alone accounts for the second answer.
  fs::remove_all(Dir / "legacy");
  std::ofstream(Dir / "etl.x86_64") << "";
  EXPECT_EQ(EngineOfGame(Game(), "etmain"), TEngine::ETLegacy);
  EXPECT_EQ(EngineOfGame(Game(), "baseq3"), TEngine::Quake3) << "a Quake III base stays Quake III's";
}

TEST(EngineRules, TheChoiceOverridesTheGameFolder) {
  EXPECT_EQ(EngineInForce(TEngine::Quake3, "", "etmain"), TEngine::Quake3);
  EXPECT_EQ(EngineInForce(std::nullopt, "", "baseoa"), TEngine::Quake3);
  for (TEngine engine : Engines()) EXPECT_EQ(EngineWithId(RulesOf(engine).Id), engine);
  EXPECT_EQ(EngineWithId("quake"), std::nullopt);
}

} // namespace
