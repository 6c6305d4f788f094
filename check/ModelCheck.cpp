/*
 * Holds a loaded model, its materials, image sizes, levels of detail and player animations against
 * the limits and habits of one game engine, given as a TEngineRules, and returns what that engine
 * would refuse, stop at or draw differently. The public checks gather their findings in a
 * TProblems collector of their own and give its list away at the end, so they share nothing and
 * can be called in any order. CheckRecords runs the helpers that need the model's records and its
 * file alone; the later functions need results worked out elsewhere, such as resolved materials or
 * the walk over the level files. A finding carries a severity, a fixed code and a sentence for the
 * user, and is then tied to its surface, tag or frame.
 */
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

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The index is not checked here, so callers must pass one below Surfaces.size(). Surface 0 named
// body gives: surface 0 "body".
std::string SurfaceText(const THeader& model, std::size_t i) {
  return "surface " + std::to_string(i) + " " + Quoted(NameFromField(model.Surfaces[i].Name));
}

// k counts tags within one frame. Tags holds NumTags records for one frame after another, so a
// caller walking the whole array must reduce its index by NumTags first, as CheckFiniteNumbers
// does.
std::string TagText(const THeader& model, std::size_t k) {
  return "tag " + std::to_string(k) + " " + Quoted(NameFromField(model.Tags[k].Name));
}

// Collects the findings of one check. It keeps a reference to the rules, which must therefore
// outlive it, and a copy of the engine's name, which the messages are built with.
class TProblems {
public:
  explicit TProblems(const TEngineRules& rules) : Rules(rules), Game(rules.Name) {}

  // The reference returned points into the list and holds only until the next Add, which may move
  // the list's storage. Callers set the surface, tag or frame through it at once and do not keep
  // it.
  TProblem& Add(ESeverity severity, std::string code, std::string message) {
    FList.push_back({severity, std::move(code), std::move(message)});
    return FList.back();
  }
  // Hands back the problem it was given, so that it can be wrapped around an Add call in a single
  // statement.
  TProblem& AtSurface(TProblem& p, std::size_t surface) {
    p.Surface = static_cast<int>(surface);
    return p;
  }

  // A surface's count against the engine's limits: past what its loader
  // takes the model is refused (ioquake3 R_LoadMD3 returns false) or the
  // game stops (ET's ERR_DROP); past what its tesselator draws the game
  // stops when it draws the surface (RB_CHECKOVERFLOW). what: "surface 0
  // "body" has 1,599 vertices"; unit: "vertices".
  void SurfaceLimit(uint64_t count, uint32_t drawn, uint32_t loaded, const std::string& code, const std::string& what,
                    const std::string& unit, std::size_t surface) {
    // An empty verdict means nothing to report. The loader's limit is tried first, because a
    // surface past it never gets as far as being drawn; so one count gives at most one error. With
    // 1,000 drawn and 4,096 loaded, a count of 1,599 gets the drawing message, 5,000 the loader's,
    // and 1,000 exactly gets none. Where the engine does not stop at its drawing limit, 1,599
    // passes silently.
    std::string verdict;
    if (count > loaded)
      verdict = Game + (Rules.LoaderLimitStopsGame ? " stops the game when it loads the model" : " refuses the model") +
                ": its loader takes at most " + FormatCount(loaded) + " " + unit + " a surface";
    else if (count > drawn && Rules.LimitStopsGame)
      verdict = Game + " stops the game when it draws this surface: it draws at most " + FormatCount(drawn) + " " +
                unit + " a surface";
    if (!verdict.empty()) AtSurface(Add(ESeverity::Error, code, what + "; " + verdict), surface);
  }

  // A name field with no room left for its closing zero byte: the engine
  // reads the name on into the bytes after the field. whatFollows: what it
  // then does with the name.
  void Name(const char* field, std::size_t size, const std::string& what, const std::string& whatFollows, int surface,
            int tag) {
    // A name shorter than its field was ended by a zero byte and is fine. In a field of 64 bytes,
    // 63 characters pass and 64 are reported.
    const std::string name = NameFromField(field, size);
    if (name.size() < size) return;
    TProblem& p = Add(ESeverity::Warning, "name-too-long",
                      what + " " + Quoted(name) + " fills all " + std::to_string(size) +
                          " bytes of its field, leaving no closing zero byte; " + Game +
                          " reads the name on into the bytes after it and " + whatFollows);
    // Callers pass -1 for whichever of the two does not apply.
    p.Surface = surface;
    p.Tag = tag;
  }

  const TEngineRules& Rules;
  const std::string Game;
  // Moves the list out and so belongs at the very end: the checks call it in their return
  // statement and do not use the collector again.
  std::vector<TProblem> Take() { return std::move(FList); }

private:
  std::vector<TProblem> FList;
};

