#pragma once
// What the game will do with a model: each thing it refuses (an error), shows
// otherwise than the modder meant (a warning) or merely remarks on (a note),
// with a short code, a sentence naming the game, and the surface, frame or
// tag it is about. A model is judged by the rules of one engine (its rule
// book), and each severity says what that engine does: an error, it refuses
// the model or stops the game; a warning, it loads the model and draws
// something other than the modder meant; a note, worth knowing.

#include "materials/uMaterials.h"
#include "model/GameLimits.h"
#include "model/LevelsOfDetail.h"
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

// The file a model was read from, as the engine would be asked for it.
struct TModelFile {
  TModelFormat Format = TModelFormat::MD3;
  uint32_t FileVersion = kMD3Version;
  // The path the game asks for ("models/box/box.md3"); empty when it is not
  // known (a loose file outside a models/ folder).
  std::string GamePath;
};

// The model's own records: the file's path, format and version as
// RE_RegisterModel takes them, the loader's and the tesselator's limits,
// names without room for their closing zero, frames whose culling does not
// hold their vertices or that the engine replaces, triangles naming vertices
// the surface lacks, numbers that are not finite, empty surfaces,
// degenerate triangles, tag names used twice.
std::vector<TProblem> CheckRecords(const THeader& model, const TModelFile& file, const TEngineRules& rules);

// The materials resolution found for each surface (materials[i] for surface
// i): a surface for which neither a shader nor an image was found (only when
// lookedUp: there was a game or a shader list to look in), stage images that
// are missing, and what the game would say while reading the shader.
std::vector<TProblem> CheckMaterials(const THeader& model, const TShaderFileObj& materials, bool lookedUp,
                                     const TEngineRules& rules);

// Under an engine with Quake III's players: a player part (a "lower",
// "upper" or "head" model under models/players/,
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

// Images whose sides are not powers of two (refused by an engine that
// refuses them, resampled by the others), and images wider or higher than
// the engines' resampling buffer of 2,048 texels a row: a resample past it
// stops the game; a power of two past it is halved to fit the graphics card.
std::vector<TProblem> CheckImageSizes(const THeader& model, const std::vector<TStageImageSize>& images,
                                      const TEngineRules& rules);

// The widest row the engines' ResampleTexture takes (its buffers of 2048
// texels), and the largest texture the graphics cards of their time took.
inline constexpr int kMaxGameImageSide = 2048;

// Names the game reads otherwise than this program finds them:
// - the image a surface without a shader names, found only as a loose file
//   whose name differs in letter case (resolutions: what the material
//   resolution found for each surface): on a case-sensitive file system the
//   game does not find it (archives ignore the case);
// - under an engine that does not read "\" in a shader name as "/"
//   (ioquake3), a shader name written with backslashes that was found as a
//   script shader under its slash form: the engine compares the names as
//   written and finds no script by it. skin: the skin the materials were
//   resolved with.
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

// The levels of detail the engine found for the model checked as
// checkedName (the name the walk was asked for): a level that fails, which
// refuses the model or leaves the nearer levels without a model; a gap
// between the levels; another file loaded under the model's own name (an
// .mdc before the .md3); levels whose surfaces, as the loader names them,
// differ from the nearest level's.
std::vector<TProblem> CheckLevelsOfDetail(const THeader& model, const TLevelsOfDetail& walk,
                                          const std::string& checkedName, const TEngineRules& rules);

// How many problems have this severity.
std::size_t CountProblems(const std::vector<TProblem>& problems, ESeverity severity);
