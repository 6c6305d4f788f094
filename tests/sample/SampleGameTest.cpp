// The sample game the build makes (build/sample): its archives open, its
// models load with the program's loader and face the right way, its images
// decode with the program's decoders, and every image or shader its scripts
// and skins name is there.

#include "archive/GameSearchPath.h"
#include "archive/PK3Archive.h"
#include "gfx/ImageDecoders.h"
#include "materials/uShaderEffects.h"
#include "materials/uShaderParser.h"
#include "model/uMD3.h"
#include "tests/support/TempDir.h"
#include "tools/SampleMesh.h"
#include "tools/SampleOutput.h"
#include "tools/SampleTextures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both paths end in a slash, so names are appended directly. kEtmain is built from kSample and
// must stay below it, as initialisation follows the order of definition.
const std::string kSample = PELORIM_SAMPLE_DIR "/";
const std::string kEtmain = kSample + "game/etmain/";

// Both archives, extracted once for the whole suite.
class SampleGame : public ::testing::Test {
protected:
  // The directory object has to exist before Pak0() or Map() is called, since both dereference it.
  // Separate subfolders keep the archives apart, so a test can tell which of them holds a file.
  static void SetUpTestSuite() {
    FExtracted = std::make_unique<TTempDir>();
    ExtractFromArchive(kEtmain + "pak0.pk3", Pak0(), {"*"});
    ExtractFromArchive(kEtmain + "sample_garden.pk3", Map(), {"*"});
  }
  static void TearDownTestSuite() { FExtracted.reset(); }

  static std::string Pak0() { return FExtracted->Dir() + "pak0/"; }
  static std::string Map() { return FExtracted->Dir() + "map/"; }

  // Every file below folder, as paths relative to it.
  static std::vector<std::string> FilesBelow(const std::string& folder) {
    // The iteration order is unspecified, so callers must not rely on it. The generic form uses
    // forward slashes, which lets them test for a prefix such as "scripts/".
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).generic_string());
    return files;
  }

private:
  static inline std::unique_ptr<TTempDir> FExtracted;
};

// An unreadable file comes back as no bytes at all, so it shows up as a failed size or decoding
// check in the calling test instead of an exception.
std::vector<uint8_t> Bytes(const std::string& path) {
  return ReadImageFile(path).value_or(std::vector<uint8_t>{});
}