// A NaN makes every ordering comparison false, so a bounds test against one would find nothing
// outside. CheckFrameBounds asks this before it compares.
bool Finite(const TMD3Vec3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Turns stored steps into game units: a stored 96 becomes 1.5. The bounds and the radius of a
// frame are kept in these units, so vertices must pass through here before they are compared with
// them.
TMD3Vec3f Position(const TMD3Vertex& v) {
  return {v.x * kMD3VertexScale, v.y * kMD3VertexScale, v.z * kMD3VertexScale};
}

// What RE_RegisterModel refuses before it looks at the records: a path of
// MAX_QPATH characters or more, a format it has no loader for, a version its
// loader does not read (R_LoadMD3, R_LoadMDC).
void CheckFile(const TModelFile& file, TProblems& problems) {
  // Reports on the file itself; nothing here stops the record checks that follow, so one run shows
  // the user all that is wrong.
  const TEngineRules& rules = problems.Rules;
  // The limit counts the closing zero byte, hence >= and not >: with a limit of 64, a path of 63
  // characters passes and one of 64 is refused.
  if (file.GamePath.size() >= rules.PathBytes)
    problems.Add(ESeverity::Error, "path-too-long",
                 "the model's path " + Quoted(file.GamePath) + " has " + FormatCount(file.GamePath.size()) +
                     " characters; " + problems.Game + " refuses a model path of " + FormatCount(rules.PathBytes) +
                     " or more (\"Model name exceeds MAX_QPATH\")");
  // The two format tests exclude each other. An MDC is not held to the MD3 version number, whether
  // or not the engine reads the format.
  if (file.Format == TModelFormat::MDC && !rules.ReadsMDC)
    problems.Add(ESeverity::Error, "mdc-not-read",
                 "the model is an MDC; " + problems.Game + " has no MDC loader and refuses it");
  else if (file.Format == TModelFormat::MD3 && file.FileVersion != kMD3Version)
    problems.Add(ESeverity::Error, "wrong-version",
                 "the model is version " + std::to_string(file.FileVersion) + "; " + problems.Game +
                     " reads only version " + std::to_string(kMD3Version) + " and refuses it");
}

// The counts the loaders and the tesselator hold a model to. No engine's
// loader checks the format's MD3_MAX_SURFACES, _FRAMES, _TAGS or _SHADERS.
void CheckCounts(const THeader& model, TProblems& problems) {
  // Works from the counts the surface declares, NumVerts and NumTriangles. Vertices.size() would
  // not do in place of NumVerts, since that array holds the vertices of all frames, one frame
  // after another.
  const TEngineRules& rules = problems.Rules;
  if (model.Frames.empty())
    problems.Add(ESeverity::Error, "no-frames",
                 "the model has no frames; " + problems.Game + " refuses a model without one (R_LoadMD3)");
  for (std::size_t i = 0; i < model.Surfaces.size(); ++i) {
    const TSurface& s = model.Surfaces[i];
    problems.SurfaceLimit(s.NumVerts, rules.VerticesPerSurface, rules.LoadedVerticesPerSurface, "too-many-vertices",
                          SurfaceText(model, i) + " has " + FormatCount(s.NumVerts) + " vertices", "vertices", i);
    problems.SurfaceLimit(s.NumTriangles, rules.TrianglesPerSurface, rules.LoadedTrianglesPerSurface,
                          "too-many-triangles",
                          SurfaceText(model, i) + " has " + FormatCount(s.NumTriangles) + " triangles", "triangles", i);
    // One zero is enough, and a surface lacking both still gets a single warning, which states
    // both counts.
    if (s.NumVerts == 0 || s.NumTriangles == 0)
      problems.AtSurface(problems.Add(ESeverity::Warning, "empty-surface",
                                      SurfaceText(model, i) + " has " + FormatCount(s.NumVerts) + " vertices and " +
                                          FormatCount(s.NumTriangles) + " triangles; " + problems.Game +
                                          " loads it and draws nothing of it"),
                         i);
  }
}

// The model's own name is never read by the engines; the names they look
// things up by are.
void CheckNames(const THeader& model, TProblems& problems) {
  // The lookups a long name spoils differ, so each kind of name brings its own ending for the
  // message: skins go by surface names, shader scripts and images by shader names, attached models
  // by tag names.
  for (std::size_t i = 0; i < model.Surfaces.size(); ++i) {
    const TSurface& s = model.Surfaces[i];
    problems.Name(s.Name, sizeof s.Name, "the name of surface " + std::to_string(i),
                  "a skin does not find the surface by its name", static_cast<int>(i), -1);
    // A problem has no place for a shader's number, so j goes into the text and the finding is
    // tied to the surface.
    for (std::size_t j = 0; j < s.Shaders.size(); ++j)
      problems.Name(s.Shaders[j].Name, sizeof s.Shaders[j].Name,
                    "shader " + std::to_string(j) + " of surface " + std::to_string(i),
                    "looks the shader up by what it finds there", static_cast<int>(i), -1);
  }
  // The first NumTags records are those of the first frame, and names are checked there alone. The
  // second condition keeps the loop inside the array when it holds fewer records than NumTags
  // says.
  for (std::size_t k = 0; k < model.NumTags && k < model.Tags.size(); ++k)
    problems.Name(model.Tags[k].Name, sizeof model.Tags[k].Name, "the name of tag " + std::to_string(k),
                  "finds no tag by the name asked for", -1, static_cast<int>(k));
}

// Numbers that are not finite load as they are; the engine computes with
// them.
void CheckFiniteNumbers(const THeader& model, TProblems& problems) {
  // Tells the user of the numbers the other checks step around: CheckFrameBounds passes over such
  // a frame in silence because it has been named here.
  const std::string& game = problems.Game;
  for (std::size_t f = 0; f < model.Frames.size(); ++f) {
    const TMD3Frame& frame = model.Frames[f];
    if (!Finite(frame.MinBounds) || !Finite(frame.MaxBounds) || !Finite(frame.LocalOrigin) ||
        !std::isfinite(frame.Radius))
      problems.Add(ESeverity::Warning, "not-finite",
                   "frame " + std::to_string(f) + " has bounds, origin or radius that are not finite numbers; " +
                       game + " culls and lights the model by them and may leave it out or light it wrongly")
          .Frame = static_cast<int>(f);
  }
  // Goes over the tags of all frames in one run. The test of NumTags in the condition also guards
  // the division and the remainder below against zero.
  for (std::size_t t = 0; t < model.Tags.size() && model.NumTags != 0; ++t) {
    const TMD3Tag& tag = model.Tags[t];
    if (Finite(tag.Origin) && Finite(tag.Axis[0]) && Finite(tag.Axis[1]) && Finite(tag.Axis[2])) continue;
    // The flat index is split into tag and frame: with 3 tags a frame, record 7 is tag 1 (7 % 3)
    // in frame 2 (7 / 3).
    TProblem& p = problems.Add(ESeverity::Warning, "not-finite",
                               TagText(model, t % model.NumTags) + " in frame " + std::to_string(t / model.NumTags) +
                                   " has an origin or axes that are not finite numbers; " + game +
                                   " places what hangs on it nowhere it can be seen");
    p.Tag = static_cast<int>(t % model.NumTags);
    p.Frame = static_cast<int>(t / model.NumTags);
  }
  for (std::size_t i = 0; i < model.Surfaces.size(); ++i) {
    const TSurface& s = model.Surfaces[i];
    for (std::size_t v = 0; v < s.TexCoords.size(); ++v) {
      if (std::isfinite(s.TexCoords[v].s) && std::isfinite(s.TexCoords[v].t)) continue;
      problems.AtSurface(problems.Add(ESeverity::Warning, "not-finite",
                                      SurfaceText(model, i) + " has a texture coordinate that is not a finite number "
                                      "(vertex " + std::to_string(v) + "); " + game + " draws its texture wrongly there"),
                         i);
      // One report a surface is enough; without this a surface full of bad coordinates would add
      // one for each of its vertices.
      break;
    }
  }
}

// Triangles naming vertices the surface lacks, and triangles without area (two corners the same vertex, or all
// three in one line in the first frame).
void CheckTriangles(const THeader& model, TProblems& problems) {
  // Sorts the triangles of a surface into sound, out of range and without area, and adds at most
  // one problem for each of the latter two, with the count and the first such triangle as a place
  // to start looking.
  const std::string& game = problems.Game;
  for (std::size_t i = 0; i < model.Surfaces.size(); ++i) {
    const TSurface& s = model.Surfaces[i];
    // The two first... numbers mean something only while their counts are above zero, which is
    // tested before they are printed.
    std::size_t outOfRange = 0, degenerate = 0, firstOut = 0, firstDegenerate = 0;
    bool outsideBuffer = false;
    for (std::size_t t = 0; t < s.Triangles.size(); ++t) {
      const int32_t* index = s.Triangles[t].Indexes;
      bool inRange = true;
      // The corners must lie in 0 to NumVerts - 1. The sign is looked at before the conversion to
      // unsigned, which would turn -1 into a huge positive number.
      for (int c = 0; c < 3; ++c) inRange = inRange && index[c] >= 0 && uint32_t(index[c]) < s.NumVerts;
      if (!inRange) {
        // Decides how grave the finding is. Take a surface of 100 vertices and a buffer of 1,000:
        // corner 150 is still inside the buffer and gives a warning, while corner 1,000 or -1 is
        // outside it. One such corner makes the report for the whole surface an error.
        for (int c = 0; c < 3; ++c)
          outsideBuffer = outsideBuffer || index[c] < 0 || uint32_t(index[c]) >= problems.Rules.VertexBuffer;
        // The count goes up for each bad triangle, but the number is kept just for the first. The
        // continue below matters too: the area test would use these corners to index Vertices.
        if (outOfRange++ == 0) firstOut = t;
        continue;
      }
      // Two equal corners settle the matter without any positions, so such triangles are found
      // even when the vertex array is too short for the test below.
      bool flat = index[0] == index[1] || index[1] == index[2] || index[0] == index[2];
      // Indexes below NumVerts fall in the first frame's share of the array, so that frame's
      // positions are the ones measured. The size test makes sure that share is really there.
      if (!flat && s.Vertices.size() >= s.NumVerts) {
        const TMD3Vec3f a = Position(s.Vertices[index[0]]), b = Position(s.Vertices[index[1]]),
                        c = Position(s.Vertices[index[2]]);
        // Two edges from corner a; their cross product is zero when they lie in one line. Corners
        // (0,0,0), (1,0,0), (2,0,0) give u = (1,0,0) and w = (2,0,0) and a product of zero, so the
        // triangle is flat; with (0,1,0) as the third, the z part is 1 and it is not. The
        // comparison has no tolerance, so a merely thin triangle is not reported.
        const TMD3Vec3f u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
        flat = u.y * w.z - u.z * w.y == 0 && u.z * w.x - u.x * w.z == 0 && u.x * w.y - u.y * w.x == 0;
      }
      // The left side must stay first: it keeps the count from rising for triangles that are not
      // flat.
      if (flat && degenerate++ == 0) firstDegenerate = t;
    }
    // The engine copies the indexes into its tesselator as they are
    // (RB_SurfaceMesh): within its vertex buffer they name whatever vertex
    // is held there; past it the drawing reads outside the buffer.
    if (outOfRange != 0) {
      // The opening is the same for both outcomes; just the severity and what the game then does
      // differ.
      const std::string what = SurfaceText(model, i) + " has " + FormatCount(outOfRange) +
                               (outOfRange == 1 ? " triangle" : " triangles") +
                               " naming vertices it does not have (first: triangle " + std::to_string(firstOut) +
                               " of " + FormatCount(s.NumVerts) + " vertices); ";
      if (outsideBuffer)
        problems.AtSurface(problems.Add(ESeverity::Error, "index-out-of-range",
                                        what + game + " draws them from outside its vertex buffer of " +
                                            FormatCount(problems.Rules.VertexBuffer) +
                                            " vertices, which can crash the game"),
                           i);
      else
        problems.AtSurface(problems.Add(ESeverity::Warning, "index-out-of-range",
                                        what + game + " draws those corners at whatever vertex its buffer holds there"),
                           i);
    }
    if (degenerate != 0)
      problems.AtSurface(problems.Add(ESeverity::Note, "degenerate-triangles",
                                      SurfaceText(model, i) + " has " + FormatCount(degenerate) +
                                          (degenerate == 1 ? " triangle" : " triangles") +
                                          " without area (first: triangle " + std::to_string(firstDegenerate) +
                                          "); " + game + " loads them and draws nothing of them"),
                         i);
  }
}

// The Enemy Territory loaders replace a frame's culling by a sphere of
// radius 256 and bounds from 128 to -128 (R_LoadMD3, R_LoadMDC): on every
// frame of a model whose path holds one of the rule book's names, and on an
// MD3 frame whose radius is exactly 1 ("Hack for Bug using plugin generated
// model").
bool CullingNameReplaced(const TModelFile& file, const TEngineRules& rules) {
  // A plain search for the name anywhere in the path, folders included, with letter case counting.
  // CheckReplacedCulling makes the same test to report it, and the two must stay in step:
  // otherwise bounds could be skipped without the user being told why.
  for (std::string_view name : rules.CullingReplacedNames)
    if (file.GamePath.find(name) != std::string::npos) return true;
  return false;
}

// Shared by the check that reports such a frame and the one that then leaves its bounds alone, so
// both agree on which frames are meant.
bool RadiusOneReplaced(const TMD3Frame& frame, const TModelFile& file, const TEngineRules& rules) {
  return rules.RadiusOneReplaced && file.Format == TModelFormat::MD3 && frame.Radius == 1.0f;
}

void CheckReplacedCulling(const THeader& model, const TModelFile& file, TProblems& problems) {
  const std::string replaced = " culls it as if it lay within 256 units of the frame's origin (radius 256, bounds "
                               "128 to -128) and leaves it out, or draws it, by that";
  for (std::string_view name : problems.Rules.CullingReplacedNames)
    if (file.GamePath.find(name) != std::string::npos) {
      // A name in the path affects all frames alike, so one report stands for them and the
      // function returns. The frames' radii are looked at when no name matched.
      problems.Add(ESeverity::Warning, "culling-replaced",
                   "the model's path " + Quoted(file.GamePath) + " holds " + Quoted(std::string(name)) +
                       "; on every frame " + problems.Game + replaced);
      return;
    }
  for (std::size_t f = 0; f < model.Frames.size(); ++f)
    if (RadiusOneReplaced(model.Frames[f], file, problems.Rules))
      problems.Add(ESeverity::Warning, "culling-replaced",
                   "frame " + std::to_string(f) + "'s radius is exactly 1, which " + problems.Game +
                       " takes for an exporter's mistake:" + replaced)
          .Frame = static_cast<int>(f);
}

// Each frame's box and sphere, which the game culls the whole model by, must
// hold every vertex of that frame (unless the engine replaces them).
void CheckFrameBounds(const THeader& model, const TModelFile& file, TProblems& problems) {
  const std::string& game = problems.Game;
  // Bounds the engine throws away cannot hide the model, so there is nothing to measure;
  // CheckReplacedCulling has told the user already. The same reasoning skips single frames of
  // radius 1 below.
  if (CullingNameReplaced(file, problems.Rules)) return;
  for (std::size_t f = 0; f < model.Frames.size(); ++f) {
    const TMD3Frame& frame = model.Frames[f];
    if (!Finite(frame.MinBounds) || !Finite(frame.MaxBounds) || !Finite(frame.LocalOrigin) ||
        !std::isfinite(frame.Radius))
      continue; // reported as not finite
    if (RadiusOneReplaced(frame, file, problems.Rules)) continue;
    // These hold the first surface found sticking out, or -1 for none. A frame therefore gives at
    // most two problems, one for its box and one for its sphere, however many vertices lie
    // outside.
    int outsideBox = -1, outsideSphere = -1;
    for (std::size_t i = 0; i < model.Surfaces.size(); ++i) {
      const TSurface& s = model.Surfaces[i];
      // Passes over a surface that lacks this frame, by its own frame count or because its array
      // is too short. With 100 vertices a frame, frame 2 needs 300 entries and reads 200 to 299.
      // The product is formed in size_t, so that large counts do not wrap round in 32 bits.
      if (f >= s.NumFrames || (f + 1) * std::size_t{s.NumVerts} > s.Vertices.size()) continue;
      for (std::size_t v = 0; v < s.NumVerts; ++v) {
        const TMD3Vec3f p = Position(s.Vertices[f * s.NumVerts + v]);
        // The tolerance widens the box on all six sides. With a step of 1/64 and a maximum x of
        // 10, a vertex stored as 641 (10.015625) still passes and one stored as 642 (10.03125) is
        // outside.
        if (outsideBox < 0 &&
            (p.x < frame.MinBounds.x - kBoundsTolerance || p.y < frame.MinBounds.y - kBoundsTolerance ||
             p.z < frame.MinBounds.z - kBoundsTolerance || p.x > frame.MaxBounds.x + kBoundsTolerance ||
             p.y > frame.MaxBounds.y + kBoundsTolerance || p.z > frame.MaxBounds.z + kBoundsTolerance))
          outsideBox = static_cast<int>(i);
        // The sphere sits at the frame's own LocalOrigin, not at the model's zero point, so the
        // distance is taken from there.
        const float dx = p.x - frame.LocalOrigin.x, dy = p.y - frame.LocalOrigin.y, dz = p.z - frame.LocalOrigin.z;
        if (outsideSphere < 0 && std::sqrt(dx * dx + dy * dy + dz * dz) > frame.Radius + kBoundsTolerance)
          outsideSphere = static_cast<int>(i);
      }
    }
    if (outsideBox >= 0) {
      TProblem& p = problems.Add(ESeverity::Warning, "frame-bounds",
                                 "frame " + std::to_string(f) + "'s bounds do not hold all of " +
                                     SurfaceText(model, outsideBox) + "; " + game +
                                     " leaves the model out while that part is still on screen");
      p.Frame = static_cast<int>(f);
      p.Surface = outsideBox;
    }
    if (outsideSphere >= 0) {
      TProblem& p = problems.Add(ESeverity::Warning, "frame-radius",
                                 "frame " + std::to_string(f) + "'s radius " + FormatReadable(frame.Radius) +
                                     " does not reach all of " + SurfaceText(model, outsideSphere) + "; " + game +
                                     " leaves the model out while that part is still on screen");
      p.Frame = static_cast<int>(f);
      p.Surface = outsideSphere;
    }
  }
}

// Compares the names of the first frame's tags as they are spelled, letter case included.
void CheckTagNames(const THeader& model, TProblems& problems) {
  std::map<std::string, std::size_t> first;
  for (std::size_t k = 0; k < model.NumTags && k < model.Tags.size(); ++k) {
    // emplace leaves an existing entry alone, so the map keeps the first tag of a name. If tags 0,
    // 2 and 5 share one, both 2 and 5 are reported against tag 0, the one the engine finds.
    const auto [at, added] = first.emplace(NameFromField(model.Tags[k].Name), k);
    if (added) continue;
    problems.Add(ESeverity::Warning, "duplicate-tag",
                 TagText(model, k) + " has the name of tag " + std::to_string(at->second) + "; " +
                     problems.Game + " finds only the first")
        .Tag = static_cast<int>(k);
  }
}

// The names as the engine's loader keeps them, in surface order. CheckLevelsOfDetail compares
// whole lists, so the order is part of the result.
std::vector<std::string> LoadedSurfaceNames(const THeader& model) {
  std::vector<std::string> names;
  for (const TSurface& s : model.Surfaces) names.push_back(LoadedSurfaceName(NameFromField(s.Name)));
  return names;
}

// The first frame's tag names, which stand for all frames; stops early if the array is shorter
// than NumTags.
std::vector<std::string> TagNames(const THeader& model) {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < model.NumTags && k < model.Tags.size(); ++k)
    names.push_back(NameFromField(model.Tags[k].Name));
  return names;
}

