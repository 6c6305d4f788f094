// pelorim-fuzz-seeds FOLDER: writes the seed corpus of every fuzz target into
// FOLDER/<target>/, each seed a small file made by the project's own
// builders (never a file from a game). Run it again after changing a seed:
//   cmake --build build --target pelorim-fuzz-seeds && build/pelorim-fuzz-seeds fuzz/corpus
#include "model/uMD3.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/MdcBuilder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TgaWriter.h"

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The constructor makes the folder with its parents, throwing when it cannot, so Write can open
// files in it directly. A rerun replaces seeds of the same name and leaves files with other names
// in place.
class TSeedFolder {
public:
  TSeedFolder(const fs::path& root, const std::string& target) : FDir(root / target) {
    fs::create_directories(FDir);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(FDir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

private:
  fs::path FDir;
};

// ---------------------------------------------------------------- MD3

TMd3Builder TaggedModel() {
  // Shared by the md3 seeds "tagged", "reordered" and "compressed" and by the pk3 seed "map", so a
  // change here alters all four. The first surface has to keep three vertices: the compressed seed
  // refills it with three per frame while keeping its triangle 0, 1, 2.
  TMd3Builder b;
  b.Name = "models/seed.md3";
  b.AddFrames(2);
  b.AddTag("tag_head", {{1, 2, 3}, {4, 5, 6}});
  // The axis rows are a quarter turn about the third axis, so this tag carries a real rotation and
  // not just an offset.
  b.AddTag("tag_weapon", {{7, 8, 9}}, {{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}});
  b.AddSurface("body").AddShader("textures/body.tga")
      .AddVertex({0, 0, 0}, 0, 0, 0x1234).AddVertex({1, 0, 0}, 1, 0).AddVertex({0, 1, 0}, 0, 0.25f)
      .AddTriangle(0, 1, 2);
  // A square of two triangles sharing the edge 0-2, with two shaders on the one surface.
  b.AddSurface("head").AddShader("textures/head.tga").AddShader("textures/glow.tga", 3)
      .AddVertex({0, 0, 1}, 0, 0).AddVertex({1, 0, 1}, 1, 0).AddVertex({1, 1, 1}, 1, 1).AddVertex({0, 1, 1}, 0, 1)
      .AddTriangle(0, 1, 2).AddTriangle(0, 2, 3);
  return b;
}

void WriteMd3Seeds(const fs::path& root) {
  const TSeedFolder seeds(root, "md3");
  TMd3Builder empty;
  seeds.Write("empty", empty.Build());
  seeds.Write("tagged", TaggedModel().Build());
  TMd3Builder reordered = TaggedModel();
  // Surfaces come ahead of tags and frames, and below, vertices ahead of shaders in the first
  // surface: a reader has to go by the stored offsets, not by an assumed order.
  reordered.Order = {TMd3Section::Surfaces, TMd3Section::Tags, TMd3Section::Frames};
  reordered.Gap = 4;
  reordered.Surfaces[0].Order = {TMd3SurfaceSection::Vertices, TMd3SurfaceSection::TexCoords,
                                 TMd3SurfaceSection::Triangles, TMd3SurfaceSection::Shaders};
  seeds.Write("reordered", reordered.Build());
  TMd3Builder ownFrames;
  ownFrames.AddFrames(3);
  // The surface states 1 frame while the model has 3, so the two counts disagree. With a single
  // vertex, the triangle can only name index 0 three times.
  ownFrames.AddSurface("one").AddVertex({0, 0, 0}, 0, 0).AddTriangle(0, 0, 0).NumFrames = 1;
  seeds.Write("surface-frames", ownFrames.Build());

  // The compressed form: frames compressed against a base frame, a second
  // base frame where the vertices move too far, and frames sharing one.
  TMd3Builder moving = TaggedModel();
  // Two frames on top of TaggedModel's two make the four that the loop below fills: 4 x 3 = 12
  // vertices.
  moving.AddFrames(2);
  TMd3SurfaceSpec& body = moving.Surfaces[0];
  body.Vertices.clear();
  // Frame by frame, so vertex v of frame f lands at index f * 3 + v. Vertex 2 of frame 1 gets x =
  // 2 * 64 + 5 = 133 and y = 2; in frame 3 its y jumps to 2000, the far move that calls for the
  // second base frame.
  for (int f = 0; f < 4; ++f)
    for (int v = 0; v < 3; ++v)
      body.Vertices.push_back({int16_t(v * 64 + f * 5), int16_t(f == 3 ? 2000 : v), 0, uint16_t(0x1234 + f)});
  seeds.Write("compressed", TMdcBuilder(moving).Build());
  TMdcBuilder shared(ownFrames);
  shared.ShareUnchangedFrames = true;
  seeds.Write("compressed-shared", shared.Build());
}

// ---------------------------------------------------------------- images

std::string Pixel(uint8_t b, uint8_t g, uint8_t r) { return {char(b), char(g), char(r)}; }

void WriteTgaSeeds(const fs::path& root) {
  const TSeedFolder seeds(root, "tga");
  seeds.Write("rgb", UncompressedTga(2, 2, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}}));
  seeds.Write("rgba", UncompressedTga(2, 1, {{10, 20, 30, 40}, {50, 60, 70, 80}}, true));
  TTgaHeader runs;
  runs.ImageType = 10;
  runs.Width = 4;
  runs.Height = 2;
  // In a packet's first byte the high bit marks a run and the low seven bits hold the count less
  // one. 0x83 repeats one pixel 4 times and 0x03 announces 4 literal pixels, together the 8 pixels
  // of 4 x 2.
  seeds.Write("runs", TgaFile(runs, "\x83" + Pixel(1, 2, 3) + "\x03" + Pixel(4, 5, 6) + Pixel(7, 8, 9) +
                                        Pixel(1, 1, 1) + Pixel(2, 2, 2)));
  // The pixels start 9 bytes after the header: 3 of id text, then a colour map of 2 entries at 3
  // bytes. The pixels still carry their own three-byte colours, so the map is only there to be
  // skipped. The descriptor sets bits 4 and 5, which put the first pixel at the top right.
  TTgaHeader mapped;
  mapped.IdLength = 3;
  mapped.ColourMapType = 1;
  mapped.ColourMapLength = 2;
  mapped.ColourMapEntryBits = 24;
  mapped.Width = 1;
  mapped.Height = 2;
  mapped.Descriptor = 0x30;
  seeds.Write("id-map-origin", TgaFile(mapped, "abc" + Pixel(9, 9, 9) + Pixel(8, 8, 8) + Pixel(1, 2, 3) +
                                                   Pixel(4, 5, 6)));
}

