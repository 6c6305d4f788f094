#include "check/ModelCheck.h"

#include "common/AsciiCase.h"
#include "materials/uMaterialSummary.h"
#include "materials/uSkin.h"
#include "materials/uTextRules.h"
#include "model/NumberFormat.h"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <map>

namespace {

// A vertex is stored in steps of 1/64; a frame's bounds and radius written
// from the unrounded positions may miss a stored vertex by up to one step.
constexpr float kBoundsTolerance = kMD3VertexScale;

// The engine a model is judged by, and the other game of the family.
struct TJudge {
  TGameLimits Own;
  TGameLimits Other;
};

TJudge JudgeOf(const TEngineRules& rules) {
  return {GameLimits(rules),
          GameLimits(RulesOf(rules.Engine == TEngine::Quake3 ? TEngine::EnemyTerritory : TEngine::Quake3))};
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string SurfaceText(const THeader& model, std::size_t i) {
  return "surface " + std::to_string(i) + " " + Quoted(NameFromField(model.Surfaces[i].Name));
}

std::string TagText(const THeader& model, std::size_t k) {
  return "tag " + std::to_string(k) + " " + Quoted(NameFromField(model.Tags[k].Name));
}

class TProblems {
public:
  explicit TProblems(const TEngineRules& rules) : Judge(JudgeOf(rules)) {}

  TProblem& Add(ESeverity severity, std::string code, std::string message) {
    FList.push_back({severity, std::move(code), std::move(message)});
    return FList.back();
  }
  TProblem& AtSurface(TProblem& p, std::size_t surface) {
    p.Surface = static_cast<int>(surface);
    return p;
  }

  // A count against one of the games' limits: an error when the judging
  // game refuses it, a note when the other game would judge it otherwise.
  // what: "surface 0 "body" has 1,599 vertices"; unit: "vertices per surface".
  void Limit(uint32_t TGameLimits::*limit, uint64_t count, const std::string& code, const std::string& what,
             const std::string& unit, int surface) {
    const bool own = count > Judge.Own.*limit, other = count > Judge.Other.*limit;
    if (own)
      Add(ESeverity::Error, code,
          what + "; " + std::string(Judge.Own.Name) + " takes at most " + FormatCount(Judge.Own.*limit) + " " + unit +
              " and refuses the model")
          .Surface = surface;
    if (own != other)
      Add(ESeverity::Note, code,
          what + "; " + std::string(Judge.Other.Name) + (other ? " would refuse the model: it takes at most " :
                                                                " would take it: it takes up to ") +
              FormatCount(Judge.Other.*limit) + " " + unit)
          .Surface = surface;
  }

  // A name field with no room left for its closing zero byte.
  void Name(const char* field, std::size_t size, const std::string& what, int surface, int tag) {
    const std::string name = NameFromField(field, size);
    if (name.size() < Judge.Own.NameBytes) return;
    TProblem& p = Add(ESeverity::Error, "name-too-long",
                      what + " " + Quoted(name) + " fills all " + std::to_string(size) + " bytes of its field; " +
                          std::string(Judge.Own.Name) + " needs a closing zero byte within " +
                          std::to_string(Judge.Own.NameBytes));
    p.Surface = surface;
    p.Tag = tag;
  }

  const TJudge Judge;
  std::vector<TProblem> Take() { return std::move(FList); }

private:
  std::vector<TProblem> FList;
};

bool Finite(const TMD3Vec3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TMD3Vec3f Position(const TMD3Vertex& v) {
  return {v.x * kMD3VertexScale, v.y * kMD3VertexScale, v.z * kMD3VertexScale};
}

void CheckCounts(const THeader& model, TProblems& problems) {
  problems.Limit(&TGameLimits::Surfaces, model.Surfaces.size(), "too-many-surfaces",
                 "the model has " + FormatCount(model.Surfaces.size()) + " surfaces", "surfaces per model", -1);
  problems.Limit(&TGameLimits::Frames, model.Frames.size(), "too-many-frames",
                 "the model has " + FormatCount(model.Frames.size()) + " frames", "frames per model", -1);
  problems.Limit(&TGameLimits::Tags, model.NumTags, "too-many-tags",
                 "the model has " + FormatCount(model.NumTags) + " tags", "tags per frame", -1);
  if (model.Frames.empty())
    problems.Add(ESeverity::Error, "no-frames",
                 "the model has no frames; " + std::string(problems.Judge.Own.Name) + " refuses a model without one");
  for (std::size_t i = 0; i < model.Surfaces.size(); ++i) {
    const TSurface& s = model.Surfaces[i];
    const int at = static_cast<int>(i);
    problems.Limit(&TGameLimits::VerticesPerSurface, s.NumVerts, "too-many-vertices",
                   SurfaceText(model, i) + " has " + FormatCount(s.NumVerts) + " vertices", "vertices per surface", at);
    problems.Limit(&TGameLimits::TrianglesPerSurface, s.NumTriangles, "too-many-triangles",
                   SurfaceText(model, i) + " has " + FormatCount(s.NumTriangles) + " triangles",
                   "triangles per surface", at);
    problems.Limit(&TGameLimits::ShadersPerSurface, s.NumShaders, "too-many-shaders",
                   SurfaceText(model, i) + " has " + FormatCount(s.NumShaders) + " shaders", "shaders per surface", at);
    if (s.NumVerts == 0 || s.NumTriangles == 0)
      problems.AtSurface(problems.Add(ESeverity::Error, "empty-surface",
                                      SurfaceText(model, i) + " has " + FormatCount(s.NumVerts) + " vertices and " +
                                          FormatCount(s.NumTriangles) + " triangles; " +
                                          std::string(problems.Judge.Own.Name) + " draws nothing of it"),
                         i);
  }
}

void CheckNames(const THeader& model, TProblems& problems) {
  problems.Name(model.Name, sizeof model.Name, "the model's name", -1, -1);
  for (std::size_t i = 0; i < model.Surfaces.size(); ++i) {
    const TSurface& s = model.Surfaces[i];
    problems.Name(s.Name, sizeof s.Name, "the name of surface " + std::to_string(i), static_cast<int>(i), -1);
    for (std::size_t j = 0; j < s.Shaders.size(); ++j)
      problems.Name(s.Shaders[j].Name, sizeof s.Shaders[j].Name,
                    "shader " + std::to_string(j) + " of surface " + std::to_string(i), static_cast<int>(i), -1);
  }
  for (std::size_t k = 0; k < model.NumTags && k < model.Tags.size(); ++k)
    problems.Name(model.Tags[k].Name, sizeof model.Tags[k].Name, "the name of tag " + std::to_string(k), -1,
                  static_cast<int>(k));
}

void CheckFiniteNumbers(const THeader& model, TProblems& problems) {
  const std::string game(problems.Judge.Own.Name);
  for (std::size_t f = 0; f < model.Frames.size(); ++f) {
    const TMD3Frame& frame = model.Frames[f];
    if (!Finite(frame.MinBounds) || !Finite(frame.MaxBounds) || !Finite(frame.LocalOrigin) ||
        !std::isfinite(frame.Radius))
      problems.Add(ESeverity::Error, "not-finite",
                   "frame " + std::to_string(f) + " has bounds, origin or radius that are not finite numbers; " +
                       game + " culls and lights the model wrongly")
          .Frame = static_cast<int>(f);
  }
  for (std::size_t t = 0; t < model.Tags.size() && model.NumTags != 0; ++t) {
    const TMD3Tag& tag = model.Tags[t];
    if (Finite(tag.Origin) && Finite(tag.Axis[0]) && Finite(tag.Axis[1]) && Finite(tag.Axis[2])) continue;
    TProblem& p = problems.Add(ESeverity::Error, "not-finite",
                               TagText(model, t % model.NumTags) + " in frame " + std::to_string(t / model.NumTags) +
                                   " has an origin or axes that are not finite numbers; " + game +
                                   " places what hangs on it nowhere");
    p.Tag = static_cast<int>(t % model.NumTags);
    p.Frame = static_cast<int>(t / model.NumTags);
  }
  for (std::size_t i = 0; i < model.Surfaces.size(); ++i) {
    const TSurface& s = model.Surfaces[i];
    for (std::size_t v = 0; v < s.TexCoords.size(); ++v) {
      if (std::isfinite(s.TexCoords[v].s) && std::isfinite(s.TexCoords[v].t)) continue;
      problems.AtSurface(problems.Add(ESeverity::Error, "not-finite",
                                      SurfaceText(model, i) + " has a texture coordinate that is not a finite number "
                                      "(vertex " + std::to_string(v) + "); " + game + " draws it wrongly"),
                         i);
      break;
    }
  }
}

// Triangles naming vertices the surface lacks (the game reads past the
// surface), and triangles without area (two corners the same vertex, or all
// three in one line in the first frame).
void CheckTriangles(const THeader& model, TProblems& problems) {
  const std::string game(problems.Judge.Own.Name);
  for (std::size_t i = 0; i < model.Surfaces.size(); ++i) {
    const TSurface& s = model.Surfaces[i];
    std::size_t outOfRange = 0, degenerate = 0, firstOut = 0, firstDegenerate = 0;
    for (std::size_t t = 0; t < s.Triangles.size(); ++t) {
      const int32_t* index = s.Triangles[t].Indexes;
      bool inRange = true;
      for (int c = 0; c < 3; ++c) inRange = inRange && index[c] >= 0 && uint32_t(index[c]) < s.NumVerts;
      if (!inRange) {
        if (outOfRange++ == 0) firstOut = t;
        continue;
      }
      bool flat = index[0] == index[1] || index[1] == index[2] || index[0] == index[2];
      if (!flat && s.Vertices.size() >= s.NumVerts) {
        const TMD3Vec3f a = Position(s.Vertices[index[0]]), b = Position(s.Vertices[index[1]]),
                        c = Position(s.Vertices[index[2]]);
        const TMD3Vec3f u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
        flat = u.y * w.z - u.z * w.y == 0 && u.z * w.x - u.x * w.z == 0 && u.x * w.y - u.y * w.x == 0;
      }
      if (flat && degenerate++ == 0) firstDegenerate = t;
    }
    if (outOfRange != 0)
      problems.AtSurface(problems.Add(ESeverity::Error, "index-out-of-range",
                                      SurfaceText(model, i) + " has " + FormatCount(outOfRange) +
                                          (outOfRange == 1 ? " triangle" : " triangles") +
                                          " naming vertices it does not have (first: triangle " +
                                          std::to_string(firstOut) + " of " + FormatCount(s.NumVerts) +
                                          " vertices); " + game + " reads past the surface"),
                         i);
    if (degenerate != 0)
      problems.AtSurface(problems.Add(ESeverity::Warning, "degenerate-triangles",
                                      SurfaceText(model, i) + " has " + FormatCount(degenerate) +
                                          (degenerate == 1 ? " triangle" : " triangles") +
                                          " without area (first: triangle " + std::to_string(firstDegenerate) +
                                          "); " + game + " draws nothing of them and their shadow edges go wrong"),
                         i);
  }
}

// Each frame's box and sphere, which the game culls the whole model by, must
// hold every vertex of that frame.
void CheckFrameBounds(const THeader& model, TProblems& problems) {
  const std::string game(problems.Judge.Own.Name);
  for (std::size_t f = 0; f < model.Frames.size(); ++f) {
    const TMD3Frame& frame = model.Frames[f];
    if (!Finite(frame.MinBounds) || !Finite(frame.MaxBounds) || !Finite(frame.LocalOrigin) ||
        !std::isfinite(frame.Radius))
      continue; // reported as not finite
    int outsideBox = -1, outsideSphere = -1;
    for (std::size_t i = 0; i < model.Surfaces.size(); ++i) {
      const TSurface& s = model.Surfaces[i];
      if (f >= s.NumFrames || (f + 1) * std::size_t{s.NumVerts} > s.Vertices.size()) continue;
      for (std::size_t v = 0; v < s.NumVerts; ++v) {
        const TMD3Vec3f p = Position(s.Vertices[f * s.NumVerts + v]);
        if (outsideBox < 0 &&
            (p.x < frame.MinBounds.x - kBoundsTolerance || p.y < frame.MinBounds.y - kBoundsTolerance ||
             p.z < frame.MinBounds.z - kBoundsTolerance || p.x > frame.MaxBounds.x + kBoundsTolerance ||
             p.y > frame.MaxBounds.y + kBoundsTolerance || p.z > frame.MaxBounds.z + kBoundsTolerance))
          outsideBox = static_cast<int>(i);
        const float dx = p.x - frame.LocalOrigin.x, dy = p.y - frame.LocalOrigin.y, dz = p.z - frame.LocalOrigin.z;
        if (outsideSphere < 0 && std::sqrt(dx * dx + dy * dy + dz * dz) > frame.Radius + kBoundsTolerance)
          outsideSphere = static_cast<int>(i);
      }
    }
    if (outsideBox >= 0) {
      TProblem& p = problems.Add(ESeverity::Error, "frame-bounds",
                                 "frame " + std::to_string(f) + "'s bounds do not hold all of " +
                                     SurfaceText(model, outsideBox) + "; " + game +
                                     " leaves the model out while that part is still on screen");
      p.Frame = static_cast<int>(f);
      p.Surface = outsideBox;
    }
    if (outsideSphere >= 0) {
      TProblem& p = problems.Add(ESeverity::Error, "frame-radius",
                                 "frame " + std::to_string(f) + "'s radius " + FormatReadable(frame.Radius) +
                                     " does not reach all of " + SurfaceText(model, outsideSphere) + "; " + game +
                                     " leaves the model out while that part is still on screen");
      p.Frame = static_cast<int>(f);
      p.Surface = outsideSphere;
    }
  }
}

void CheckTagNames(const THeader& model, TProblems& problems) {
  std::map<std::string, std::size_t> first;
  for (std::size_t k = 0; k < model.NumTags && k < model.Tags.size(); ++k) {
    const auto [at, added] = first.emplace(NameFromField(model.Tags[k].Name), k);
    if (added) continue;
    problems.Add(ESeverity::Warning, "duplicate-tag",
                 TagText(model, k) + " has the name of tag " + std::to_string(at->second) + "; " +
                     std::string(problems.Judge.Own.Name) + " finds only the first")
        .Tag = static_cast<int>(k);
  }
}

std::vector<std::string> SurfaceNames(const THeader& model) {
  std::vector<std::string> names;
  for (const TSurface& s : model.Surfaces) names.push_back(NameFromField(s.Name));
  return names;
}

std::vector<std::string> TagNames(const THeader& model) {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < model.NumTags && k < model.Tags.size(); ++k)
    names.push_back(NameFromField(model.Tags[k].Name));
  return names;
}

std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + Quoted(name);
  return text.empty() ? "none" : text;
}

} // namespace

