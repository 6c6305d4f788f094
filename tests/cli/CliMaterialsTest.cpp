// pelorim-cli shaders and materials as modders run them on a game folder, a
// map archive and a shader list: which file defines a shader and which one
// wins, what each surface resolved to and where every stage's image was found.

#include "tests/support/CliRun.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/MdcBuilder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Builds a small game in a temporary folder and runs the shaders, materials and shot commands on
// it as separate programs. SetUp writes the game's archives, a map archive and a shader list
// before each test; a test may add files of its own before it calls RunCli. RunCli hands back the
// exit code, both output streams and standard output parsed as JSON, which the tests read field by
// field. The models come from one builder in two file formats, so that the results for both can be
// compared.
struct TRun {
  int ExitCode = -1;
  QJsonObject Json;
  std::string Out, Errors;
};

// Standard output is parsed whatever the command printed. Plain text is not valid JSON and leaves
// Json empty, and reading a key from it then gives defaults such as "" or 0 instead of an error,
// so check ExitCode before relying on Json.
TRun RunCli(const QStringList& args) {
  std::vector<std::string> words;
  for (const QString& arg : args) words.push_back(arg.toStdString());
  const TCliRun ran = RunProgram(PELORIM_CLI, words);
  // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a function
  // that returns one.
  EXPECT_TRUE(ran.Finished) << "pelorim-cli " << args.join(' ').toStdString() << " did not finish";
  TRun run{ran.ExitCode, {}, ran.Out, ran.Err};
  run.Json = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
  return run;
}

// One frame with one triangle in the plane z = 0: three corners of a 20 by 20 square, without the
// lower left one. The texture coordinates follow the corners, from (0, 0) at the upper left to (1,
// 1) at the lower right. The builder is returned rather than the file's bytes so that Box and
// CompressedBox write the same geometry.
TMd3Builder BoxModel(const std::string& surface, const std::string& shader) {
  TMd3Builder model;
  model.AddFrames(1);
  model.AddSurface(surface)
      .AddShader(shader)
      .AddVertex({-10, 10, 0}, 0, 0)
      .AddVertex({10, 10, 0}, 1, 0)
      .AddVertex({10, -10, 0}, 1, 1)
      .AddTriangle(0, 1, 2);
  return model;
}

std::string Box(const std::string& surface, const std::string& shader) {
  return BoxModel(surface, shader).Build();
}

// The same model in the game's compressed form.
std::string CompressedBox(const std::string& surface, const std::string& shader) {
  return TMdcBuilder(BoxModel(surface, shader)).Build();
}

// A game whose archive's script hides the folder's script of the same name (as
// Enemy Territory reads etmain: files.c FS_AddGameDirectory), an
// archive script with a multi-stage shader, a map archive with its own shader
// and model, and a shader-list file overriding one of the game's shaders.
class CliMaterials : public ::testing::Test {
protected:
  // GoogleTest makes a new fixture object for each test and calls this first, so files that one
  // test adds do not reach the next.
  void SetUp() override {
    Dir.WriteFile("game/etmain/scripts/common.shader", "textures/common/folder\n{\n}\n");
    // The body shader has three stages: a plain image, a lightmap and an animation. Its frames
    // a.tga and b.tga are put in no archive on purpose: they are the missing image that the strict
    // runs trip over. The crate has an image but no shader, so it covers the case where the image
    // alone is found.
    TPk3Builder()
        .Add("scripts/common.shader", "textures/common/hidden\n{\n}\n")
        .Add("scripts/box.shader", "models/box/body\n{\ncull none\ncull front\n{\nmap models/box/body.tga\n}\n"
                                   "{\nmap $lightmap\nblendfunc GL_ONE GL_ONE_MINUS_SRC_ALPHA\n}\n"
                                   "{\nanimmap 10 models/box/a.tga models/box/b.tga\n}\n}\n"
                                   "textures/Upper/Case\n{\n}\n")
        .Add("models/box/body.tga", SolidTga(2, 2, {100, 150, 200, 255}))
        .Add("models/box/box.md3", Box("body", "models/box/body.tga"))
        .Add("models/box/box.mdc", CompressedBox("body", "models/box/body.tga"))
        .Add("models/box/crate.tga", SolidTga(2, 2, {100, 150, 200, 255}))
        .Add("models/box/crate.md3", Box("side", "models/box/crate.tga"))
        .Add("models/box/crate.mdc", CompressedBox("side", "models/box/crate.tga"))
        .Add("textures/plain/stone.jpg", "not a jpeg at all")
        .Write(Dir.Dir() + "game/etmain/pak0.pk3");
    // This archive lies inside etmain, so it is read as one of the game's own and can also be
    // named with --map or --from-map. The tests use it both ways.
    TPk3Builder()
        .Add("scripts/map.shader", "models/lamp/glass\n{\n{\nmap models/lamp/glass.tga\nblendfunc add\n}\n}\n")
        .Add("models/lamp/glass.tga", SolidTga(2, 2, {250, 250, 10, 255}))
        .Add("models/lamp/lamp.md3", Box("glass", "models/lamp/glass"))
        .Add("models/lamp/lamp.mdc", CompressedBox("glass", "models/lamp/glass"))
        .Write(Dir.Dir() + "game/etmain/mymap.pk3");
    // Kept outside the game folder, so it takes part when --shader-list names it and leaves the
    // other tests alone. Its shader has the same name as the one in pak0.pk3.
    Dir.WriteFile("mine/override.shader", "models/box/body\n{\n}\n");
  }