void WriteJpegSeeds(const fs::path& root) {
  const TSeedFolder seeds(root, "jpeg");
  seeds.Write("two-band", TwoBandJpeg(16, 8, 250, 0, 0, 0, 0, 250));
  // Neither 17 nor 9 is a multiple of 8, so the blocks at the right and bottom edges are only
  // partly covered. The casts wrap on purpose to vary the colours: at i = 52, 260 becomes 4.
  std::vector<uint8_t> odd;
  for (int i = 0; i < 17 * 9; ++i) odd.insert(odd.end(), {uint8_t(i * 5), uint8_t(i * 3), uint8_t(255 - i)});
  seeds.Write("odd-size", JpegFile(17, 9, odd));
  seeds.Write("progressive", ProgressiveGreyJpeg(16, 16, 0));
  seeds.Write("progressive-refined", ProgressiveGreyJpeg(8, 8, 1));
}

void WriteBmpSeeds(const fs::path& root) {
  const TSeedFolder seeds(root, "bmp");
  QImage colour(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) colour.setPixel(x, y, qRgb(40 * x, 100 * y, 200));
  seeds.Write("rgb", BmpFile(colour));
  QImage paletted(2, 2, QImage::Format_Indexed8);
  // The table has to be set before setPixel, which takes an index for this format and refuses one
  // outside the table. Index 1 fills the picture with blue and index 0 makes one corner red.
  paletted.setColorTable({qRgb(200, 0, 0), qRgb(0, 0, 200)});
  paletted.fill(1);
  paletted.setPixel(0, 0, 0);
  seeds.Write("paletted", BmpFile(paletted));
  // Nine pixels at one bit each spill into a second byte per row, with just one bit of it used.
  QImage mono(9, 2, QImage::Format_Mono);
  mono.fill(0);
  mono.setPixel(3, 1, 1);
  seeds.Write("mono", BmpFile(mono));
}