std::string_view SeverityName(ESeverity severity) {
  switch (severity) {
  case ESeverity::Error:
    return "error";
  case ESeverity::Warning:
    return "warning";
  case ESeverity::Note:
    break;
  }
  return "note";
}

std::vector<TProblem> CheckRecords(const THeader& model, const TEngineRules& rules) {
  TProblems problems(rules);
  CheckCounts(model, problems);
  CheckNames(model, problems);
  CheckFiniteNumbers(model, problems);
  CheckTriangles(model, problems);
  CheckFrameBounds(model, problems);
  CheckTagNames(model, problems);
  return problems.Take();
}

std::vector<TProblem> CheckMaterials(const THeader& model, const TShaderFileObj& materials, bool lookedUp,
                                     const TEngineRules& rules) {
  TProblems problems(rules);
  const std::string game(problems.Judge.Own.Name);
  for (std::size_t i = 0; i < model.Surfaces.size() && i < materials.size(); ++i) {
    const TShaderObj& material = materials[i];
    const TSurface& s = model.Surfaces[i];
    const std::string shader = s.Shaders.empty() ? std::string() : NameFromField(s.Shaders[0].Name);
    if (lookedUp && NothingFound(material))
      problems.AtSurface(problems.Add(ESeverity::Warning, "shader-not-found",
                                      SurfaceText(model, i) + ": neither a shader nor an image named " +
                                          Quoted(shader) + " was found; " + game +
                                          " draws the surface with its default image"),
                         i);
    for (std::size_t j = 0; j < material.Textures.size(); ++j)
      if (StageImageMissing(material.Textures[j]))
        problems.AtSurface(problems.Add(ESeverity::Warning, "image-missing",
                                        SurfaceText(model, i) + ": the image " + Quoted(material.Textures[j].Name) +
                                            " of stage " + std::to_string(j) + " was not found; " + game +
                                            " draws the surface with its default image"),
                           i);
    for (const std::string& note : material.Notes)
      problems.AtSurface(problems.Add(ESeverity::Note, "shader-keyword",
                                      SurfaceText(model, i) + ": " + game + " says \"" + note +
                                          "\" while reading its shader and ignores that part"),
                         i);
  }
  return problems.Take();
}

