// pelorim-cli materials --all and shot --all: a whole game in one run, every
// model reported (or drawn) as the single-model command does it, on the
// sample game and on a game with missing images and a damaged model.

#include "tests/support/CliRun.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

// Runs the command-line program as a separate process and checks what it prints, the files it
// writes and its exit code. The whole-game runs are held against one single-model run per row, so
// the single-model command serves as the reference and no expected materials or pixels are stored
// here. A second group of tests builds a small faulty game in a temporary folder and pins down
// counts, table text and exit codes. Most runs go through pipes of captured text; one goes through
// a pseudo-terminal, since the progress bar appears only there.
struct TRun {
  int ExitCode = -1;
  std::string Out, Errors;
  // Text that does not parse as a JSON object gives an empty object, not an error, and looking up
  // a key in it gives an empty array or 0. That is why the tests assert the exit code and the
  // number of rows before they read further.
  QJsonObject Json() const { return QJsonDocument::fromJson(QByteArray::fromStdString(Out)).object(); }
};

// A run that does not finish is recorded as a failure without ending the test, so the caller still
// gets whatever was captured.
TRun RunCli(const QStringList& args) {
  std::vector<std::string> words;
  for (const QString& arg : args) words.push_back(arg.toStdString());
  const TCliRun ran = RunProgram(PELORIM_CLI, words);
  EXPECT_TRUE(ran.Finished) << "pelorim-cli " << args.join(' ').toStdString() << " did not finish";
  return {ran.ExitCode, ran.Out, ran.Err};
}

// The run with its standard error on a terminal (standard output thrown
// away): what a person at a terminal sees there.
TRun RunCliOnTerminal(const QStringList& args) {
  std::vector<std::string> words = {PELORIM_CLI};
  for (const QString& arg : args) words.push_back(arg.toStdString());
  int terminal = -1;
  // The child starts with input, output and errors all on the new terminal; the parent reads the
  // other end through this descriptor.
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // execv needs an array ended by a null pointer. The pointers lead into the strings of words,
    // which must stay unchanged until the call.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit ends the child without running the exit handlers or
    // flushing the buffers it inherited from the test process.
    _exit(127);
  }
  TRun run;
  // With no child the exit code stays -1, so a caller expecting 0 fails.
  if (child < 0) return run;
  char buffer[4096];
  // Reading comes before waitpid: a child that filled the terminal's buffer would block on writing
  // while the parent waited for it to end. Once the child's side closes, read returns 0 or, on
  // Linux, an error; both end the loop.
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) run.Errors.append(buffer, n);
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

QString Sample(const char* relative) { return QString(PELORIM_SAMPLE_DIR "/") + relative; }

// The entry behind a model's shown path and the options that load it alone.
QStringList SingleSource(const QString& shown) {
  // The prefix "map.pk3/" is 8 characters long, so "map.pk3/models/x.md3" becomes "models/x.md3".
  // Other rows lose everything up to their first slash, the archive's name.
  if (shown.startsWith("map.pk3/")) return {"--from-map", Sample("game/etmain/sample_garden.pk3"), shown.mid(8)};
  return {"--from-game", shown.mid(shown.indexOf('/') + 1)};
}

// The map archive also lies inside the game folder, so its lamppost is listed twice: once under
// sample_garden.pk3 and once under map.pk3.
const QStringList kSampleGame = {"--game", Sample("game"), "--map", Sample("game/etmain/sample_garden.pk3")};

TEST(CliAll, MaterialsOfTheSampleGameMatchOneRunPerModel) {
  const TRun all = RunCli(QStringList{"materials", "--all", "--json"} + kSampleGame);
  ASSERT_EQ(all.ExitCode, 0) << all.Errors;
  const QJsonArray models = all.Json()["models"].toArray();
  // The game's models in sorted order (the map archive in etmain/ is the
  // game's too), then the map archive's.
  QStringList shown;
  for (const QJsonValue& model : models) shown << model.toObject()["model"].toString();
  // Has to stop the test on a mismatch, because front() and back() below are not allowed on an
  // empty list.
  ASSERT_EQ(shown.size(), 11) << shown.join(" ").toStdString();
  EXPECT_TRUE(shown.contains("sample_garden.pk3/models/mapobjects/sample_garden/lamppost.md3"));
  EXPECT_EQ(shown.front(), "pak0.pk3/models/mapobjects/sample/crate/crate.md3");
  EXPECT_EQ(shown.back(), "map.pk3/models/mapobjects/sample_garden/lamppost.md3");
  int surfaces = 0;
  for (const QJsonValue& model : models) {
    const QString name = model.toObject()["model"].toString();
    SCOPED_TRACE(name.toStdString());
    const TRun single = RunCli(QStringList{"materials", "--json", "--game", Sample("game")} + SingleSource(name));
    ASSERT_EQ(single.ExitCode, 0) << single.Errors;
    // The whole row must equal the single run's whole output, so a field added to one form and not
    // the other fails here.
    EXPECT_EQ(model.toObject(), single.Json());
    surfaces += model.toObject()["surfaces"].toArray().size();
  }
  const QJsonObject summary = all.Json()["summary"].toObject();
  EXPECT_EQ(summary["models"].toInt(), 11);
  EXPECT_EQ(summary["surfaces"].toInt(), surfaces);
  EXPECT_EQ(summary["missingShaders"].toInt(), 0);
  EXPECT_EQ(summary["missingImages"].toInt(), 0);
  EXPECT_EQ(summary["invalidModels"].toInt(), 0);
}