// An empty list reads as "none", so that the message about differing surfaces still makes sense
// for a level without any.
std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + Quoted(name);
  return text.empty() ? "none" : text;
}

} // namespace

// Note leaves the switch and shares the final return, which also gives a value outside the
// enumeration a name. There is no default label, so compilers that warn of unhandled enumerators
// can point out a new severity here.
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

// The findings come out in the order of these calls and are not sorted by severity. No check stops
// the ones after it, so each must cope with counts and arrays that disagree, even where an earlier
// one has reported an error.
std::vector<TProblem> CheckRecords(const THeader& model, const TModelFile& file, const TEngineRules& rules) {
  TProblems problems(rules);
  CheckFile(file, problems);
  CheckCounts(model, problems);
  CheckNames(model, problems);
  CheckFiniteNumbers(model, problems);
  CheckTriangles(model, problems);
  CheckReplacedCulling(model, file, problems);
  CheckFrameBounds(model, file, problems);
  CheckTagNames(model, problems);
  return problems.Take();
}

// materials[i] must belong to surface i; surfaces beyond the shorter of the two lists are not
// checked. Pass lookedUp as false when no search for the shaders was made, since finding nothing
// then says nothing about the model.
std::vector<TProblem> CheckMaterials(const THeader& model, const TShaderFileObj& materials, bool lookedUp,
                                     const TEngineRules& rules) {
  TProblems problems(rules);
  const std::string& game = problems.Game;
  for (std::size_t i = 0; i < model.Surfaces.size() && i < materials.size(); ++i) {
    const TShaderObj& material = materials[i];
    const TSurface& s = model.Surfaces[i];
    // A surface may list several shaders, but the messages name its first; a surface with none
    // shows an empty name in quotes.
    const std::string shader = s.Shaders.empty() ? std::string() : NameFromField(s.Shaders[0].Name);
    // A shader the engine refused is drawn as its default image alone;
    // what else was looked for does not matter then.
    if (!material.Failure.empty()) {
      problems.AtSurface(problems.Add(ESeverity::Warning, "shader-refused",
                                      SurfaceText(model, i) + ": " + game + " refuses its shader " + Quoted(shader) +
                                          " (" + material.Failure + ") and draws the surface with its default image"),
                         i);
      continue;
    }
    if (lookedUp && NothingFound(material))
      problems.AtSurface(problems.Add(ESeverity::Warning, "shader-not-found",
                                      SurfaceText(model, i) + ": neither a shader nor an image named " +
                                          Quoted(shader) + " was found; " + game +
                                          " draws the surface with its default image"),
                         i);
    // Each missing stage image gets its own report, because the user has to supply each of them.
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

// Tells which part of a player model a path names, or returns an empty string.
// Models\Players\sarge\Upper_1.md3 is lowered and turned to forward slashes, its file name is
// upper_1.md3, and the answer is "upper".
std::string PlayerPartOfPath(const std::string& path) {
  std::string lower = AsciiLowered(path);
  std::replace(lower.begin(), lower.end(), '\\', '/');
  // The folder may stand anywhere in the path, so full paths on disk work as well as paths inside
  // the game. Having found it also means there is a slash for the next line to cut at.
  if (lower.find("models/players/") == std::string::npos) return {};
  const std::string file = lower.substr(lower.rfind('/') + 1);
  // rfind with position 0 can match just at the start, so this is a prefix test: lower_2.md3
  // counts as lower, mylower.md3 does not.
  for (const char* part : {"lower", "upper", "head"})
    if (file.rfind(part, 0) == 0) return part;
  return {};
}

// Applies to engines with Quake 3's three-part players. Heads and files that are no player part
// need no tags here and give an empty list.
std::vector<TProblem> CheckPlayerPartTags(const THeader& model, const std::string& path, const TEngineRules& rules) {
  if (!rules.Quake3Players) return {};
  const std::string part = PlayerPartOfPath(path);
  // The message below picks its wording by these names and takes whatever is neither tag_torso nor
  // tag_head for the weapon, so a further name added here needs a wording there.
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
                   "the player part has no tag " + Quoted(tag) + "; " + problems.Game +
                       " has nothing to hang the " + (tag == "tag_torso" ? "torso" : tag == "tag_head" ? "head" : "weapon") +
                       " on and leaves it at the part's origin");
  return problems.Take();
}

// Compares the frame ranges of animation.cfg with the frames this part has. The head is left out:
// no animation here is played by it.
std::vector<TProblem> CheckPlayerAnimations(const THeader& model, const std::string& path,
                                            const TAnimationCfg& animations, const TEngineRules& rules) {
  if (!rules.Quake3Players) return {};
  const std::string part = PlayerPartOfPath(path);
  if (part != "lower" && part != "upper") return {};
  const bool legs = part == "lower";
  TProblems problems(rules);
  const std::size_t frames = model.Frames.size();
  // The optional animations the file did not give copy another's frames:
  // only what the file gives is the modder's to mend.
  for (std::size_t a = 0; a < animations.Read && a < kPlayerAnimCount; ++a) {
    const TPlayerAnim anim = static_cast<TPlayerAnim>(a);
    // Animations up to BOTH_DEAD3 move legs and torso together and are checked against either
    // part. Those after it belong to one part, and the other part's are passed over, since its
    // model has frames of its own.
    const bool both = a <= static_cast<std::size_t>(TPlayerAnim::BOTH_DEAD3);
    if (!both && IsLegsAnim(anim) != legs) continue;
    const TPlayerAnimation& played = animations[anim];
    // One past the last frame played, summed in 64 bits because both numbers come from a text file
    // and could overflow an int. First 90 and Count 10 give 100: a model of 100 frames has them
    // all, one of 99 is reported as playing 90 to 99.
    const int64_t end = int64_t{played.First} + played.Count;
    // An animation of no frames plays nothing, so its first frame does not matter. A negative
    // first frame is reported.
    if (played.Count == 0 || (played.First >= 0 && end <= static_cast<int64_t>(frames))) continue;
    problems.Add(ESeverity::Warning, "animation-frames",
                 std::string(PlayerAnimName(anim)) + " of animation.cfg plays frames " + std::to_string(played.First) +
                     " to " + std::to_string(end - 1) + " but the " + (legs ? "legs" : "torso") + " model has " +
                     Counted(frames, "frame", "frames") + "; " + problems.Game +
                     " draws its first frame in place of the frames it lacks");
  }
  return problems.Take();
}

// Finds names that work here but not in the game: shader names with backslashes, and images found
// although their letter case differs. It needs the materials and the resolutions in surface order,
// as the i-th of each is taken for surface i.
std::vector<TProblem> CheckNameSpellings(const THeader& model, const TShaderFileObj& materials, const TSkin& skin,
                                         const std::vector<TSurfaceResolution>& resolutions, const TEngineRules& rules) {
  TProblems problems(rules);
  const std::string& game = problems.Game;
  for (std::size_t i = 0; i < model.Surfaces.size() && i < materials.size(); ++i) {
    const TSurface& s = model.Surfaces[i];
    std::string shader = s.Shaders.empty() ? std::string() : NameFromField(s.Shaders[0].Name);
    // A skin entry replaces the shader the model names, so the spelling judged is the skin's.
    // Entries are looked up by the lower-cased surface name.
    if (const TSkinRec* entry = FindSkinEntry(skin, AsciiLowered(NameFromField(s.Name)))) shader = entry->Shader;
    // Matters just when a shader was found for the name: then what is shown here differs from what
    // an engine that does not turn the slashes would draw.
    if (!problems.Rules.ShaderNamesTakeBackslashes && (materials[i].Source & sfShader) != 0 &&
        shader.find('\\') != std::string::npos)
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
    // Lets through a file from the game's folder, or one from the game's files that did not come
    // out of an archive. Other sources are not a matter of a file system's letter case.
    if (found.Kind != EKind::GameFolder && !(found.Kind == EKind::GameFiles && found.Archive.empty())) continue;
    const std::string& stored = found.Stored;
    const std::string asked = SlashForm(shader);
    // The extension is cut from both because the game tries several. A stored Models/Gun.jpg is
    // reported for an asked models/gun.tga; a stored models/gun.jpg is not, since its stem matches
    // exactly.
    const std::string storedStem = stored.substr(0, stored.size() - ExtensionOf(stored).size()),
                      askedStem = asked.substr(0, asked.size() - ExtensionOf(asked).size());
    // Two stems that differ in more than letter case were matched by some other rule, which this
    // message would describe wrongly.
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

// An image whose sides are not powers of two takes the first case that fits: refused, too wide to
// resample, or merely blurred. The first two end its checking, because the engine does not get as
// far as shrinking it.
std::vector<TProblem> CheckImageSizes(const THeader& model, const std::vector<TStageImageSize>& images,
                                      const TEngineRules& rules) {
  TProblems problems(rules);
  const std::string& game = problems.Game;
  // A power of two has a single bit set, which taking away 1 clears: 64 & 63 is 0, but 96 & 95 is
  // 64. Zero would pass the bit test and is ruled out by the first condition, as are negative
  // sides.
  const auto powerOfTwo = [](int side) { return side > 0 && (side & (side - 1)) == 0; };
  // The side Upload32 resamples a side that is no power of two to: the
  // power of two below it (r_roundImagesDown 1 by default).
  const auto roundedDown = [](int side) {
    // Doubles until the next step would pass the side: 300 gives 256, and 256 gives itself. 64
    // bits keep the doubling from overflowing for sides near the largest int. A side of 0 gives 1.
    int64_t scaled = 1;
    while (scaled * 2 <= side) scaled <<= 1;
    return scaled;
  };
  for (const TStageImageSize& image : images) {
    if (image.Surface >= model.Surfaces.size()) continue;
    const std::string what = SurfaceText(model, image.Surface) + ": the image " + Quoted(image.Name) + " of stage " +
                             std::to_string(image.Stage) + " is " + std::to_string(image.Width) + " x " +
                             std::to_string(image.Height) + "; ";
    const bool resampled = !powerOfTwo(image.Width) || !powerOfTwo(image.Height);
    if (resampled && rules.RefusesNonPowerOfTwo) {
      problems.AtSurface(problems.Add(ESeverity::Warning, "image-not-power-of-two",
                                      what + game + " refuses an image whose sides are not powers of two (\"Image not "
                                      "power of 2 scaled\") and draws its default image in its place"),
                         image.Surface);
      continue;
    }
    // Looks at the width alone, as the limit is on a row of texels. Were the limit 2,048, a width
    // of 5,000 would round to 4,096 and be reported, while 3,000 would round to 2,048 and pass.
    if (resampled && roundedDown(image.Width) > kMaxGameImageSide) {
      problems.AtSurface(problems.Add(ESeverity::Error, "image-too-large",
                                      what + game + " would resample it to a width of " +
                                          FormatCount(roundedDown(image.Width)) + ", but ResampleTexture takes rows "
                                          "of at most " + FormatCount(kMaxGameImageSide) +
                                          " texels and stops the game (\"ResampleTexture: max width\")"),
                         image.Surface);
      continue;
    }
    if (resampled)
      problems.AtSurface(problems.Add(ESeverity::Warning, "image-not-power-of-two",
                                      what + game + " resamples it to " + std::to_string(roundedDown(image.Width)) +
                                          " x " + std::to_string(roundedDown(image.Height)) +
                                          ", the powers of two below its sides, blurring it"),
                         image.Surface);
    // Not an alternative to the warning above: an image too tall, with a side that is no power of
    // two, gets both. The sides are compared as they are, before any rounding.
    if (image.Width > kMaxGameImageSide || image.Height > kMaxGameImageSide)
      problems.AtSurface(problems.Add(ESeverity::Note, "image-too-large",
                                      what + game + " halves both sides until they fit the graphics card's largest "
                                      "texture (GL_MAX_TEXTURE_SIZE): " + FormatCount(kMaxGameImageSide) +
                                      " a side on the cards of its time, more on today's"),
                         image.Surface);
  }
  return problems.Take();
}

// Reports on the walk the engine makes over the level files: first the files that fail, then a
// different file loaded for this one, then missing levels, then levels whose surfaces differ.
// model is the checked file's own header, used when the walk has none for the nearest level.
std::vector<TProblem> CheckLevelsOfDetail(const THeader& model, const TLevelsOfDetail& walk,
                                          const std::string& checkedName, const TEngineRules& rules) {
  TProblems problems(rules);
  const std::string& game = problems.Game;
  // The checked file's own failures are the other checks' to name.
  const auto isChecked = [&checkedName](const TLodFile& file) {
    // Level 0 has to match as well as the name, so the same name at another level is still
    // reported. Letter case is ignored.
    return file.Level == 0 && EqualIgnoringCase(file.Name, checkedName);
  };
  // Also set for the checked file, whose failure is not reported here, so that the test for gaps
  // below knows a load went wrong.
  bool failed = false;
  for (const TLodFile& file : walk.Files) {
    if (file.Failure.empty()) continue;
    failed = true;
    if (isChecked(file)) continue;
    const std::string what = "the level of detail " + Quoted(file.Found.Shown) + " fails (" + file.Failure + "); ";
    if (walk.Refused)
      problems.Add(ESeverity::Error, "lod-refused", what + game + " stops there and refuses the whole model");
    else
      problems.Add(ESeverity::Error, "lod-fails",
                   what + game + " stops there, and the nearer levels keep what the failed load left: the game "
                   "crashes or stops when it draws the model that near");
  }
  // With the whole model refused, no level is ever drawn, and remarks on gaps or surfaces would be
  // beside the point.
  if (walk.Refused) return problems.Take();
  for (const TLodFile& file : walk.Files)
    if (file.Level == 0 && file.Failure.empty() && !isChecked(file))
      problems.Add(ESeverity::Warning, "lod-other-file",
                   game + " loads " + Quoted(file.Found.Shown) + " in place of this file: under the model's name it "
                   "tries " + Quoted(file.Name) + " first");
  // Levels gives a file for each level, negative where there is none. If it holds 0, -1, 1, level
  // 1 is a gap and the message speaks of 3 levels.
  std::vector<std::size_t> gaps;
  for (std::size_t level = 0; level < walk.Levels.size(); ++level)
    if (walk.Levels[level] < 0) gaps.push_back(level);
  // A failed load is a different cause with its own report, so gaps are named when all the files
  // found did load.
  if (!failed && !gaps.empty()) {
    std::string levels;
    for (std::size_t level : gaps) levels += (levels.empty() ? "" : ", ") + std::to_string(level);
    problems.Add(ESeverity::Error, "lod-gap",
                 game + " counts " + std::to_string(walk.Levels.size()) + " levels of detail from the files it "
                 "finds but has no model for level " + levels + " (a level between them is missing): the game "
                 "crashes when it draws the model at that distance");
  }
  // The levels' surfaces against the nearest level's, by the names the
  // loader keeps (a skin applies by them); tags are read from the nearest
  // level only.
  const TLodFile* nearest = walk.Drawn(0);
  // With no model to draw at the nearest level, the checked model stands in as the one to compare
  // with.
  const std::vector<std::string> surfaces = LoadedSurfaceNames(nearest ? nearest->Header : model);
  for (const TLodFile& file : walk.Files) {
    // The nearest level is recognised by its address and is not compared with itself; failed files
    // are left out, having been reported above.
    if (!file.Failure.empty() || &file == nearest) continue;
    const std::vector<std::string> levelSurfaces = LoadedSurfaceNames(file.Header);
    // Compares number, names and order: the same surfaces in another order are reported too.
    if (levelSurfaces != surfaces)
      problems.Add(ESeverity::Warning, "lod-surfaces",
                   "the level of detail " + Quoted(file.Found.Shown) + " has the surfaces " +
                       NameList(levelSurfaces) + " where the model has " + NameList(surfaces) +
                       " (as the loader keeps the names: lower-cased, a final \"_N\" cut); " + game +
                       " changes the model's surfaces and skin with the distance");
  }
  return problems.Take();
}

// Adds the result of each comparison as 0 or 1; an empty list gives 0.
std::size_t CountProblems(const std::vector<TProblem>& problems, ESeverity severity) {
  std::size_t n = 0;
  for (const TProblem& p : problems) n += p.Severity == severity;
  return n;
}