std::string PlayerPartOfPath(const std::string& path) {
  std::string lower = AsciiLowered(path);
  std::replace(lower.begin(), lower.end(), '\\', '/');
  if (lower.find("models/players/") == std::string::npos) return {};
  const std::string file = lower.substr(lower.rfind('/') + 1);
  for (const char* part : {"lower", "upper", "head"})
    if (file.rfind(part, 0) == 0) return part;
  return {};
}

std::vector<TProblem> CheckPlayerPartTags(const THeader& model, const std::string& path, const TEngineRules& rules) {
  const std::string part = PlayerPartOfPath(path);
  std::vector<std::string> wanted;
  if (part == "lower")
    wanted = {"tag_torso"};
  else if (part == "upper")
    wanted = {"tag_head", "tag_weapon"};
  else
    return {};
  TProblems problems(rules);
  const std::vector<std::string> tags = TagNames(model);
  for (const std::string& tag : wanted)
    if (std::find(tags.begin(), tags.end(), tag) == tags.end())
      problems.Add(ESeverity::Warning, "player-tag-missing",
                   "the player part has no tag " + Quoted(tag) + "; " + std::string(problems.Judge.Own.Name) +
                       " has nothing to hang the " + (tag == "tag_torso" ? "torso" : tag == "tag_head" ? "head" : "weapon") +
                       " on and leaves it at the part's origin");
  return problems.Take();
}

