#pragma once
// What the game will do with a model: each thing it refuses (an error), shows
// otherwise than the modder meant (a warning) or merely remarks on (a note),
// with a short code, a sentence naming the game, and the surface, frame or
// tag it is about. A model is judged by the game of its base folder
// (GameOfBase); where the other game of the family would judge it otherwise,
// a note says so.

#include "model/GameLimits.h"
#include "model/uMD3.h"

#include <string>
#include <string_view>
#include <vector>

enum class ESeverity { Error, Warning, Note };

// "error", "warning", "note".
std::string_view SeverityName(ESeverity severity);

struct TProblem {
  ESeverity Severity = ESeverity::Error;
  std::string Code;    // "too-many-vertices", "frame-bounds", ...
  std::string Message; // one sentence, names as stored (bytes)
  int Surface = -1;    // -1: not about one surface
  int Frame = -1;
  int Tag = -1;
};

// The model's own records: the loader's and the renderer's limits, names
// without room for their closing zero, frames that do not hold their
// vertices, triangles naming vertices the surface lacks, numbers that are
// not finite, empty surfaces, degenerate triangles, tag names used twice.
std::vector<TProblem> CheckRecords(const THeader& model, std::string_view base);

// The materials resolution found for each surface (materials[i] for surface
// i): a surface for which neither a shader nor an image was found (only when
// lookedUp: there was a game or a shader list to look in), stage images that
// are missing, and what the game would say while reading the shader.
std::vector<TProblem> CheckMaterials(const THeader& model, const TShaderFileObj& materials, bool lookedUp,
                                     std::string_view base);

// A player part (a "lower", "upper" or "head" model under models/players/,
// path in any letter case, with or without a level-of-detail suffix)
// without the tags the game hangs the next part on: the legs carry the
// torso on tag_torso, the torso carries the head and the weapon.
std::vector<TProblem> CheckPlayerPartTags(const THeader& model, const std::string& path, std::string_view base);

// The size of the image a stage of a surface was drawn with.
struct TStageImageSize {
  std::size_t Surface = 0;
  std::size_t Stage = 0;
  std::string Name; // the stage's image name
  int Width = 0;
  int Height = 0;
};

// Images whose sides are not powers of two: the game rescales them, blurring
// them and moving their texels against the texture coordinates.
std::vector<TProblem> CheckImageSizes(const THeader& model, const std::vector<TStageImageSize>& images,
                                      std::string_view base);

// A level-of-detail sibling ("name_1.md3" beside "name.md3"), shown as
// siblingName, against the model: the game swaps them with distance, so their
// surfaces (names, in order) and tags must match.
std::vector<TProblem> CheckLodSibling(const THeader& model, const THeader& sibling, const std::string& siblingName,
                                      std::string_view base);

// The paths of the level-of-detail siblings the game looks for beside a
// model path: "x/name_1.md3" and "x/name_2.md3" for "x/name.md3"; none for a
// path without an extension.
std::vector<std::string> LodSiblingPaths(const std::string& path);

// How many problems have this severity.
std::size_t CountProblems(const std::vector<TProblem>& problems, ESeverity severity);