  // Joins the two parts without adding a separator, so Dir() has to end with one. The file need
  // not exist: tests also use this for outputs and for paths that are meant to be missing.
  QString Path(const std::string& relative) const { return QString::fromStdString(Dir.Dir() + relative); }

  TTempDir Dir;
};

// Turns a JSON array into a list that compares with a QStringList in one step. A value that is
// absent or no array gives an empty list.
QStringList Strings(const QJsonValue& value) {
  QStringList list;
  for (const QJsonValue& item : value.toArray()) list << item.toString();
  return list;
}

} // namespace

TEST_F(CliMaterials, ShadersListsEveryCatalogueEntryInSearchOrder) {
  const TRun run = RunCli({"shaders", "--json", "--game", Path("game"), "--map", Path("game/etmain/mymap.pk3"),
                        "--shader-list", Path("mine/override.shader")});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  const QJsonArray files = run.Json["files"].toArray();
  // Has to be fatal: the loop below indexes expected by the position in files, so a sixth file
  // would read past the table.
  ASSERT_EQ(files.size(), 5);
  // The order of the rows is part of the check: the shader list, then the map, then the game's
  // files. models/box/body stands in two rows, because a shader that is overridden is still listed
  // under its own file.
  const struct {
    const char* Catalogue;
    const char* FileName;
    bool InArchive;
    QString Report;
    QStringList Shaders;
  } expected[] = {
      {"list", "", false, "(Shaderlist) override.shader", {"models/box/body"}},
      {"map", "map.shader", true, "(map.pk3) scripts/map.shader", {"models/lamp/glass"}},
      // The map archive lies in etmain/: the game reads it too, before pak0.pk3.
      {"game", "map.shader", true, "(mymap.pk3) scripts/map.shader", {"models/lamp/glass"}},
      {"game", "box.shader", true, "(pak0.pk3) scripts/box.shader", {"models/box/body", "textures/Upper/Case"}},
      {"game", "common.shader", true, "(pak0.pk3) scripts/common.shader", {"textures/common/hidden"}},
  };
  for (int i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    const QJsonObject file = files[i].toObject();
    EXPECT_EQ(file["catalogue"].toString(), expected[i].Catalogue);
    // The shader list's row gives no file name to compare; its report still pins the file.
    if (*expected[i].FileName) {
      EXPECT_EQ(file["fileName"].toString(), expected[i].FileName);
    }
    EXPECT_EQ(file["inArchive"].toBool(), expected[i].InArchive);
    EXPECT_EQ(file["report"].toString(), expected[i].Report);
    EXPECT_EQ(Strings(file["shaders"]), expected[i].Shaders);
  }
  // pak0's common.shader hides the folder's: three game files, four names.
  EXPECT_EQ(run.Json["shaderFileCount"].toInt(), 3);
  // The game's rows alone are counted: 1 name in map.shader, 2 in box.shader and 1 in
  // common.shader make 4. The names from the list and from --map are not added.
  EXPECT_EQ(run.Json["shaderCount"].toInt(), 4);
  EXPECT_EQ(run.Out.find("pelorim-cli-"), std::string::npos) << "the private folder shows";
}