std::vector<TProblem> CheckPlayerAnimations(const THeader& model, const std::string& path,
                                            const TAnimationCfg& animations, const TEngineRules& rules) {
  const std::string part = PlayerPartOfPath(path);
  if (part != "lower" && part != "upper") return {};
  const bool legs = part == "lower";
  TProblems problems(rules);
  const std::size_t frames = model.Frames.size();
  // The optional animations the file did not give copy another's frames:
  // only what the file gives is the modder's to mend.
  for (std::size_t a = 0; a < animations.Read && a < kPlayerAnimCount; ++a) {
    const TPlayerAnim anim = static_cast<TPlayerAnim>(a);
    const bool both = a <= static_cast<std::size_t>(TPlayerAnim::BOTH_DEAD3);
    if (!both && IsLegsAnim(anim) != legs) continue;
    const TPlayerAnimation& played = animations[anim];
    const int64_t end = int64_t{played.First} + played.Count;
    if (played.Count == 0 || (played.First >= 0 && end <= static_cast<int64_t>(frames))) continue;
    problems.Add(ESeverity::Warning, "animation-frames",
                 std::string(PlayerAnimName(anim)) + " of animation.cfg plays frames " + std::to_string(played.First) +
                     " to " + std::to_string(end - 1) + " but the " + (legs ? "legs" : "torso") + " model has " +
                     Counted(frames, "frame", "frames") + "; " + std::string(problems.Judge.Own.Name) +
                     " draws its first frame in place of the frames it lacks");
  }
  return problems.Take();
}