// ---------------------------------------------------------------- archives

void WritePk3Seeds(const fs::path& root) {
  const TSeedFolder seeds(root, "pk3");
  const fs::path work = fs::temp_directory_path() / "pelorim-fuzz-seeds.pk3";
  // The builder writes to a path, while the seed is wanted as bytes, so the archive goes through a
  // file that is read back and removed. Both archives can therefore use the same path.
  const auto archive = [&work](const TPk3Builder& builder) {
    builder.Write(work.string());
    std::ifstream in(work, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(work);
    return bytes;
  };
  seeds.Write("map", archive(TPk3Builder()
                                 .AddFolder("models/")
                                 .Add("models/mapobjects/box.md3", TaggedModel().Build())
                                 .Add("scripts/box.shader", "textures/box\n{\n  { map textures/box.tga }\n}\n")
                                 .Add("textures/box.tga", SolidTga(2, 2, {1, 2, 3}), TPk3Method::Stored)));
  // Names that are not plain relative ASCII paths: backslashes as separators, a leading "../", and
  // one accented letter in two encodings, 0x82 in code page 437 and C3 A9 in UTF-8.
  seeds.Write("names", archive(TPk3Builder()
                                   .Add("maps\\old\\m.md3", "M", TPk3Method::Stored)
                                   .Add("../evil.md3", "E")
                                   .Add("models/\x82t\x82.md3", "cp437")
                                   .Add(TPk3EntrySpec{"utf8/\xC3\xA9.md3", "utf8", TPk3Method::Deflated, true})
                                   .Add(TPk3EntrySpec{"locked.md3", "L", TPk3Method::Stored, false, true})));
}

// ---------------------------------------------------------------- settings

void WriteSettingsSeeds(const fs::path& root) {
  const TSeedFolder seeds(root, "settings");
  seeds.Write("written", "[Game]\nGameDir=/games/et/\n[ShaderList]\nShaderList0=/maps/a.shader\n"
                         "ShaderList1=/maps/b.shader\n[Texturing]\nGamma=1.5\n");
  // Differs from "written" in letter case, blanks around "=", a list key without a number, an
  // empty value, a signed number with an exponent, and a section the other seed lacks.
  seeds.Write("by-hand", "; comment\n[game]\ngamedir = /games/et\n\n[ShaderList]\nzeta=/z.shader\nShaderList7=\n"
                         "[Texturing]\nGamma=+2.5e0\n[Other]\nKept=yes\n");
  // Starts with a UTF-8 byte order mark and ends lines with CR LF. 3.5e38 fits a double but lies
  // above the largest float, about 3.4e38.
  seeds.Write("odd", "\xEF\xBB\xBF[Texturing]\r\nGamma=3.5e38\r\n[ShaderList]\r\nx=<<<END\r\nmulti\r\nEND\r\n");
}

// ---------------------------------------------------------------- tags

void WriteTagsSeeds(const fs::path& root) {
  const TSeedFolder seeds(root, "tags");
  // The braces zero the name's unused bytes, so the record comes out the same in each run. It is a
  // raw copy of TMD3Tag and follows that struct's layout.
  TMD3Tag tag{};
  std::snprintf(tag.Name, sizeof tag.Name, "tag_weapon");
  tag.Origin = {1, 2, 3};
  tag.Axis[0] = {1, 0, 0};
  tag.Axis[1] = {0, 1, 0};
  tag.Axis[2] = {0, 0, 1};
  const std::string record(reinterpret_cast<const char*>(&tag), sizeof tag);
  // 16 bytes in all. The zeros need the counted constructor, since a literal would end at the
  // first one.
  const std::string header = "TAG3" + std::string(12, '\0');
  seeds.Write("two", header + record + record);
  // The 50 trailing bytes are fewer than a record takes, so the file ends inside a third one.
  seeds.Write("two-and-a-half", header + record + record + std::string(50, 'x'));
  seeds.Write("header-only", header);
  seeds.Write("not-a-tag-file", "TAG4" + std::string(12, '\0') + record);
}

// ---------------------------------------------------------------- shaders and skins

void WriteShaderSeeds(const fs::path& root) {
  const TSeedFolder seeds(root, "shader");
  seeds.Write("stages", "// a comment\ntextures/seed/wall\n{\n  cull none\n  qer_alphafunc greater 0.5\n"
                        "  {\n    map textures/seed/wall.tga\n    alphafunc GE128\n  }\n  {\n    map $lightmap\n"
                        "    blendfunc GL_DST_COLOR GL_ZERO\n  }\n  {\n    animmap 10 a.tga b.tga\n"
                        "    blendfunc add\n    tcgen environment\n  }\n  {\n    clampmap c.tga\n"
                        "    blendfunc\tgl_one\tgl_one_minus_src_alpha\n  }\n}\n");
  seeds.Write("implicit", "textures/seed/glass\r\n{\r\nimplicitMask -\r\n}\r\nmodels/seed/x\r\n{\r\n"
                          "implicitMap models/seed/x.tga\r\n{\r\nvideomap v.roq\r\n}\r\n}\r\n");
  // Two closing braces come before any opening one, and after "b" three open and one closes,
  // leaving two open at the end.
  seeds.Write("unbalanced", "a\n}\n}\nb {\n{\n{ }\nmap x\n");
  // Braces and directives share lines, a block comment spans a line break, a quoted name holds a
  // blank, and animMap lists 18 images.
  seeds.Write("one-line", "models/seed/y { /* c\n */ cull back { map x.tga rgbGen identity }\n{map y.tga\n"
                          "tcMod swap } }\nmodels/seed/z { nofog implicitBlend \"a b.tga\" { animMap 4 a b c d e f g h i j "
                          "k l m n o p q r\ndeformVertexes wave -10 sin 0 1 0 1\n} }\n");
}

void WriteSkinSeeds(const fs::path& root) {
  const TSeedFolder seeds(root, "skin");
  // Mixes line ends, blanks and letter case, and includes an empty shader name, a line without a
  // comma and one with two.
  seeds.Write("default", "h_head,models/players/seed/head.tga\r\n tag_head,\n U_Torso , \"Models/Seed/Upper\"\n"
                         "//comment, kept\nno comma\nl_legs,a,b\n");
  seeds.Write("engines", "/* old, gone */ gun_1 ,models/gun.tga // note\nTAG_weapon, md3_hat,models/hat.md3\n"
                         "\"h head\" \"quoted shader\",,\n");
}

// ---------------------------------------------------------------- players

void WriteAnimationCfgSeeds(const fs::path& root) {
  const TSeedFolder seeds(root, "animcfg");
  std::string game = "// seed\nsex m\nfootsteps boot\nheadoffset 0 0 -2\nfixedlegs\n";
  for (int i = 0; i < 25; ++i) game += std::to_string(i * 10) + "\t" + (i == 16 ? "-8" : "8") + "\t4\t" + (i == 3 ? "0" : "15") + "\t// a\n";
  seeds.Write("game", game);
  // Two more lines make 27, parted by blanks instead of tabs, one with a fractional last number.
  seeds.Write("optional", game + "250 5 0 20.5\n260 5 5 20\n");
  // Stops after two lines, the second with a letter where a number belongs.
  seeds.Write("short", "0 1 0 10\n10 2 x 10\n");
}

} // namespace

// The writers fill separate subfolders, so their order is free. No application object is needed,
// as QImage works without one.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pelorim-fuzz-seeds FOLDER\n";
    return 2;
  }
  const fs::path root = argv[1];
  WriteMd3Seeds(root);
  WriteTgaSeeds(root);
  WriteJpegSeeds(root);
  WriteBmpSeeds(root);
  WritePk3Seeds(root);
  WriteSettingsSeeds(root);
  WriteTagsSeeds(root);
  WriteShaderSeeds(root);
  WriteAnimationCfgSeeds(root);
  WriteSkinSeeds(root);
  return 0;
}