std::string Lower(std::string text) {
  // The cast to unsigned char matters because tolower is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// ---------------------------------------------------------------------------

struct TModelCase {
  // Selects the root that Path is appended to: the extracted pak0, the extracted map archive, or
  // the sample folder itself.
  const char* Where; // "pak0", "map" or "loose"
  const char* Path;
  uint32_t Frames;
  // In file order, since the test compares by index. An empty shader name means the model's own
  // field is expected to be empty.
  std::vector<std::pair<std::string, std::string>> Surfaces; // name, shader
  std::vector<std::string> Tags;
};

const std::vector<TModelCase>& ModelCases() {
  static const std::vector<TModelCase> cases = {
      {"pak0", "models/mapobjects/sample/generator/generator.md3", 1,
       {{"body", "models/mapobjects/sample/generator/generator"},
        {"plinth", "models/mapobjects/sample/generator/plinth.tga"}},
       {}},
      {"pak0", "models/mapobjects/sample/crate/crate.md3", 1,
       {{"box", "models/mapobjects/sample/crate/crate"}, {"bands", "models/mapobjects/sample/crate/crate"}},
       {}},
      {"pak0", "models/mapobjects/sample/tree/tree.md3", 1,
       {{"trunk", "models/mapobjects/sample/tree/bark"}, {"foliage", "models/mapobjects/sample/tree/leaves"}},
       {}},
      {"pak0", "models/mapobjects/sample/flag/flag.md3", 40,
       {{"mast", "models/mapobjects/sample/flag/pole.tga"},
        {"banner", "models/mapobjects/sample/flag/cloth"},
        {"base", "models/mapobjects/sample/common/stone"}},
       {}},
      {"pak0", "models/mapobjects/sample/effects/beacon.md3", 1,
       {{"column", "models/mapobjects/sample/effects/pillar"},
        {"sleeve", "models/mapobjects/sample/effects/energy_band"},
        {"core", "models/mapobjects/sample/effects/core_glow"},
        {"bubble", "models/mapobjects/sample/effects/shell"},
        {"fire", "models/mapobjects/sample/effects/flame"},
        {"pane", "models/mapobjects/sample/effects/glass"},
        {"streamer", "models/mapobjects/sample/effects/pennant"}},
       {}},
      {"pak0", "models/players/sample/lower.md3", 46, {{"l_legs", ""}, {"l_hips", ""}}, {"tag_torso"}},
      {"pak0", "models/players/sample/upper.md3", 46,
       {{"u_torso", ""}, {"u_arms", "models/players/sample/arms"}},
       {"tag_torso", "tag_head", "tag_weapon"}},
      {"pak0", "models/players/sample/head.md3", 1,
       {{"h_helmet", ""}, {"h_visor", "models/players/sample/visor"}},
       {"tag_head"}},
      {"pak0", "models/weapons2/sample_rifle/sample_rifle.md3", 1,
       {{"w_metal", "models/weapons2/sample_rifle/rifle"}, {"w_stock", "models/weapons2/sample_rifle/stock"}},
       {}},
      {"map", "models/mapobjects/sample_garden/lamppost.md3", 1,
       {{"post", "models/mapobjects/sample_garden/iron"},
        {"globe", "models/mapobjects/sample_garden/globe.tga"},
        {"base", "models/mapobjects/sample/common/stone"}},
       {}},
      {"loose", "models/urn/urn.md3", 1,
       {{"urn_body", "models/urn/urn_body"}, {"urn_rim", "models/urn/urn_body"}, {"urn_foot", "models/urn/urn_body"}},
       {}},
  };
  return cases;
}

// Triangles the viewer would cull although their vertices' normals face the
// viewer: a front face runs clockwise, so its right-hand normal points
// against the vertex normals. Slivers too small to judge are skipped.
int TrianglesFacingAway(const TSurface& surface, uint32_t frame) {
  int wrong = 0;
  // Vertices are stored frame after frame, NumVerts to a frame: with 100 vertices, frame 2 starts
  // at index 200. The frame must be below the model's frame count.
  const TMD3Vertex* vertices = surface.Vertices.data() + static_cast<std::size_t>(frame) * surface.NumVerts;
  for (const TMD3Triangle& t : surface.Triangles) {
    TV corner[3], normals;
    for (int k = 0; k < 3; ++k) {
      const TMD3Vertex& v = vertices[t.Indexes[k]];
      // Positions are stored in steps of 1/64 unit, so a stored 128 is 2.0.
      corner[k] = {v.x / 64.0, v.y / 64.0, v.z / 64.0};
      const TMD3Normal n = TMD3::DecodeNormal(v.Normal);
      // The sum serves as the average direction; its length matters only for spotting normals that
      // cancel out.
      normals = normals + TV{n.x, n.y, n.z};
    }
    const TV area = Cross(corner[1] - corner[0], corner[2] - corner[0]);
    // The cross product is twice as long as the triangle's area, so this skips areas below 0.005.
    // It also skips vertex normals that nearly cancel, and keeps both vectors long enough to
    // normalise.
    if (Length(area) < 0.01 || Length(normals) < 0.5) continue;
    // Corners (0,0), (0,1), (1,0) run clockwise seen from +Z and give an area vector along -Z;
    // with normals along +Z the dot product is -1, which is right. The 0.3 leaves room for
    // smoothed normals that lean away from a flat face.
    if (Dot(Normalized(area), Normalized(normals)) > 0.3) ++wrong;
  }
  return wrong;
}

// Compares stored positions exactly and stops at the first difference. Normals are not looked at,
// so a change in shading alone does not count as movement. Both frames must exist in the header.
bool FramesDiffer(const THeader& header, uint32_t a, uint32_t b) {
  for (const TSurface& s : header.Surfaces)
    for (uint32_t v = 0; v < s.NumVerts; ++v) {
      const TMD3Vertex& p = s.Vertices[a * s.NumVerts + v];
      const TMD3Vertex& q = s.Vertices[b * s.NumVerts + v];
      if (p.x != q.x || p.y != q.y || p.z != q.z) return true;
    }
  return false;
}

TEST_F(SampleGame, ModelsLoadWithTheirSurfacesFramesAndTagsFacingOutwards) {
  TShaderFileObj materials;
  TSkin skin;
  // One object loads all the models in turn, so the counts below also show that nothing of the
  // previous model lingers, such as the beacon's seven surfaces when the two of lower.md3 follow.
  TMD3 model(materials, skin);
  for (const TModelCase& c : ModelCases()) {
    SCOPED_TRACE(c.Path);
    const std::string root = std::string(c.Where) == "pak0" ? Pak0() : std::string(c.Where) == "map" ? Map() : kSample;
    ASSERT_TRUE(model.LoadFromFile(root + c.Path));
    const THeader& h = model.Header;
    EXPECT_EQ(h.NumFrames, c.Frames);
    // Stops here on a mismatch, because the loop below indexes the model's surfaces by the
    // expected count.
    ASSERT_EQ(h.Surfaces.size(), c.Surfaces.size());
    for (std::size_t i = 0; i < c.Surfaces.size(); ++i) {
      const TSurface& s = h.Surfaces[i];
      EXPECT_EQ(NameFromField(s.Name), c.Surfaces[i].first);
      ASSERT_EQ(s.NumShaders, 1u); // only such surfaces get materials
      EXPECT_EQ(NameFromField(s.Shaders[0].Name), c.Surfaces[i].second);
      EXPECT_GT(s.NumTriangles, 0u);
      // Checks the first and the middle frame: 0 and 20 for the flag's 40. For a single frame 1 /
      // 2 is 0, so frame 0 is simply checked twice.
      for (uint32_t f : {0u, c.Frames / 2}) EXPECT_EQ(TrianglesFacingAway(s, f), 0) << NameFromField(s.Name) << " frame " << f;
    }
    std::vector<std::string> tags;
    // Tags are stored frame by frame, so the first NumTags entries are those of frame 0.
    for (uint32_t k = 0; k < h.NumTags; ++k) tags.push_back(NameFromField(h.Tags[k].Name));
    EXPECT_EQ(tags, c.Tags);
    // A single-frame model would be compared with itself and wrongly reported as not moving.
    if (c.Frames > 1) {
      EXPECT_TRUE(FramesDiffer(h, 0, c.Frames / 2)) << "the frames do not move";
    }
  }
}

// The legs' tag_torso, where the torso is attached, sits at the waist and
// moves with the animation.
TEST_F(SampleGame, FigureTagsFollowTheAnimation) {
  TShaderFileObj materials;
  TSkin skin;
  TMD3 lower(materials, skin);
  ASSERT_TRUE(lower.LoadFromFile(Pak0() + "models/players/sample/lower.md3"));
  std::set<float> heights;
  // Indexing by frame alone works because this model has one tag per frame; with more, the index
  // would have to be multiplied by NumTags.
  for (uint32_t f = 0; f < lower.Header.NumFrames; ++f) heights.insert(lower.Header.Tags[f].Origin.z);
  // The set keeps distinct heights only, so a figure that stands still would leave one entry, and
  // at least four are required.
  EXPECT_GT(heights.size(), 3u);
  for (float z : heights) EXPECT_NEAR(z, 2.5f, 1.5f); // at the waist, bobbing
}

// ---------------------------------------------------------------------------

struct TImageCase {
  std::string Path;
  // Type 2 is uncompressed true colour and type 10 the same with run-length encoding.
  int ImageType; // TGA image type, 0 for JPEG
  int Depth;
};

TEST_F(SampleGame, ImagesComeInEveryFormatTheProgramReads) {
  const std::vector<TImageCase> cases = {
      {Pak0() + "models/mapobjects/sample/generator/generator_metal.jpg", 0, 24},
      {Pak0() + "models/mapobjects/sample/generator/generator_badge.tga", 2, 24},
      {Pak0() + "models/mapobjects/sample/generator/generator_glow.tga", 10, 32},
      {Pak0() + "models/mapobjects/sample/generator/generator_lamps1.tga", 2, 32},
      {Pak0() + "models/mapobjects/sample/crate/crate_wood.tga", 10, 24},
      {Pak0() + "models/mapobjects/sample/tree/leaves.tga", 2, 32},
      {Map() + "models/mapobjects/sample_garden/iron.tga", 10, 24},
      {kEtmain + "models/mapobjects/sample/crate/crate_stencil.tga", 2, 24},
      {kSample + "models/urn/urn_glaze.tga", 2, 24},
  };
  for (const TImageCase& c : cases) {
    SCOPED_TRACE(c.Path);
    const std::vector<uint8_t> file = Bytes(c.Path);
    // A TGA header is 18 bytes long, so this also guarantees that the header bytes read below are
    // there.
    ASSERT_GT(file.size(), 18u);
    if (c.ImageType == 0) {
      // 0xFF 0xD8 is the marker that starts a JPEG stream.
      EXPECT_EQ(file[0], 0xFF);
      EXPECT_EQ(file[1], 0xD8);
      ASSERT_TRUE(DecodeJPEG(file).has_value());
    } else {
      // In a TGA header, byte 2 holds the image type and byte 16 the bits per pixel. An alpha
      // channel is expected for 32 bits and must be absent for 24.
      EXPECT_EQ(file[2], c.ImageType);
      EXPECT_EQ(file[16], c.Depth);
      const auto image = DecodeTGA(file);
      ASSERT_TRUE(image.has_value());
      EXPECT_EQ(image->HasAlpha, c.Depth == 32);
    }
  }
}

TEST_F(SampleGame, EveryImageDecodes) {
  std::vector<std::string> images;
  for (const std::string& folder : {Pak0(), Map(), kEtmain, kSample + "models/"})
    for (const std::string& file : FilesBelow(folder))
      if (file.ends_with(".tga") || file.ends_with(".jpg")) images.push_back(folder + file);
  // Without a minimum, a walk that found no images would let the loop below pass having checked
  // nothing.
  EXPECT_GE(images.size(), 25u);
  for (const std::string& path : images) {
    SCOPED_TRACE(path);
    const auto image = path.ends_with(".tga") ? DecodeTGA(Bytes(path)) : DecodeJPEG(Bytes(path));
    ASSERT_TRUE(image.has_value());
    EXPECT_GE(std::min(image->Width, image->Height), 64);
  }
}

// The alpha test cuts the leaves out of their quads: a picture all opaque
// or all clear would draw squares or nothing.
TEST_F(SampleGame, LeavesAreCutOutByTheirAlpha) {
  const auto leaves = DecodeTGA(Bytes(Pak0() + "models/mapobjects/sample/tree/leaves.tga"));
  ASSERT_TRUE(leaves.has_value());
  std::size_t passing = 0;
  const std::size_t pixels = leaves->Pixels.size() / 4;
  // Pixels take four bytes with alpha last; the comparison adds 1 for an alpha of 128 or more.
  for (std::size_t i = 0; i < pixels; ++i) passing += leaves->Pixels[4 * i + 3] >= 128;
  // For a 64 x 64 picture of 4096 pixels, the passing count must lie above 819 and below 3276.
  EXPECT_GT(passing, pixels / 5);
  EXPECT_LT(passing, pixels * 4 / 5);
}

// ---------------------------------------------------------------------------
// Names in the hand-written scripts and skins

// The lines of a script as the program reads them: without "//" comments,
// lower case, trimmed.
std::vector<std::string> ScriptLines(const std::string& path) {
  std::istringstream in(ReadWholeFile(path));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Without a comment, find returns npos and substr keeps the whole line.
    line = Lower(line.substr(0, line.find("//")));
    const auto first = line.find_first_not_of(" \t\r");
    // Blank lines stay in the list as empty strings, which also avoids calling substr with npos.
    // For "  map x\r", first is 2 and the last kept character is at 6, so 5 characters remain:
    // "map x".
    lines.push_back(first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
  }
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST_F(SampleGame, EveryImageAndShaderTheScriptsAndSkinsNameExists) {
  // These two lie outside the archives, so the walk over the extracted folders below does not find
  // them.
  std::vector<std::string> scripts = {kEtmain + "scripts/sample_props.shader", kSample + "shaderlist/sample_list.shader"};
  for (const std::string& folder : {Pak0(), Map()})
    for (const std::string& file : FilesBelow(folder))
      if (file.starts_with("scripts/")) scripts.push_back(folder + file);
  // An image is found by its relative path in an archive, or by its bare
  // name in etmain/ or beside the loose model.
  const auto imageExists = [&](const std::string& name) {
    // The bare name serves the lookup beside the urn; the other three use the whole relative path.
    const std::string bare = fs::path(name).filename().string();
    return fs::exists(Pak0() + name) || fs::exists(Map() + name) || fs::exists(kEtmain + name) ||
           fs::exists(kSample + "models/urn/" + bare);
  };
  std::set<std::string> shaders;
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    int depth = 0;
    for (const std::string& line : ScriptLines(script)) {
      // Depth 0 is outside any shader, 1 inside a shader and 2 inside one of its stages. A brace
      // line changes the depth and is not taken as a name, so shader names must stand on lines of
      // their own.
      if (line.find('{') != std::string::npos) ++depth;
      else if (line.find('}') != std::string::npos) --depth;
      else if (depth == 0 && !line.empty()) shaders.insert(line);
      const std::vector<std::string> words = Words(line);
      if (words.size() < 2 || depth != 2) continue;
      std::vector<std::string> images;
      if (words[0] == "map" || words[0] == "clampmap") images = {words[1]};
      // The word after animmap is its rate, not an image: "animmap 8 a.tga b.tga" yields a.tga and
      // b.tga. With two words the range is empty.
      if (words[0] == "animmap") images.assign(words.begin() + 2, words.end());
      // Names starting with "$", such as $lightmap, are built into the engine and have no file.
      for (const std::string& image : images)
        if (!image.starts_with("$")) {
          EXPECT_TRUE(imageExists(image)) << image;
        }
    }
    EXPECT_EQ(depth, 0);
  }
  // Skins come after the scripts because their entries are looked up in the set of shader names
  // gathered above.
  std::vector<std::string> skins = {kSample + "models/urn/urn.skin"};
  for (const std::string& file : FilesBelow(Pak0()))
    if (file.ends_with(".skin")) skins.push_back(Pak0() + file);
  // The urn's loose skin plus six from pak0; a new skin in the archive means raising this number.
  EXPECT_EQ(skins.size(), 7u);
  for (const std::string& skin : skins) {
    SCOPED_TRACE(skin);
    for (const std::string& line : ScriptLines(skin)) {
      // "tag_torso," leaves nothing after the comma and is skipped below. A line without a comma
      // is taken whole, since npos + 1 wraps round to 0.
      const std::string shader = line.substr(line.find(',') + 1);
      if (!shader.empty()) {
        EXPECT_TRUE(shaders.count(shader) || imageExists(shader)) << shader;
      }
    }
  }
}

// The beacon shows each kind of effect the viewer draws.
TEST_F(SampleGame, TheBeaconsShadersShowTheEffects) {
  const std::string script = Pak0() + "scripts/sample_effects.shader";
  const auto read = [&](const std::string& name) {
    const std::string shader = "models/mapobjects/sample/effects/" + name;
    TShaderEffects effects = ReadShaderEffects(script, shader, shader, RulesOf(TEngine::EnemyTerritory));
    // An ASSERT cannot be used in a lambda that returns a value, so a wrong count is recorded here
    // and an empty list gets a default stage. That keeps the Stages[0] accesses below valid.
    EXPECT_EQ(effects.Stages.size(), 1u) << name;
    if (effects.Stages.empty()) effects.Stages.emplace_back();
    return effects;
  };
  const TShaderEffects band = read("energy_band"), glow = read("core_glow"), shell = read("shell"),
                       flame = read("flame"), glass = read("glass"), pennant = read("pennant");
  // The next line reads the first entry, so an empty list has to end the test here.
  ASSERT_FALSE(band.Stages[0].TcMods.empty());
  EXPECT_EQ(band.Stages[0].TcMods[0].Kind, ETcMod::Scroll);
  EXPECT_EQ(glow.Stages[0].RgbGen.Kind, ERgbGen::Wave);
  EXPECT_EQ(flame.Stages[0].AnimMap.Frames.size(), 4u);
  ASSERT_EQ(pennant.Deforms.size(), 1u);
  EXPECT_EQ(pennant.Deforms[0].Kind, EDeform::Wave);
  for (const TShaderEffects* moving : {&band, &glow, &shell, &flame, &pennant}) EXPECT_TRUE(ShaderAnimates(*moving));
  // The shell and the glass draw over the opaque pillar.
  EXPECT_EQ(ShaderSort(shell), kSortAdditive);
  EXPECT_EQ(ShaderSort(glass), kSortBlend0);
  EXPECT_FALSE(ShaderAnimates(glass));
  const auto glassImage = DecodeTGA(Bytes(Pak0() + "models/mapobjects/sample/effects/glass.tga"));
  ASSERT_TRUE(glassImage);
  EXPECT_TRUE(glassImage->HasAlpha);
}

// The loose script in etmain/scripts/ holds the crate's shaders and shares
// its name with no archive's script, so every engine reads it, whichever way
// it stacks archives and loose files (files.c FS_AddGameDirectory, and
// ET: Legacy's FS_ReorderLocalFoldersToTop).
TEST_F(SampleGame, EveryEngineReadsTheLooseScript) {
  for (const TEngine engine : Engines()) {
    SCOPED_TRACE(RulesOf(engine).Id);
    TGameSearchPath game;
    // The search path is given the folder above etmain, not etmain itself. A new object for each
    // engine keeps one engine's ordering out of the next check.
    game.SetFolders({kSample + "game/"}, RulesOf(engine));
    const std::vector<const TSearchEntry*> scripts = game.ListAsTheGame("scripts", ".shader");
    const auto props = std::find_if(scripts.begin(), scripts.end(), [](const TSearchEntry* script) {
      return script->Name == "scripts/sample_props.shader";
    });
    // Must stop the test on failure, as the following lines dereference the iterator.
    ASSERT_NE(props, scripts.end());
    EXPECT_EQ((*props)->File, kEtmain + "scripts/sample_props.shader");
    EXPECT_EQ((*props)->Replaced, "");
  }
  // Ties the script to the crate: the loose file must really name the crate's wood image, not
  // merely exist under the right name.
  EXPECT_NE(ReadWholeFile(kEtmain + "scripts/sample_props.shader").find("models/mapobjects/sample/crate/crate_wood.tga"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// The generator's own writers

TEST(SampleWriters, PackedNormalsDecodeToTheirDirection) {
  // Covers both directions of each axis, including straight up and down, where an angle around Z
  // has no meaning, and slanted directions with mixed signs.
  const std::vector<TV> directions = {{0, 0, 1},  {0, 0, -1}, {1, 0, 0},   {-1, 0, 0},     {0, 1, 0},
                                      {0, -1, 0}, {1, 1, 1},  {-1, 2, -3}, {0.3, -0.9, 0.1}, {-0.7, -0.7, 0.01}};
  for (const TV& d : directions) {
    const TV n = Normalized(d);
    const TMD3Normal decoded = TMD3::DecodeNormal(PackNormal(n));
    // The dot product of unit vectors is the cosine of the angle between them, so 0.999 allows
    // about 2.5 degrees for the rounding in the packed form.
    EXPECT_GT(Dot(n, {decoded.x, decoded.y, decoded.z}), 0.999) << n.x << " " << n.y << " " << n.z;
  }
}

// Run-length files hold the same picture as uncompressed ones, whether it is
// mostly runs (the glow), has few (the leaves) or none (noise).
TEST(SampleWriters, RunLengthFilesDecodeToTheSamePixels) {
  for (const TCanvas& picture : {GeneratorGlow(), Leaves(), Bark()}) {
    for (bool alpha : {false, true}) {
      const std::string raw = TgaRaw(picture, alpha), rle = TgaRunLength(picture, alpha);
      // The spans view the strings' bytes without copying, so raw and rle must stay alive and
      // unchanged while decoding.
      const auto a = DecodeTGA(std::span(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
      const auto b = DecodeTGA(std::span(reinterpret_cast<const uint8_t*>(rle.data()), rle.size()));
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->Pixels, b->Pixels);
      // Confirms the second file is really marked as run-length encoded; otherwise two
      // uncompressed files would also compare equal.
      EXPECT_EQ(rle[2], 10);
    }
  }
}

} // namespace