std::vector<TProblem> CheckNameSpellings(const THeader& model, const TShaderFileObj& materials, const TSkin& skin,
                                         const std::vector<TSurfaceResolution>& resolutions, const TEngineRules& rules) {
  TProblems problems(rules);
  const std::string game(problems.Judge.Own.Name);
  for (std::size_t i = 0; i < model.Surfaces.size() && i < materials.size(); ++i) {
    const TSurface& s = model.Surfaces[i];
    std::string shader = s.Shaders.empty() ? std::string() : NameFromField(s.Shaders[0].Name);
    if (const TSkinRec* entry = FindSkinEntry(skin, AsciiLowered(NameFromField(s.Name)))) shader = entry->Shader;
    if ((materials[i].Source & sfShader) != 0 && shader.find('\\') != std::string::npos)
      problems.AtSurface(problems.Add(ESeverity::Warning, "shader-name-backslash",
                                      SurfaceText(model, i) + ": the shader name " + Quoted(shader) +
                                          " is written with backslashes; " + game +
                                          " finds no shader script by it and draws the image of that name, or its "
                                          "default image"),
                         i);
    // An image drawn for a name without a shader: the name as the model or
    // the skin writes it is what the game asks its file system for. (Stage
    // names of scripts are read lower-cased, their spelling is not kept.)
    if ((materials[i].Source & sfShader) != 0 || materials[i].Textures.size() != 1 || i >= resolutions.size() ||
        resolutions[i].Images.empty())
      continue;
    // Only a loose file of the game, by the name it is stored under (any of
    // the extensions the game tries).
    using EKind = TStageImageSource::EKind;
    const TStageImageSource& found = resolutions[i].Images[0];
    if (found.Kind != EKind::GameFolder && !(found.Kind == EKind::GameFiles && found.Archive.empty())) continue;
    const std::string& stored = found.Stored;
    const std::string asked = SlashForm(shader);
    const std::string storedStem = stored.substr(0, stored.size() - ExtensionOf(stored).size()),
                      askedStem = asked.substr(0, asked.size() - ExtensionOf(asked).size());
    if (storedStem == askedStem || !EqualIgnoringCase(storedStem, askedStem)) continue;
    problems.AtSurface(problems.Add(ESeverity::Warning, "image-name-case",
                                    SurfaceText(model, i) + ": the image " + Quoted(shader) +
                                        " was found only as the loose file " + Quoted(stored) +
                                        ", in other letter case; " + game +
                                        " on a case-sensitive file system (Linux, macOS) does not find it and "
                                        "draws its default image"),
                       i);
  }
  return problems.Take();
}

