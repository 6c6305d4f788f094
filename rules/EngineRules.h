#pragma once
// The engines' rule books. Everything that differs between the engines a
// model can be drawn and judged by is a field of TEngineRules, one table per
// engine (EngineRules.cpp); the search path, the loader's walk, the shader
// reader, the image lookup, the light and the check read their rule here
// instead of asking which engine it is. A further engine is a further table.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class TEngine : uint8_t { EnemyTerritory, ETLegacy, Quake3 };

// How a game folder's archives and loose files stack (highest wins).
enum class TSearchOrder : uint8_t {
  // Per folder, its archives over its loose files; the mod's folder over the
  // base's (ET 2.60, files.c FS_AddGameDirectory).
  ArchivesOverLoose,
  // Per folder, its loose files over its archives (ioquake3).
  LooseOverArchives,
  // Every loose folder over every archive (ET: Legacy,
  // FS_ReorderLocalFoldersToTop).
  AllLooseOverAllArchives,
};

// Which definition of a shader defined twice the engine draws.
enum class TDuplicateShaders : uint8_t {
  // The first in the joined text of every script (ioquake3 ScanAndLoadShaderFiles).
  FirstInJoinedText,
  // ET's cache of definitions per hash bucket (r_cacheShaders 1): later
  // definitions are linked after the bucket's head (tr_shader.c).
  HashBucketChain,
};

// The names under which an image is looked for.
enum class TImageNames : uint8_t {
  // ".tga" asked: the name, then as ".jpg"; any other name as written; then
  // with the extension in capitals (ET 2.60, tr_image.c R_LoadImage).
  TgaThenJpg,
  // The name, then the same stem in every other format the engine reads
  // (ioquake3 R_LoadImage).
  EveryFormat,
  // The stem in every format the engine reads, in its own order, whatever
  // the extension asked (ET: Legacy R_LoadImage over tr_common.c imageLoaders).
  StemInEveryFormat,
};

// Which lines of a skin are not surfaces.
enum class TSkinTagLines : uint8_t {
  ContainingTag,          // any name containing "tag_" (ioquake3 RE_RegisterSkin)
  StartingTagOrMd3,       // names beginning with "tag_" or "md3_" (ET RE_RegisterSkin)
};

struct TRgb8 {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRgb8&) const = default;
};

// The engine's image for a stage whose image it could not load.
struct TDefaultImage {
  int Size = 0;       // square, texels
  TRgb8 Fill;
  TRgb8 Border;
  int BorderWidth = 0; // texels of border along each edge
  uint8_t FillAlpha = 0; // the border's alpha is 255
};

// The light of a model seen without a world: ambient and directed levels
// (0…255 per channel) and the direction towards the light in the world's
// axes. TableSteps > 0: the diffuse level of a vertex is taken from a table
// of that many steps (tr_light.c R_SetupEntityLighting builds it,
// tr_shade_calc.c RB_CalcDiffuseColor reads it with ENTITY_LIGHT_STEPS);
// 0: computed directly from n·l.
struct TEntityLight {
  std::array<float, 3> Ambient{};
  std::array<float, 3> Directed{};
  std::array<float, 3> Direction{};
  int TableSteps = 0;
  bool Overbright = false; // the engine's default r_overBrightBits
};

struct TEngineRules {
  TEngine Engine;
  std::string_view Id;        // "et", "etl", "q3": --engine and the settings
  std::string_view Title;     // "Enemy Territory 2.60": Settings > "Game Rules" and the pages
  std::string_view Name;      // "Enemy Territory": the subject of messages