TEST(CliAll, ShotsOfTheSampleGameMatchOneRunPerModel) {
  TTempDir dir;
  const QStringList look = {"--size", "96x72", "--rotation", "-80,0,25"};
  const TRun all = RunCli(QStringList{"shot", "--all", "-o", QString::fromStdString(dir.Dir() + "all")} + look + kSampleGame);
  ASSERT_EQ(all.ExitCode, 0) << all.Errors;
  const struct {
    const char* Png;
    QString Shown;
  } models[] = {{"models_mapobjects_sample_flag_flag.png", "pak0.pk3/models/mapobjects/sample/flag/flag.md3"},
                {"models_players_sample_head.png", "pak0.pk3/models/players/sample/head.md3"},
                {"models_mapobjects_sample_garden_lamppost.png", "map.pk3/models/mapobjects/sample_garden/lamppost.md3"}};
  // 11 models give 10 files: names come from the model's path without its archive, so both
  // lampposts share one PNG. The table above expects the map archive's.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "all"), {}), 10);
  for (const auto& model : models) {
    SCOPED_TRACE(model.Png);
    const QString single = QString::fromStdString(dir.Dir() + "single.png");
    const TRun run = RunCli(QStringList{"shot", "-o", single} + look + QStringList{"--game", Sample("game")} +
                            SingleSource(model.Shown));
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const QImage expected(single), got(QString::fromStdString(dir.Dir() + "all/" + model.Png));
    // Two images that failed to load would compare equal, so loading is checked first.
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(got, expected);
  }
}

// A game with a model whose image is missing, one whose shader is unknown, a
// damaged model file between them, and a map archive with a model of its own.
class CliAllMissing : public ::testing::Test {
protected:
  void SetUp() override {
    // Each model is one triangle in one frame with one shader name, so every model that loads adds
    // exactly 1 to the surface count.
    const auto box = [](const std::string& shader) {
      TMd3Builder model;
      model.AddFrames(1);
      model.AddSurface("side").AddShader(shader).AddVertex({-10, 10, 0}, 0, 0).AddVertex({10, 10, 0}, 1, 0)
          .AddVertex({10, -10, 0}, 1, 1).AddTriangle(0, 1, 2);
      return model.Build();
    };
    // The shader of gone.md3 exists but its image does not; unknown.md3 names neither a shader nor
    // an image; fine.md3 names an image directly, with no script, and counts as complete. The
    // entries are added out of order, while the tests expect sorted rows.
    TPk3Builder()
        .Add("scripts/a.shader", "models/a/gone\n{\n{\nmap models/a/gone.tga\n}\n}\n")
        .Add("models/a/fine.tga", SolidTga(2, 2, {100, 150, 200, 255}))
        .Add("models/b/unknown.md3", box("models/b/nowhere"))
        .Add("models/a/fine.md3", box("models/a/fine.tga"))
        .Add("models/a/gone.md3", box("models/a/gone"))
        .Add("models/a/broken.md3", "IDP3 but nothing more")
        .Write(Dir.Dir() + "game/etmain/pak0.pk3");
    TPk3Builder()
        .Add("scripts/m.shader", "models/m/lamp\n{\n{\nmap models/m/lamp.tga\n}\n}\n")
        .Add("models/m/lamp.tga", SolidTga(2, 2, {250, 250, 10, 255}))
        .Add("models/m/lamp.md3", box("models/m/lamp"))
        .Write(Dir.Dir() + "mymap.pk3");
  }
  QStringList Game() const {
    return {"--game", QString::fromStdString(Dir.Dir() + "game"), "--map", QString::fromStdString(Dir.Dir() + "mymap.pk3")};
  }
  // Google Test makes a new fixture for each test, so no test sees another's output. Paths are
  // joined by plain concatenation, which relies on Dir() ending in a slash.
  TTempDir Dir;
};