std::vector<TProblem> CheckImageSizes(const THeader& model, const std::vector<TStageImageSize>& images,
                                      const TEngineRules& rules) {
  TProblems problems(rules);
  const std::string game(problems.Judge.Own.Name);
  const auto powerOfTwo = [](int side) { return side > 0 && (side & (side - 1)) == 0; };
  // The side the game rescales a side that is no power of two to: the power
  // of two below it (both games round down by default).
  const auto roundedDown = [](int side) {
    int64_t scaled = 1;
    while (scaled * 2 <= side) scaled <<= 1;
    return scaled;
  };
  for (const TStageImageSize& image : images) {
    if (image.Surface >= model.Surfaces.size()) continue;
    const std::string what = SurfaceText(model, image.Surface) + ": the image " + Quoted(image.Name) + " of stage " +
                             std::to_string(image.Stage) + " is " + std::to_string(image.Width) + " x " +
                             std::to_string(image.Height) + "; ";
    if (!powerOfTwo(image.Width) || !powerOfTwo(image.Height))
      problems.AtSurface(problems.Add(ESeverity::Warning, "image-not-power-of-two",
                                      what + game + " rescales it to sides that are powers of two"),
                         image.Surface);
    if (image.Width <= kMaxGameImageSide && image.Height <= kMaxGameImageSide) continue;
    const bool resampled = !powerOfTwo(image.Width) || !powerOfTwo(image.Height);
    if (resampled && roundedDown(image.Width) > kMaxGameImageSide)
      problems.AtSurface(problems.Add(ESeverity::Error, "image-too-large",
                                      what + game + " rescales rows of at most " + std::to_string(kMaxGameImageSide) +
                                          " texels and stops with \"ResampleTexture: max width\""),
                         image.Surface);
    else
      problems.AtSurface(problems.Add(ESeverity::Warning, "image-too-large",
                                      what + game + " halves it until it fits the graphics card's largest texture, " +
                                          std::to_string(kMaxGameImageSide) + " texels a side on the cards it was made for"),
                         image.Surface);
  }
  return problems.Take();
}

std::vector<TProblem> CheckLodSibling(const THeader& model, const THeader& sibling, const std::string& siblingName,
                                      const TEngineRules& rules) {
  TProblems problems(rules);
  const std::string game(problems.Judge.Own.Name);
  const std::vector<std::string> surfaces = SurfaceNames(model), siblingSurfaces = SurfaceNames(sibling);
  if (surfaces != siblingSurfaces)
    problems.Add(ESeverity::Warning, "lod-surfaces",
                 "the level of detail " + Quoted(siblingName) + " has the surfaces " + NameList(siblingSurfaces) +
                     " where the model has " + NameList(surfaces) + "; " + game +
                     " changes the model's skin and look with the distance");
  const std::vector<std::string> tags = TagNames(model), siblingTags = TagNames(sibling);
  if (tags != siblingTags)
    problems.Add(ESeverity::Warning, "lod-tags",
                 "the level of detail " + Quoted(siblingName) + " has the tags " + NameList(siblingTags) +
                     " where the model has " + NameList(tags) + "; " + game +
                     " moves what hangs on them with the distance");
  return problems.Take();
}

std::vector<std::string> LodSiblingPaths(const std::string& path) {
  const std::size_t dot = path.rfind('.'), slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return {path.substr(0, dot) + "_1" + path.substr(dot), path.substr(0, dot) + "_2" + path.substr(dot)};
}

std::size_t CountProblems(const std::vector<TProblem>& problems, ESeverity severity) {
  std::size_t n = 0;
  for (const TProblem& p : problems) n += p.Severity == severity;
  return n;
}
