#include "rules/EngineRules.h"

#include "common/AsciiCase.h"

#include <filesystem>
#include <system_error>

namespace {

// GL_LINEAR_MIPMAP_NEAREST and GL_LINEAR_MIPMAP_LINEAR, kept here as numbers
// so that the rule book needs no OpenGL header.
constexpr uint32_t kLinearMipmapNearest = 0x2701;
constexpr uint32_t kLinearMipmapLinear = 0x2703;

// The images each renderer creates itself, which R_FindImageFile finds by
// name before any file (tr_image.c R_CreateBuiltinImages), and the names
// tr_shader.c ParseStage takes for them: "$whiteimage" and "$lightmap" in
// both, "$dlight" in Enemy Territory's.
constexpr std::string_view kQuake3Images[] = {"*default", "*white", "*identityLight", "*dlight",
                                              "*fog",     "*scratch", "$whiteimage", "$lightmap"};
// R_LoadMD3 and R_LoadMDC of both Enemy Territory engines replace the culling
// of every frame of a model whose path holds one of these.
constexpr std::string_view kEnemyTerritoryCullingNames[] = {"sherman", "mg42"};

constexpr std::string_view kEnemyTerritoryImages[] = {"*default", "*white",      "*identityLight", "*dlight", "*fog",
                                                      "*scratch", "$whiteimage", "$lightmap",      "$dlight"};

// The words ParseShader (general) and ParseStage (stage) know in each
// renderer's tr_shader.c; "qer*", "q3map*" and "implicit*" are tested by their
// beginning (Q_stricmpn).
constexpr std::string_view kQuake3GeneralKeywords[] = {
    "qer*",         "q3map*",         "deformvertexes", "tesssize", "clamptime", "surfaceparm",
    "nomipmaps",    "nopicmip",       "polygonoffset",  "entitymergable", "fogparms", "portal",
    "skyparms",     "light",          "cull",           "sort"};
constexpr std::string_view kQuake3StageKeywords[] = {
    "map",     "clampmap", "animmap", "videomap", "alphafunc", "depthfunc", "detail",
    "blendfunc", "rgbgen", "alphagen", "texgen",  "tcgen",     "tcmod",     "depthwrite"};
constexpr std::string_view kEnemyTerritoryGeneralKeywords[] = {
    "qer*",          "q3map*",          "deformvertexes", "tesssize",     "clamptime",   "surfaceparm",
    "nomipmaps",     "nomipmap",        "nopicmip",       "polygonoffset", "entitymergable", "fogparms",
    "portal",        "skyparms",        "skyfogvars",     "sunshader",    "lightgridmulamb", "lightgridmuldir",
    "waterfogvars",  "fogvars",         "nofog",          "allowcompress", "nocompress",  "light",
    "cull",          "distancecull",    "sort",           "implicit*"};
constexpr std::string_view kEnemyTerritoryStageKeywords[] = {
    "map16",     "map32",     "mapcomp", "mapnocomp", "animmapcomp", "animmapnocomp", "map",
    "clampmap",  "lightmap",  "animmap", "videomap",  "alphafunc",   "depthfunc",     "detail",
    "fog",       "blendfunc", "rgbgen",  "alphagen",  "texgen",      "tcgen",         "tcmod",
    "depthwrite"};

// ET's light of a model without a world (tr_light.c R_SetupEntityLighting
// with RF_MINLIGHT): ambient (64, 64, 96) raised by 32, the directed colour
// and direction of the limbo panel's light.
constexpr TEntityLight kEnemyTerritoryLight{
    {96, 96, 128}, {255, 232, 224}, {-1, 1, 1.25f}, 16, false};

constexpr TEngineRules kEnemyTerritory{
    .Engine = TEngine::EnemyTerritory,
    .Id = "et",
    .Title = "Enemy Territory 2.60",
    .Name = "Enemy Territory",
    // The tesselator holds SHADER_MAX_VERTEXES 1025 and 6 × that many
    // indexes; RB_CHECKOVERFLOW stops the game when a surface reaches them.
    .VerticesPerSurface = 1024,
    .TrianglesPerSurface = 2049,
    .LoadedVerticesPerSurface = 1025,
    .LoadedTrianglesPerSurface = 2050,
    .LimitStopsGame = true,
    .ReadsMDC = true,
    .MDCBeforeMD3 = true,
    .LodLevels = 3,
    .PathBytes = 64,
    // tr_model.c R_LoadMD3/R_LoadMDC: more than 1,025 vertices or 2,050
    // triangles is ri.Error(ERR_DROP); RE_RegisterModel refuses the model
    // when its own file fails, and names levels from the path's last dot.
    .LoaderLimitStopsGame = true,
    .VertexBuffer = 1025,
    .MainLevelFailureRefuses = true,
    .LodNameAtFirstDot = false,
    .RadiusOneReplaced = true,
    .CullingReplacedNames = kEnemyTerritoryCullingNames,
    .SearchOrder = TSearchOrder::ArchivesOverLoose,
    .ReadsPk3Dir = false,
    .ImplicitShaders = true,
    .AnimMapImages = 16,
    .WaveTableSize = 4096,
    .DuplicateShaders = TDuplicateShaders::HashBucketChain,
    .ShaderNamesTakeBackslashes = true,
    .BuiltInImages = kEnemyTerritoryImages,
    .GeneralKeywords = kEnemyTerritoryGeneralKeywords,
    .StageKeywords = kEnemyTerritoryStageKeywords,
    .CullTakesFront = false,
    .ETStageWords = true,
    .CompressesShaderText = false,
    .ShaderHashSize = 4096,
    .ShaderHashFolds = false,
    .RefusesNonPowerOfTwo = true,
    .ImageNames = TImageNames::TgaThenJpg,
    .DefaultImage = {16, {0, 0, 0}, {255, 128, 0}, 2, 0}, // tr_image.c R_CreateDefaultImage
    .TextureMinFilter = kLinearMipmapNearest,
    .MaxImageSide = 2048,
    .Light = kEnemyTerritoryLight,
    .SkinTagLines = TSkinTagLines::StartingTagOrMd3,
    .Quake3Players = false,
};

// ET: Legacy keeps 2.60's rules but where its source differs: images of any
// size are resampled (refused only without GL_ARB_texture_non_power_of_two),
// an image is asked by its stem in every format, 10,000 vertices per surface
// (qfiles.h), every loose folder over every archive, .pk3dir folders read as
// archives, NAME.md3 before NAME.mdc, a light table of 64 steps
// (ENTITY_LIGHT_STEPS), "cull front" known without a warning and the shader
// text's hash folded (Q_GenerateHashValue).
constexpr TEngineRules kETLegacy{
    .Engine = TEngine::ETLegacy,
    .Id = "etl",
    .Title = "ET: Legacy",
    .Name = "ET: Legacy",
    // SHADER_MAX_VERTEXES 10000: R_LoadMD3 takes up to 10,000 vertices and
    // 20,000 triangles (Ren_Drop past them), RB_CHECKOVERFLOW stops the game
    // at 10,000 and 20,000 (">=").
    .VerticesPerSurface = 9999,
    .TrianglesPerSurface = 19999,
    .LoadedVerticesPerSurface = 10000,
    .LoadedTrianglesPerSurface = 20000,
    .LimitStopsGame = true,
    .ReadsMDC = true,
    .MDCBeforeMD3 = false,
    .LodLevels = 3,
    .PathBytes = 64,
    .LoaderLimitStopsGame = true,
    .VertexBuffer = 10000,
    .MainLevelFailureRefuses = true,
    .LodNameAtFirstDot = false,
    .RadiusOneReplaced = true,
    .CullingReplacedNames = kEnemyTerritoryCullingNames,
    .SearchOrder = TSearchOrder::AllLooseOverAllArchives,
    // FS_AddGameDirectory reads NAME.pk3dir folders as ioquake3 does, and
    // FS_ReorderLocalFoldersToTop leaves them among the archives.
    .ReadsPk3Dir = true,
    .ImplicitShaders = true,
    .AnimMapImages = 16,
    .WaveTableSize = 4096,
    .DuplicateShaders = TDuplicateShaders::HashBucketChain,
    .ShaderNamesTakeBackslashes = true,
    .BuiltInImages = kEnemyTerritoryImages,
    .GeneralKeywords = kEnemyTerritoryGeneralKeywords,
    .StageKeywords = kEnemyTerritoryStageKeywords,
    .CullTakesFront = true,
    .ETStageWords = true,
    .CompressesShaderText = false,
    .ShaderHashSize = 4096,
    .ShaderHashFolds = true,
    .RefusesNonPowerOfTwo = false,
    .ImageNames = TImageNames::StemInEveryFormat,
    .DefaultImage = {16, {0, 0, 0}, {255, 128, 0}, 2, 0}, // tr_image.c R_CreateDefaultImage
    .TextureMinFilter = kLinearMipmapNearest,
    .MaxImageSide = 2048,
    .Light = {{96, 96, 128}, {255, 232, 224}, {-1, 1, 1.25f}, 64, false},
    .SkinTagLines = TSkinTagLines::StartingTagOrMd3,
    .Quake3Players = false,
};

// Quake III as ioquake3 draws it: the tesselator refuses a surface that
// would fill SHADER_MAX_VERTEXES 1000 or SHADER_MAX_INDEXES 6000
// (tr_model.c R_LoadMD3, ">="); the light of a model seen without a map's
// grid is the minimum ambient 32 over 150 with a directed 150. Its shader
// text's index has MAX_SHADERTEXT_HASH 2048 buckets.
constexpr TEngineRules kQuake3{
    .Engine = TEngine::Quake3,
    .Id = "q3",
    .Title = "Quake III (ioquake3)",
    .Name = "Quake III",
    .VerticesPerSurface = 999,
    .TrianglesPerSurface = 1999,
    .LoadedVerticesPerSurface = 999,
    .LoadedTrianglesPerSurface = 1999,
    .LimitStopsGame = false,
    .ReadsMDC = false,
    .MDCBeforeMD3 = false,
    .LodLevels = 2,
    .PathBytes = 64,
    // R_RegisterMD3: a failing level ends the walk without refusing the
    // levels already loaded, and the levels' names are cut at the first dot
    // (strchr).
    .LoaderLimitStopsGame = false,
    .VertexBuffer = 1000,
    .MainLevelFailureRefuses = false,
    .LodNameAtFirstDot = true,
    .RadiusOneReplaced = false,
    .CullingReplacedNames = {},
    .SearchOrder = TSearchOrder::LooseOverArchives,
    .ReadsPk3Dir = true,
    .ImplicitShaders = false,
    .AnimMapImages = 8,
    .WaveTableSize = 1024,
    .DuplicateShaders = TDuplicateShaders::FirstInJoinedText,
    .ShaderNamesTakeBackslashes = false,
    .BuiltInImages = kQuake3Images,
    .GeneralKeywords = kQuake3GeneralKeywords,
    .StageKeywords = kQuake3StageKeywords,
    .CullTakesFront = false,
    .ETStageWords = false,
    .CompressesShaderText = true,
    .ShaderHashSize = 2048,
    .ShaderHashFolds = true,
    .RefusesNonPowerOfTwo = false,
    .ImageNames = TImageNames::EveryFormat,
    .DefaultImage = {16, {32, 32, 32}, {255, 255, 255}, 1, 32}, // tr_image.c R_CreateDefaultImage
    .TextureMinFilter = kLinearMipmapLinear,
    .MaxImageSide = 2048,
    .Light = {{182, 182, 182}, {150, 150, 150}, {0.45f, 0.3f, 0.9f}, 0, false},
    .SkinTagLines = TSkinTagLines::ContainingTag,
    .Quake3Players = true,
};

constexpr TEngine kEngines[] = {TEngine::EnemyTerritory, TEngine::ETLegacy, TEngine::Quake3};

constexpr std::string_view kQuake3Bases[] = {"baseq3", "baseoa", "missionpack", "main"};

// ET: Legacy's client, as its installers name it.
constexpr std::string_view kETLegacyExecutables[] = {"etl", "etl.x86_64", "etl.i386", "etl.aarch64", "etl.exe"};

bool IsETLegacyGame(const std::string& gameDir) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::is_directory(fs::path(gameDir) / "legacy", error)) return true;
  for (std::string_view executable : kETLegacyExecutables)
    if (fs::is_regular_file(fs::path(gameDir) / executable, error)) return true;
  return false;
}

} // namespace

const TEngineRules& RulesOf(TEngine engine) {
  switch (engine) {
  case TEngine::ETLegacy: return kETLegacy;
  case TEngine::Quake3: return kQuake3;
  case TEngine::EnemyTerritory: break;
  }
  return kEnemyTerritory;
}

std::span<const TEngine> Engines() { return kEngines; }

std::optional<TEngine> EngineWithId(std::string_view id) {
  for (TEngine engine : kEngines)
    if (RulesOf(engine).Id == id) return engine;
  return std::nullopt;
}

TEngine EngineOfGame(const std::string& gameDir, std::string_view base) {
  for (std::string_view quake3 : kQuake3Bases)
    if (EqualIgnoringCase(base, quake3)) return TEngine::Quake3;
  if (!gameDir.empty() && IsETLegacyGame(gameDir)) return TEngine::ETLegacy;
  return TEngine::EnemyTerritory;
}

TEngine EngineInForce(const TEngineChoice& choice, const std::string& gameDir, std::string_view base) {
  return choice ? *choice : EngineOfGame(gameDir, base);
}
