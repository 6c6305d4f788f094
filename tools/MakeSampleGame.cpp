// Makes Pelorim's sample game: a small game folder in the layout the program
// expects, so that it has something to show without a game installation.
// Every model, picture and script is the project's own: geometry and
// pictures are made here, the scripts, skins and animation.cfg are written by
// hand in tools/sample/, which mirrors the output's layout.
//
//   pelorim_make_sample SOURCE OUTPUT      (the build runs it: build/sample)
//
// OUTPUT/game/etmain/pak0.pk3               the game archive
// OUTPUT/game/etmain/scripts/               a loose script (no archive has its name)
// OUTPUT/game/etmain/models/…/crate_stencil.tga  a loose image of the game, in no archive
// OUTPUT/game/etmain/sample_garden.pk3      a map archive with its own script
// OUTPUT/models/urn/                        a loose model, its images, a skin
// OUTPUT/shaderlist/sample_list.shader      a shader list

#include "tools/SampleImages.h"
#include "tools/SampleModels.h"
#include "tools/SampleOutput.h"
#include "tools/SampleTextures.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kPak0 = "game/etmain/pak0.pk3/";
const std::string kMap = "game/etmain/sample_garden.pk3/";
const std::string kGenerator = "models/mapobjects/sample/generator/";
const std::string kCommon = "models/mapobjects/sample/common/";
const std::string kPlayer = "models/players/sample/";

// MD3 files go through a file, as the writer makes them.
std::string ModelBytes(const TSampleModel& model, const fs::path& scratch) {
  WriteModel(model, scratch.string());
  std::string bytes = ReadWholeFile(scratch);
  fs::remove(scratch);
  return bytes;
}

void PutGameArchive(TSampleOutput& out, const fs::path& source, const fs::path& scratch) {
  const auto model = [&](const std::string& path, const TSampleModel& m) { out.Put(kPak0 + path, ModelBytes(m, scratch)); };
  model(kGenerator + "generator.md3", Generator());
  out.Put(kPak0 + kGenerator + "generator_metal.jpg", Jpeg(GeneratorMetal()));
  out.Put(kPak0 + kGenerator + "generator_badge.tga", TgaRaw(GeneratorBadge(), false));
  out.Put(kPak0 + kGenerator + "generator_glow.tga", TgaRunLength(GeneratorGlow(), true));
  for (int frame = 1; frame <= 4; ++frame)
    out.Put(kPak0 + kGenerator + "generator_lamps" + std::to_string(frame) + ".tga", TgaRaw(GeneratorLamps(frame), true));
  // The model names plinth.tga; only the JPEG exists.
  out.Put(kPak0 + kGenerator + "plinth.jpg", Jpeg(Plinth()));

  out.Put(kPak0 + kCommon + "reflection.tga", TgaRunLength(ReflectionSky(), true));
  out.Put(kPak0 + kCommon + "steel.jpg", Jpeg(BrushedSteel()));
  out.Put(kPak0 + kCommon + "stone.jpg", Jpeg(StoneBlocks()));

  model("models/mapobjects/sample/crate/crate.md3", Crate());
  out.Put(kPak0 + "models/mapobjects/sample/crate/crate_wood.tga", TgaRunLength(CrateWood(), false));

  model("models/mapobjects/sample/tree/tree.md3", Tree());
  out.Put(kPak0 + "models/mapobjects/sample/tree/bark.tga", TgaRunLength(Bark(), false));
  out.Put(kPak0 + "models/mapobjects/sample/tree/leaves.tga", TgaRaw(Leaves(), true));

  model("models/mapobjects/sample/flag/flag.md3", Flag());
  out.Put(kPak0 + "models/mapobjects/sample/flag/cloth.tga", TgaRaw(FlagOfTheGame(), false));
  out.Put(kPak0 + "models/mapobjects/sample/flag/cloth_pelorim.tga", TgaRunLength(FlagOfPelorim(), false));

  const std::string effects = "models/mapobjects/sample/effects/";
  model(effects + "beacon.md3", Beacon());
  out.Put(kPak0 + effects + "energy_band.tga", TgaRunLength(EnergyBand(), false));
  out.Put(kPak0 + effects + "core_glow.tga", TgaRaw(CoreGlow(), false));
  out.Put(kPak0 + effects + "shell.tga", TgaRunLength(ShellLattice(), false));
  for (int frame = 1; frame <= 4; ++frame)
    out.Put(kPak0 + effects + "flame" + std::to_string(frame) + ".tga", TgaRunLength(Flame(frame), false));
  out.Put(kPak0 + effects + "glass.tga", TgaRaw(GlassPane(), true));

  const TFigure figure = Figure(ReadAnimationConfig(ReadWholeFile(source / (kPak0 + kPlayer + "animation.cfg"))));
  model(kPlayer + "lower.md3", figure.Lower);
  model(kPlayer + "upper.md3", figure.Upper);
  model(kPlayer + "head.md3", figure.Head);
  out.Put(kPak0 + kPlayer + "suit_blue.tga", TgaRunLength(Suit(Rgb(52, 84, 150)), false));
  out.Put(kPak0 + kPlayer + "suit_red.tga", TgaRunLength(Suit(Rgb(150, 44, 40)), false));
  out.Put(kPak0 + kPlayer + "armour.jpg", Jpeg(Armour(Rgb(214, 214, 206))));
  out.Put(kPak0 + kPlayer + "armour_red.jpg", Jpeg(Armour(Rgb(196, 64, 48))));
  out.Put(kPak0 + kPlayer + "visor.tga", TgaRaw(Visor(Rgb(40, 110, 170)), false));
  out.Put(kPak0 + kPlayer + "visor_red.tga", TgaRaw(Visor(Rgb(190, 80, 30)), false));

  const std::string rifle = "models/weapons2/sample_rifle/";
  model(rifle + "sample_rifle.md3", Rifle());
  out.Put(kPak0 + rifle + "rifle.tga", TgaRunLength(RifleMetalAndWood(), false));
}

void PutMapArchive(TSampleOutput& out, const fs::path& scratch) {
  out.Put(kMap + "models/mapobjects/sample_garden/lamppost.md3", ModelBytes(LampPost(), scratch));
  out.Put(kMap + "models/mapobjects/sample_garden/iron.tga", TgaRunLength(LampIron(), false));
  out.Put(kMap + "models/mapobjects/sample_garden/globe.tga", TgaRaw(LampGlass(), false));
}

void PutLooseFiles(TSampleOutput& out, const fs::path& scratch) {
  // A loose file of the game: no archive holds it, so every engine finds it
  // in the base folder whatever its order of archives and loose files.
  out.Put("game/etmain/models/mapobjects/sample/crate/crate_stencil.tga", TgaRaw(CrateStencil(), false));
  out.Put("models/urn/urn.md3", ModelBytes(Urn(), scratch));
  out.Put("models/urn/urn_glaze.tga", TgaRaw(UrnGlaze(), false));
  out.Put("models/urn/urn_gold.tga", TgaRunLength(UrnGold(), false));
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE OUTPUT\n", argv[0]);
    return 2;
  }
  try {
    const fs::path source = argv[1], output = argv[2];
    fs::create_directories(output);
    const fs::path scratch = output / "scratch.md3";
    TSampleOutput out;
    out.PutTree(source);
    PutGameArchive(out, source, scratch);
    PutMapArchive(out, scratch);
    PutLooseFiles(out, scratch);
    out.Write(output, {"game", "models", "shaderlist"});
    std::printf("sample game written to %s\n", output.string().c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pelorim_make_sample: %s\n", error.what());
    return 1;
  }
}