TEST_F(CliMaterials, ShadersLooksNamesUpAsResolutionDoes) {
  // The three names try capitals with an extension, capitals that the script itself uses, and
  // backslashes in a name that exists nowhere. The last one is not an error: the command still
  // returns 0.
  const TRun run = RunCli({"shaders", "--json", "--game", Path("game"), "MODELS/BOX/BODY.TGA", "textures/Upper/Case",
                        "models\\lamp\\none"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  const QJsonArray lookups = run.Json["lookups"].toArray();
  ASSERT_EQ(lookups.size(), 3);
  // Lower-cased, without its extension; stages with every field.
  const QJsonObject body = lookups[0].toObject();
  EXPECT_TRUE(body["found"].toBool());
  EXPECT_EQ(body["shaderNameFound"].toString(), "models/box/body");
  EXPECT_EQ(body["shaderFile"].toString(), "(pak0.pk3) scripts/box.shader");
  const QJsonArray stages = body["stages"].toArray();
  ASSERT_EQ(stages.size(), 3);
  EXPECT_EQ(stages[0].toObject()["name"].toString(), "models/box/body.tga");
  EXPECT_EQ(stages[0].toObject()["cull"].toInt(), 0);
  EXPECT_TRUE(stages[1].toObject()["lightMap"].toBool());
  // These are OpenGL's own constants: GL_ONE is 1 and GL_ONE_MINUS_SRC_ALPHA is 0x0303, which is
  // 771.
  EXPECT_EQ(stages[1].toObject()["blendSrc"].toInt(), 1);
  EXPECT_EQ(stages[1].toObject()["blendDst"].toInt(), 771);
  EXPECT_TRUE(stages[2].toObject()["animMap"].toBool());
  // An animated stage goes by the name of its first frame; b.tga does not show here.
  EXPECT_EQ(stages[2].toObject()["name"].toString(), "models/box/a.tga");
  // A name written with capitals in its file is found, as the game finds it.
  EXPECT_TRUE(lookups[1].toObject()["found"].toBool());
  // A lookup reports the name in lower case, while the listing of a file's shaders keeps the
  // capitals as written.
  EXPECT_EQ(lookups[1].toObject()["shaderNameFound"].toString(), "textures/upper/case");
  // A name without a shader keeps its place among the lookups, with an empty result, so the
  // answers stay in step with the arguments.
  EXPECT_EQ(lookups[2].toObject()["shaderNameFound"].toString(), "");
}

TEST_F(CliMaterials, ShadersRefusesWhatItCannotRead) {
  // A game folder that does not exist, a missing map archive beside a good game, and an unknown
  // option all give the same code, 2.
  EXPECT_EQ(RunCli({"shaders", "--game", Path("nothing")}).ExitCode, 2);
  EXPECT_EQ(RunCli({"shaders", "--game", Path("game"), "--map", Path("missing.pk3")}).ExitCode, 2);
  EXPECT_EQ(RunCli({"shaders", "--bogus"}).ExitCode, 2);
}

TEST_F(CliMaterials, MaterialsTellsWhereEachStageImageWasFound) {
  const TRun game = RunCli({"materials", "--json", "--game", Path("game"), "--from-game", "models/box/box.md3"});
  ASSERT_EQ(game.ExitCode, 0) << game.Errors;
  // A model is shown as its archive's file name, a slash and the entry. An image, further down,
  // has the archive's name without .pk3 and a colon instead.
  EXPECT_EQ(game.Json["model"].toString(), "pak0.pk3/models/box/box.md3");
  const QJsonObject body = game.Json["surfaces"].toArray()[0].toObject();
  EXPECT_EQ(body["name"].toString(), "body");
  EXPECT_EQ(Strings(body["shaderNames"]), QStringList{"models/box/body.tga"});
  // The shader is named after the entry's folder and the surface.
  EXPECT_EQ(body["source"].toInt(), 8 | 2 | 1 | 64);
  EXPECT_EQ(body["shaderFile"].toString(), "(pak0.pk3) scripts/box.shader");
  const QJsonArray stages = body["stages"].toArray();
  ASSERT_EQ(stages.size(), 3);
  EXPECT_TRUE(stages[0].toObject()["textured"].toBool());
  EXPECT_EQ(stages[0].toObject()["image"].toString(), "pak0:models/box/body.tga");
  EXPECT_FALSE(stages[1].toObject()["textured"].toBool());
  // The animation's first frame, a.tga, is in no archive, so the stage is still listed but has no
  // image.
  EXPECT_EQ(stages[2].toObject()["image"].toString(), "");
  // What the game would warn about: "cull front" is no word of its.
  EXPECT_EQ(Strings(body["notes"]), QStringList{"invalid cull parm 'front'"});

  // The missing animmap frame makes --strict fail; a lightmap does not.
  EXPECT_EQ(RunCli({"materials", "--strict", "--game", Path("game"), "--from-game", "models/box/box.md3"}).ExitCode, 3);

  const TRun map = RunCli({"materials", "--json", "--game", Path("game"), "--from-map", Path("game/etmain/mymap.pk3"),
                        "models/lamp/lamp.md3"});
  ASSERT_EQ(map.ExitCode, 0) << map.Errors;
  // An archive given as the map is shown as map.pk3, whatever its file is called; here it is
  // mymap.pk3.
  EXPECT_EQ(map.Json["model"].toString(), "map.pk3/models/lamp/lamp.md3");
  const QJsonObject glass = map.Json["surfaces"].toArray()[0].toObject();
  // The game's box has 8 | 2 | 1 | 64 = 75; the lamp gives the same without the 1, so 74.
  EXPECT_EQ(glass["source"].toInt(), 8 | 2 | 64);
  EXPECT_EQ(glass["stages"].toArray()[0].toObject()["image"].toString(), "map:models/lamp/glass.tga");
  EXPECT_TRUE(glass["notes"].toArray().isEmpty());
  EXPECT_EQ(map.Out.find("pelorim-cli-"), std::string::npos) << "the private folder shows";
}

// A mod over the game: its archive's image replaces the game's, and the
// model is still shown from the archive it is read from.
TEST_F(CliMaterials, TheModIsReadOverTheGame) {
  // The entry is spelled BODY.tga while the shader asks for body.tga, so this also checks that
  // case is ignored when an image is looked up. The file must be written before the run, into a
  // folder beside etmain.
  TPk3Builder().Add("models/box/BODY.tga", SolidTga(2, 2, {1, 2, 3, 255})).Write(Path("game/mymod/zz.pk3").toStdString());
  const TRun run = RunCli({"materials", "--json", "--game", Path("game"), "--mod", "mymod", "--from-game",
                           "models/box/box.md3"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Json["model"].toString(), "pak0.pk3/models/box/box.md3");
  const QJsonObject body = run.Json["surfaces"].toArray()[0].toObject();
  // The mod's folder stands before the archive's name, where the base game's image is plain
  // "pak0:". The entry keeps the archive's spelling, not the shader's.
  EXPECT_EQ(body["stages"].toArray()[0].toObject()["image"].toString(), "mymod/zz:models/box/BODY.tga");
  // The name given to --mod has to be a folder in the game folder; nomod is not, so the command
  // refuses to start with code 2.
  EXPECT_EQ(RunCli({"materials", "--game", Path("game"), "--mod", "nomod", "--from-game", "models/box/box.md3"}).ExitCode,
            2);
  EXPECT_EQ(RunCli({"materials", "--mod", "mymod", "loose.md3"}).ExitCode, 2);
}

TEST_F(CliMaterials, MaterialsSumsUpAndStrictFailsForWhatWasNotFound) {
  // No script and no image in the game has this name, which makes the row below that falls back to
  // the default image.
  Dir.WriteFile("loose/white.md3", Box("plate", "textures/none/nothing"));
  // The plain run returns 0 in all three rows, even with something missing; StrictExitCode is what
  // the same arguments give once --strict is added.
  const struct {
    QStringList Args;
    int StrictExitCode;
    std::string Marked, LastLine;
  } cases[] = {
      {{"--game", Path("game"), "--from-map", Path("game/etmain/mymap.pk3"), "models/lamp/lamp.md3"},
       0, "", "1 surface: every material found"},
      {{"--game", Path("game"), "--from-game", "models/box/box.md3"}, 3, "MISSING: no image found",
       "1 surface: 1 image missing"},
      // Neither a shader nor an image: drawn with the default image, which strict refuses too.
      {{"--game", Path("game"), Path("loose/white.md3")}, 3, "nothing found (drawn with the default image)",
       "1 surface: 1 shader not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.LastLine);
    const TRun plain = RunCli(QStringList{"materials"} + c.Args);
    ASSERT_EQ(plain.ExitCode, 0) << plain.Errors;
    EXPECT_NE(plain.Out.find(c.Marked), std::string::npos) << plain.Out;
    // Cuts out the last line. The search starts at size - 2 to step over the final line break: in
    // "a\nb\n" it starts at 2, finds the break at 1 and leaves "b\n". With a single line rfind
    // gives npos, and npos + 1 wraps to 0, which keeps the whole text.
    EXPECT_EQ(plain.Out.substr(plain.Out.rfind('\n', plain.Out.size() - 2) + 1), c.LastLine + "\n");
    EXPECT_EQ(RunCli(QStringList{"materials", "--strict"} + c.Args).ExitCode, c.StrictExitCode);
  }
}

// A shader its engine refuses (tr_shader.c ParseShader: a word it does not
// know) is drawn with the default image, and materials says why.
TEST_F(CliMaterials, MaterialsSaysWhyTheGameRefusedAShader) {
  // A loose script can be read here because no archive holds a scripts/refused.shader that would
  // hide it, as happens to common.shader. The word diffusemap comes before the first stage, so the
  // refusal is about the shader's own keywords.
  Dir.WriteFile("game/etmain/scripts/refused.shader", "textures/bad/diffuse { diffusemap d.tga { map d.tga } }\n");
  Dir.WriteFile("loose/bad.md3", Box("plate", "textures/bad/diffuse"));
  const QStringList args{"materials", "--game", Path("game"), Path("loose/bad.md3")};
  const TRun text = RunCli(args);
  ASSERT_EQ(text.ExitCode, 0) << text.Errors;
  EXPECT_NE(text.Out.find("  stage 0     *default"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("  refused     unknown keyword 'diffusemap': the game draws the default image\n"),
            std::string::npos)
      << text.Out;
  // Puts --json straight after the command's name and keeps the other arguments, so both runs look
  // at the same model and must give the same reason.
  const TRun json = RunCli(QStringList{args[0], "--json"} + args.mid(1));
  ASSERT_EQ(json.ExitCode, 0) << json.Errors;
  EXPECT_EQ(json.Json["surfaces"].toArray()[0].toObject()["refused"].toString(),
            "unknown keyword 'diffusemap': the game draws the default image");
}

TEST_F(CliMaterials, AnEntryNotInTheArchiveIsNamedAsGiven) {
  // Errors call the map archive by its real file name, mymap.pk3, unlike the reports, which show
  // map.pk3.
  const struct {
    QStringList Args;
    std::string Error;
  } cases[] = {
      {{"--from-game", "models/nothere.md3"}, "models/nothere.md3 is not in the game"},
      {{"--from-map", Path("game/etmain/mymap.pk3"), "models/nothere.md3"}, "models/nothere.md3 is not in mymap.pk3"},
  };
  for (const auto& c : cases) {
    const TRun run = RunCli(QStringList{"materials", "--game", Path("game")} + c.Args);
    EXPECT_EQ(run.ExitCode, 2);
    // The last line: the toolkit may warn before it about the environment.
    EXPECT_TRUE(run.Errors.ends_with("\npelorim-cli materials: " + c.Error + "\n") ||
                run.Errors == "pelorim-cli materials: " + c.Error + "\n")
        << run.Errors;
  }
}

TEST_F(CliMaterials, MaterialsExitCodes) {
  Dir.WriteFile("bad.md3", "not a model");
  // Code 1 is for a file that was found but is no model; a file that is not there, on the next
  // line, gives 2.
  EXPECT_EQ(RunCli({"materials", Path("bad.md3")}).ExitCode, 1);
  EXPECT_EQ(RunCli({"materials", Path("none.md3")}).ExitCode, 2);
  EXPECT_EQ(RunCli({"materials", "--from-game", "models/box/box.md3"}).ExitCode, 2); // no game
  // bad.md3 alone gives 1, so the 2 here shows that the value of --gamma is judged before the
  // model is.
  EXPECT_EQ(RunCli({"materials", "--gamma", "x", Path("bad.md3")}).ExitCode, 2);
}

TEST_F(CliMaterials, ShotDrawsTheModelTexturedWithGamma) {
  const QString out = Path("shot.png");
  // Sky, tags, the upright turn and lighting are switched off so that the pixel measured below
  // depends on the image and the gamma alone.
  const TRun run = RunCli({"shot", "-o", out, "--sky", "off", "--tags", "off", "--upright", "off", "--size", "64x64", "--gamma", "2",
                        "--lighting", "off", "--game", Path("game"), "--from-game", "models/box/crate.md3"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  const QImage image(out);
  // A QImage is null when its file is missing or cannot be decoded; its pixels must not be read
  // then.
  ASSERT_FALSE(image.isNull());
  // The triangle covers the upper right half; its image, found without a
  // shader, is drawn unlit, brightened by 2.
  const QColor centre = image.pixelColor(44, 20);
  // The image's colour is 100, 150, 200. Doubled it is 200, 300, 400, which does not fit into a
  // byte; scaling all three by 255/400 gives about 127, 191 and 255 and keeps the hue. Cutting
  // each channel off at 255 would give 200, 255, 255 instead.
  EXPECT_NEAR(centre.red(), 127, 3);
  EXPECT_NEAR(centre.green(), 191, 3);
  EXPECT_NEAR(centre.blue(), 255, 3);
}

// A compressed model resolves and draws exactly as the MD3 it stands for,
// from the game archive and from a map archive.
TEST_F(CliMaterials, CompressedModelsGetTheMaterialsOfTheirMd3) {
  // Both lists end where the entry's name has to follow: --from-game takes the entry, --from-map
  // takes the archive and then the entry. Options added at the end would break that.
  const QStringList game = {"--json", "--game", Path("game"), "--from-game"};
  const QStringList map = {"--json", "--game", Path("game"), "--from-map", Path("game/etmain/mymap.pk3")};
  for (const auto& [where, entry] : {std::pair{game, QString("models/box/box")}, {map, QString("models/lamp/lamp")}}) {
    const TRun md3 = RunCli(QStringList{"materials"} + where + QStringList{entry + ".md3"});
    const TRun mdc = RunCli(QStringList{"materials"} + where + QStringList{entry + ".mdc"});
    ASSERT_EQ(mdc.ExitCode, 0) << mdc.Errors;
    EXPECT_TRUE(mdc.Json["model"].toString().endsWith(entry + ".mdc"));
    // Compares the surfaces in depth: names, sources, stages and images all have to agree. The
    // model's own name is left out, since its extension differs.
    EXPECT_EQ(mdc.Json["surfaces"], md3.Json["surfaces"]);
    // Two models that both lack their image would also be equal, so the first stage must really
    // have one.
    EXPECT_TRUE(mdc.Json["surfaces"].toArray()[0].toObject()["stages"].toArray()[0].toObject()["textured"].toBool());
  }
  QImage shots[2];
  // Draws the crate twice with the same options, first from the MD3 and then from the MDC.
  for (const int i : {0, 1}) {
    const QString out = Path("shot" + std::to_string(i) + ".png");
    const TRun run = RunCli({"shot", "-o", out, "--sky", "off", "--tags", "off", "--upright", "off", "--size", "64x64",
                             "--game", Path("game"), "--from-game", i == 0 ? "models/box/crate.md3" : "models/box/crate.mdc"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    shots[i] = QImage(out);
  }
  ASSERT_FALSE(shots[1].isNull());
  EXPECT_EQ(shots[1], shots[0]);
  // 200 is the blue that crate.tga is filled with; a white surface would be well above it.
  EXPECT_NEAR(shots[1].pixelColor(44, 20).blue(), 200, 3); // textured, not white
}

TEST_F(CliMaterials, MaterialsListsTheEffectsEachStageHas) {
  // Defines models/box/body again, and --shader-list lets it win over pak0.pk3. The first stage
  // has a frame that exists and one that does not, the second has settings without an animation,
  // and the third has nothing but an image.
  Dir.WriteFile("mine/effects.shader",
                "models/box/body\n{\ndeformVertexes move 0 0 2 sin 0 1 0 0.5\nsort additive\n"
                "{\nanimMap 8 models/box/body.tga models/box/none.tga\nblendFunc add\n"
                "rgbGen wave sin 0.5 0.5 0 1\ntcMod scroll 0.5 0\ntcMod rotate 30\n}\n"
                "{\nmap models/box/body.tga\ntcGen environment\nalphaGen const 0.25\ndepthWrite\n}\n"
                "{\nmap models/box/body.tga\n}\n}\n");
  const TRun run = RunCli({"materials", "--json", "--game", Path("game"), "--shader-list", Path("mine/effects.shader"),
                           "--from-game", "models/box/box.md3"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  const QJsonObject body = run.Json["surfaces"].toArray()[0].toObject();
  const QJsonArray stages = body["stages"].toArray();
  ASSERT_EQ(stages.size(), 3);
  // The existing keys are unchanged beside them.
  EXPECT_TRUE(stages[0].toObject()["animMap"].toBool());
  // The short form "blendFunc add" has to arrive as the OpenGL factor GL_ONE, which is 1.
  EXPECT_EQ(stages[0].toObject()["blendSrc"].toInt(), 1);

  // Compact JSON lists the keys in alphabetical order.
  const auto compact = [](const QJsonValue& value) {
    // Turns a whole object into one line of text, so a comparison also fails for a key too many,
    // not just for a wrong value.
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
  };
  // Each frame has its own textured flag, in the order of the frames, so the missing none.tga
  // shows as the false. "wave sin 0.5 0.5 0 1" is read as base, amplitude, phase and frequency.
  // The tcMods stay in the order of the script, scroll before rotate.
  EXPECT_EQ(compact(stages[0].toObject()["effects"]),
            R"({"animMap":{"frames":["models/box/body.tga","models/box/none.tga"],"frequency":8,)"
            R"("textured":[true,false]},"blendFunc":true,)"
            R"("rgbGen":{"kind":"wave","wave":{"amplitude":0.5,"base":0.5,"frequency":1,"func":"sin","phase":0}},)"
            R"("tcMods":[{"kind":"scroll","s":0.5,"t":0},{"degrees":30,"kind":"rotate"}]})");
  EXPECT_EQ(compact(stages[1].toObject()["effects"]),
            R"({"alphaGen":{"kind":"const","value":0.25},"depthWrite":true,"tcGen":{"kind":"environment"}})");
  EXPECT_EQ(compact(stages[2].toObject()["effects"]), "{}");
  // In "move 0 0 2 sin 0 1 0 0.5" the first three numbers are the vector; after the function come
  // base 0, amplitude 1, phase 0 and frequency 0.5. "sort additive" is given as the number 10.
  EXPECT_EQ(compact(body["effects"]),
            R"({"deforms":[{"kind":"move","vector":[0,0,2],)"
            R"("wave":{"amplitude":1,"base":0,"frequency":0.5,"func":"sin","phase":0}}],"sort":10})");

  // A stage without effect lines has an empty object; the sort is the game's default.
  const TRun plain = RunCli({"materials", "--json", "--game", Path("game"), "--from-game", "models/box/box.md3"});
  const QJsonObject plainBody = plain.Json["surfaces"].toArray()[0].toObject();
  EXPECT_EQ(compact(plainBody["stages"].toArray()[0].toObject()["effects"]), "{}");
  // The sort is reported although the script has no sort line. Its cull lines add no key here.
  EXPECT_EQ(compact(plainBody["effects"]), R"({"sort":3})");
}
