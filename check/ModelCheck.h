#pragma once
// What the game will do with a model: each thing it refuses (an error), shows
// otherwise than the modder meant (a warning) or merely remarks on (a note),
// with a short code, a sentence naming the game, and the surface, frame or
// tag it is about. A model is judged by the rules of an engine (its rule
// book); where the other game of the family would judge it otherwise, a note
// says so.

#include "materials/uMaterials.h"
#include "model/GameLimits.h"
#include "model/uMD3.h"
#include "player/uAnimationCfg.h"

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
std::vector<TProblem> CheckRecords(const THeader& model, const TEngineRules& rules);

// The materials resolution found for each surface (materials[i] for surface
// i): a surface for which neither a shader nor an image was found (only when
// lookedUp: there was a game or a shader list to look in), stage images that
// are missing, and what the game would say while reading the shader.
std::vector<TProblem> CheckMaterials(const THeader& model, const TShaderFileObj& materials, bool lookedUp,
                                     const TEngineRules& rules);

// A player part (a "lower", "upper" or "head" model under models/players/,
// path in any letter case, with or without a level-of-detail suffix)
// without the tags the game hangs the next part on: the legs carry the
// torso on tag_torso, the torso carries the head and the weapon.
std::vector<TProblem> CheckPlayerPartTags(const THeader& model, const std::string& path, const TEngineRules& rules);

// The size of the image a stage of a surface was drawn with.
struct TStageImageSize {
  std::size_t Surface = 0;
  std::size_t Stage = 0;
  std::string Name; // the stage's image name
  int Width = 0;
  int Height = 0;
};

// Images whose sides are not powers of two: the game rescales them, blurring
// them and moving their texels against the texture coordinates. Images with
// a side over kMaxGameImageSide: the game halves them where the graphics card
// takes no more, and one it must first rescale past that side stops the game.
std::vector<TProblem> CheckImageSizes(const THeader& model, const std::vector<TStageImageSize>& images,
                                      const TEngineRules& rules);

// The longest image side both games' renderers rescale (their resampling
// buffer of 2048 texels a row), and the largest texture the graphics cards
// they were made for take.
inline constexpr int kMaxGameImageSide = 2048;

// Names the game reads otherwise than this program finds them:
// - the image a surface without a shader names, found only as a loose file
//   whose name differs in letter case (resolutions: what the material
//   resolution found for each surface): on a case-sensitive file system the
//   game does not find it (archives ignore the case);
// - a shader name written with backslashes that was found as a script
//   shader under its slash form: the game compares the names as written and
//   finds no script by it. skin: the skin the materials were resolved with.
std::vector<TProblem> CheckNameSpellings(const THeader& model, const TShaderFileObj& materials, const TSkin& skin,
                                         const std::vector<TSurfaceResolution>& resolutions, const TEngineRules& rules);

// The player part's animations against its frames: the legs ("lower")
// play the legs and both-parts animations of animation.cfg, the torso
// ("upper") the torso and both-parts ones; an animation running past the
// part's last frame makes the game draw its first frame instead.
std::vector<TProblem> CheckPlayerAnimations(const THeader& model, const std::string& path,
                                            const TAnimationCfg& animations, const TEngineRules& rules);

// Which player part a model path is: "lower", "upper", "head" (a file of
// that name, with or without a level-of-detail suffix, under
// models/players/, any letter case), or empty.
std::string PlayerPartOfPath(const std::string& path);

// A level-of-detail sibling ("name_1.md3" beside "name.md3"), shown as
// siblingName, against the model: the game swaps them with distance, so their
// surfaces (names, in order) and tags must match.
std::vector<TProblem> CheckLodSibling(const THeader& model, const THeader& sibling, const std::string& siblingName,
                                      const TEngineRules& rules);

// The paths of the level-of-detail siblings the game looks for beside a
// model path: "x/name_1.md3" and "x/name_2.md3" for "x/name.md3"; none for a
// path without an extension.
std::vector<std::string> LodSiblingPaths(const std::string& path);

// How many problems have this severity.
std::size_t CountProblems(const std::vector<TProblem>& problems, ESeverity severity);