  // The model loader.
  uint32_t VerticesPerSurface;  // the most the engine draws
  uint32_t TrianglesPerSurface;
  uint32_t LoadedVerticesPerSurface;  // the most its loader takes
  uint32_t LoadedTrianglesPerSurface;
  bool LimitStopsGame;          // over the limit the model loads and the game stops when it is drawn
  bool ReadsMDC;
  bool MDCBeforeMD3;            // NAME.mdc is tried before NAME.md3 at every level of detail
  int LodLevels;                // levels below the model's own file (_1 … _N)
  uint32_t PathBytes;           // MAX_QPATH: a model's path is shorter
  bool LoaderLimitStopsGame;    // over the loader's limit the game stops (ERR_DROP) instead of refusing the model
  uint32_t VertexBuffer;        // SHADER_MAX_VERTEXES: the vertices the tesselator holds
  bool MainLevelFailureRefuses; // the model's own file failing refuses the model, whatever levels loaded
  bool LodNameAtFirstDot;       // a level's name is cut at the path's first dot, not its last
  bool RadiusOneReplaced;       // an MD3 frame radius of exactly 1 is taken for 256 with bounds 128 … -128
  std::span<const std::string_view> CullingReplacedNames; // model paths containing one get that culling on every frame

  // The search path.
  TSearchOrder SearchOrder;
  bool ReadsPk3Dir;             // "NAME.pk3dir" folders are read as archives

  // Shader scripts.
  bool ImplicitShaders;         // implicitMap, implicitMask, implicitBlend
  uint32_t AnimMapImages;       // MAX_IMAGE_ANIMATIONS
  uint32_t WaveTableSize;       // FUNCTABLE_SIZE
  TDuplicateShaders DuplicateShaders;
  bool ShaderNamesTakeBackslashes; // "\" in a shader name read as "/"
  std::span<const std::string_view> BuiltInImages; // images the engine makes, by name
  // The words tr_shader.c ParseShader and ParseStage know, lower case; a
  // word ending in "*" stands for every word it begins ("qer*"). Any other
  // word fails the whole shader.
  std::span<const std::string_view> GeneralKeywords;
  std::span<const std::string_view> StageKeywords;
  bool CullTakesFront;          // "cull front" is known (no warning)
  // ET's further stage words: tcMod swap, tcGen firerisenv, alphaGen
  // normalzfade (ParseStage, ParseTexMod; elsewhere warned about and
  // ignored), and a deformVertexes wave of negative frequency rising along
  // the world's up (tr_shade_calc.c RB_CalcDeformVertexes).
  bool ETStageWords;
  // The joined scripts are compressed before they are read (ioquake3
  // ScanAndLoadShaderFiles: COM_Compress).
  bool CompressesShaderText;
  // The hash of the shader text's buckets (generateHashValue): its size,
  // and whether the sum is folded (hash ^ hash >> 10 ^ hash >> 20).
  uint32_t ShaderHashSize;
  bool ShaderHashFolds;

  // Images.
  bool RefusesNonPowerOfTwo;    // a side that is not a power of two fails the image
  TImageNames ImageNames;
  TDefaultImage DefaultImage;
  uint32_t TextureMinFilter;    // r_textureMode's GL minification filter
  int MaxImageSide;             // larger sides are scaled down to this

  // Light.
  TEntityLight Light;

  // Skins and players.
  TSkinTagLines SkinTagLines;
  bool Quake3Players;           // lower/upper/head models with animation.cfg
};

// The rule book of an engine.
const TEngineRules& RulesOf(TEngine engine);
// Every engine, in the order the choices are offered.
std::span<const TEngine> Engines();
// The engine of an Id ("et", "etl", "q3"); none for any other text.
std::optional<TEngine> EngineWithId(std::string_view id);

// The base folder a model opened without a game folder is judged by.
inline constexpr std::string_view kDefaultGameBase = "etmain";

// The engine a game belongs to: Quake III for the Quake III bases (baseq3,
// baseoa, missionpack, main, any letter case); otherwise ET: Legacy when the
// game folder holds a "legacy" folder or an "etl" executable, and
// Enemy Territory 2.60 for everything else, no game folder included.
TEngine EngineOfGame(const std::string& gameDir, std::string_view base);

// What the user chose: an engine, or none for "From the game folder".
using TEngineChoice = std::optional<TEngine>;
// The engine in force: the choice, else the game's.
TEngine EngineInForce(const TEngineChoice& choice, const std::string& gameDir, std::string_view base);