TEST_F(CliAllMissing, JsonRowsAndSummaryCountWhatIsMissing) {
  const TRun run = RunCli(QStringList{"materials", "--all", "--json"} + Game());
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  const QJsonArray models = run.Json()["models"].toArray();
  QStringList shown;
  for (const QJsonValue& model : models) shown << model.toObject()["model"].toString();
  EXPECT_EQ(shown, QStringList({"pak0.pk3/models/a/broken.md3", "pak0.pk3/models/a/fine.md3", "pak0.pk3/models/a/gone.md3",
                                "pak0.pk3/models/b/unknown.md3", "map.pk3/models/m/lamp.md3"}));
  ASSERT_EQ(models.size(), 5);
  EXPECT_EQ(models[0].toObject()["error"].toString(), "not a valid MD3 file");
  EXPECT_EQ(models[4].toObject()["surfaces"].toArray()[0].toObject()["stages"].toArray()[0].toObject()["textured"].toBool(),
            true);
  // The damaged model counts among the 5 models but adds no surface, hence 4.
  EXPECT_EQ(run.Json()["summary"].toObject(), QJsonObject({{"models", 5}, {"surfaces", 4}, {"missingShaders", 1},
                                                          {"missingImages", 1}, {"invalidModels", 1}}));
}

TEST_F(CliAllMissing, PlainTableListsOnlyModelsWithSomethingMissingAndStrictFails) {
  const TRun run = RunCli(QStringList{"materials", "--all"} + Game());
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  // The column spacing is part of the expected text, so a change of table layout has to be carried
  // over here.
  EXPECT_NE(run.Out.find("pak0.pk3/models/a/broken.md3   not loaded: not a valid MD3 file\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("pak0.pk3/models/a/gone.md3            1                  0               1\n"), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("pak0.pk3/models/b/unknown.md3         1                  1               0\n"), std::string::npos)
      << run.Out;
  EXPECT_EQ(run.Out.find("fine.md3"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("lamp.md3"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("5 models, 4 surfaces: 1 shader not found, 1 image missing; 1 model not loaded\n"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(run.Errors.find('['), std::string::npos) << "a progress bar in a file: " << run.Errors;
  // The same findings end with 0 without --strict and with 3 with it.
  EXPECT_EQ(RunCli(QStringList{"materials", "--all", "--strict"} + Game()).ExitCode, 3);
}

TEST_F(CliAllMissing, ProgressBarOnlyOnATerminal) {
  const TRun run = RunCliOnTerminal(QStringList{"materials", "--all"} + Game());
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  // The leading carriage return redraws the bar over the same line; the last state is full and
  // names the last model without its archive.
  EXPECT_NE(run.Errors.find("\r[##############################] 5/5 models/m/lamp.md3"), std::string::npos) << run.Errors;
}

TEST_F(CliAllMissing, ShotGoesOnPastADamagedModel) {
  const TRun run = RunCli(QStringList{"shot", "--all", "--size", "32x32", "-o", QString::fromStdString(Dir.Dir() + "shots")} + Game());
  // One damaged model makes shot end with 1, whereas materials ends with 0 on the same game.
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Errors.find("pak0.pk3/models/a/broken.md3: not a valid MD3 file"), std::string::npos) << run.Errors;
  // A missing image or shader does not prevent a picture. Only that each PNG can be read is
  // checked, not what it shows.
  for (const char* png : {"models_a_fine.png", "models_a_gone.png", "models_b_unknown.png", "models_m_lamp.png"})
    EXPECT_FALSE(QImage(QString::fromStdString(Dir.Dir() + "shots/" + png)).isNull()) << png;
  EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "shots/models_a_broken.png"));
}

// The folders and files named in these cases are never created here; each case must be turned down
// for its combination of options, with exit code 2.
TEST(CliAll, UsageErrors) {
  const struct {
    QStringList Args;
    const char* Message;
  } cases[] = {
      {{"materials", "--all"}, "--all needs the game folder (--game DIR)"},
      {{"materials", "--all", "--game", "g", "--from-game", "x.md3"}, "--all takes no model"},
      {{"materials", "--map", "m.pk3", "x.md3"}, "--map goes with --all"},
      {{"shot", "--all", "--game", "g"}, "no output folder given (-o FOLDER)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TRun run = RunCli(c.Args);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Errors.find(c.Message), std::string::npos) << run.Errors;
  }
}

} // namespace
