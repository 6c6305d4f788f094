// pelorim-cli info: loads a model through the window's own loader, with its
// controls bound to line collectors, and prints what the information pages
// would show.

#include "cli/ArgParser.h"
#include "cli/CliError.h"
#include "cli/CliJson.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "model/GameLimits.h"
#include "model/MD3LineControls.h"
#include "model/NumberFormat.h"
#include "model/uMD3.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace {

// Holds the command line once ParseInfoArgs has checked it: File is not empty, and Base is set
// only together with Game.
struct TInfoArgs {
  bool Json = false;
  std::string File;
  // The game folder and base whose game judges the model's limits; without
  // a game folder, Enemy Territory.
  std::string Game;
  std::string Base;
  TEngineChoice Engine; // --engine: the rules chosen over the game folder's
};

// Each handler stores its value and answers false to refuse it. The checks that concern more than
// one argument wait until Parse has seen the whole command line.
TInfoArgs ParseInfoArgs(const std::vector<std::string>& args) {
  TInfoArgs parsed;
  TArgParser()
      .Flag("--json", [&parsed] { parsed.Json = true; })
      .Value("--game",
             [&parsed](const std::string& game) {
               // Stored as typed; RunInfo lets GameBaseOf judge the folder. An empty value counts
               // as no --game at all, so --base beside it is still a usage error.
               parsed.Game = game;
               return true;
             })
      .Value("--base", [&parsed](const std::string& base) { return IsFolderName(parsed.Base = base); })
      .Value("--engine",
             [&parsed](const std::string& id) {
               // An id that EngineWithId does not know leaves the choice empty, and has_value then
               // refuses it. Otherwise a mistyped engine would silently fall back to the folder's
               // rules.
               parsed.Engine = EngineWithId(id);
               return parsed.Engine.has_value();
             })
      .Plain([&parsed](const std::string& file) {
        // A second model is refused instead of replacing the first: with "a.md3 b.md3" the
        // argument b.md3 is the one rejected.
        if (!parsed.File.empty()) return false;
        parsed.File = file;
        return true;
      })
      .Parse(args);
  if (parsed.File.empty()) UsageError("no model given");
  // Tested after parsing because the options may come in either order: "--base NAME --game DIR" is
  // valid although the base is read first.
  if (parsed.Game.empty() && !parsed.Base.empty()) UsageError("--base goes with --game DIR");
  return parsed;
}

// The ident is four raw characters without a terminating zero, so the length must come from the
// array. Taking it by reference keeps sizeof at 4; a plain pointer parameter would give the size
// of a pointer.
std::string IdentText(const char (&ident)[4]) {
  return ShownName(std::string(ident, sizeof ident));
}

// The counts are the surface's own header fields, while the shaders array is built from s.Shaders;
// its length is not taken from numShaders.
QJsonObject SurfaceJson(const TSurface& s) {
  std::vector<std::string> shaders;
  for (const TMD3Shader& shader : s.Shaders) shaders.push_back(ShownName(NameFromField(shader.Name)));
  return {{"name", JsonText(ShownName(NameFromField(s.Name)))},
          {"flags", JsonText(FormatFlags(s.Flags))},
          {"numFrames", JsonInteger(s.NumFrames)},
          {"numShaders", JsonInteger(s.NumShaders)},
          {"numVerts", JsonInteger(s.NumVerts)},
          {"numTriangles", JsonInteger(s.NumTriangles)},
          {"shaders", JsonTexts(shaders)}};
}

// The ident and version are the file's own, as the General page shows them.
QJsonObject InfoJson(const TMD3& model, const TMD3LineControls& c, const TEngineRules& rules) {
  // Names, flags and counts come from the header, the per-frame and per-tag lists from the
  // collectors. The collectors must therefore have been bound while this same model was loaded.
  const THeader& h = model.Header;
  QJsonArray surfaces;
  for (const TSurface& s : h.Surfaces) surfaces.append(SurfaceJson(s));
  return {{"ident", JsonText(IdentText(model.FileIdent))},
          {"version", JsonInteger(model.FileVersion)},
          {"name", JsonText(ShownName(NameFromField(h.Name)))},
          {"flags", JsonText(FormatFlags(h.Flags))},
          {"engine", JsonText(std::string(rules.Id))},
          {"rules", JsonText(std::string(rules.Title))},
          {"numFrames", JsonInteger(h.NumFrames)},
          {"numTags", JsonInteger(h.NumTags)},
          {"numSurfaces", JsonInteger(h.NumSurfaces)},
          {"frames", JsonTexts(c.cbNamesFrames.Lines)},
          {"bbMin", JsonTexts(c.cbBBMinFrames.Lines)},
          {"bbMax", JsonTexts(c.cbBBMaxFrames.Lines)},
          {"origins", JsonTexts(c.cbOriginFrames.Lines)},
          {"radius", JsonTexts(c.cbRadiusFrames.Lines)},
          {"tagNames", JsonTexts(c.cbNamesTags.Lines)},
          {"tagOrigins", JsonTexts(c.cbTagOrigins.Lines)},
          {"tagAxis", JsonTexts(c.cbTagAxis.Lines)},
          {"tagPivots", JsonTexts(c.cbTagPivots.Lines)},
          {"warnings", JsonTexts(VertexLimitWarnings(h, rules))},
          {"surfaces", surfaces}};
}

// ---------------------------------------------------------------------------
// Readable text, page by page: laid out as the pages' lines, with numbers as
// a person reads them (the JSON keeps the pages' full precision).

std::string VectorText(const TMD3Vec3f& v) {
  return FormatReadable(v.x) + "  " + FormatReadable(v.y) + "  " + FormatReadable(v.z);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  // The separator goes before each line but the first: "a", "b", "c" give "a, b, c", and an empty
  // list gives an empty text.
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? ", " : "") + lines[i];
  return out;
}

// Returns a reference to one of its arguments, so the fallback must live as long as the result is
// used.
const std::string& LineOr(const std::vector<std::string>& lines, std::size_t i, const std::string& fallback) {
  return i < lines.size() ? lines[i] : fallback;
}

void PrintText(std::ostream& out, const std::string& file, const TMD3& model, const TMD3LineControls& c,
               const TEngineRules& rules) {
  const THeader& h = model.Header;
  // A named empty string, because LineOr hands back a reference to it.
  const std::string none;
  out << "General\n"
      << "  FilePath  " << file << "\n"
      << "  Ident     " << IdentText(model.FileIdent) << "\n"
      << "  Version   " << model.FileVersion << "\n"
      << "  Name      " << ShownName(NameFromField(h.Name)) << "\n"
      << "  Flags     " << FormatFlags(h.Flags) << "\n"
      << "  Rules     " << rules.Title << "\n";
  // What the game would refuse, drawn here all the same.
  for (const std::string& warning : VertexLimitWarnings(h, rules)) out << "  Warning   " << warning << "\n";

  out << "\nAnimation\n  # Frames  " << c.leNumFrames.Text << "\n";
  // Names come from the collector and numbers from the header, so the loop stops at the shorter
  // list: 3 names with 2 frames print 2 entries.
  for (std::size_t i = 0; i < c.cbNamesFrames.Lines.size() && i < h.Frames.size(); ++i) {
    const TMD3Frame& frame = h.Frames[i];
    out << "  " << c.cbNamesFrames.Lines[i] << "\n"
        << "    BoundingBox Min.       " << VectorText(frame.MinBounds) << "\n"
        << "    BoundingBox Max.       " << VectorText(frame.MaxBounds) << "\n"
        << "    Local Origin           " << VectorText(frame.LocalOrigin) << "\n"
        << "    BoundingSphere Radius  " << FormatReadable(frame.Radius) << "\n";
  }

  // Line i of the origin and axis lists is tag i mod T of frame i div T.
  out << "\nTags\n  # Tags  " << c.leNumTags.Text << "\n";
  // The names list holds each tag once, not once per frame, so its size is the number of tags in a
  // frame.
  const std::size_t tagCount = c.cbNamesTags.Lines.size();
  for (std::size_t i = 0; tagCount > 0 && i < c.cbTagOrigins.Lines.size() && i < h.Tags.size(); ++i) {
    if (i % tagCount == 0) out << "  Frame " << LineOr(c.cbTagFrameNr.Lines, i / tagCount, none) << "\n";
    const TMD3Tag& tag = h.Tags[i];
    out << "    " << c.cbNamesTags.Lines[i % tagCount] << "\n"
        << "      Origin  " << VectorText(tag.Origin) << "\n"
        << "      Axis    (" << VectorText(tag.Axis[0]) << ")    (" << VectorText(tag.Axis[1]) << ")    ("
        << VectorText(tag.Axis[2]) << ")\n";
  }
  out << "  Pivots  " << Joined(c.cbTagPivots.Lines) << "\n";

  out << "\nSurfaces\n  # Surfaces  " << c.leNumSurfaces.Text << "\n";
  for (std::size_t i = 0; i < h.Surfaces.size(); ++i) {
    const TSurface& s = h.Surfaces[i];
    out << "  " << i << ": " << ShownName(NameFromField(s.Name)) << "\n"
        << "    Flags        " << FormatFlags(s.Flags) << "\n"
        << "    # Frames     " << s.NumFrames << "\n"
        << "    # Shaders    " << s.NumShaders << "\n"
        << "    # Verts      " << s.NumVerts << "\n"
        << "    # Triangles  " << s.NumTriangles << "\n";
    for (const TMD3Shader& shader : s.Shaders) out << "    Shader       " << ShownName(NameFromField(shader.Name)) << "\n";
  }
}

// Binds the collectors for the length of one command; the model outlives them.
class TBoundControls {
public:
  // The collectors must be declared before this object. Locals are destroyed in reverse order, so
  // the controls are then unbound while the lists still exist.
  explicit TBoundControls(TMD3LineControls& lists) { Model.SetControls(lists.Bind()); }
  // Runs on a thrown error as well, so the global Model does not keep controls that belong to a
  // finished command.
  ~TBoundControls() { Model.SetControls({}); }
  // A copy's destructor would unbind the controls while the first object still counts on them.
  TBoundControls(const TBoundControls&) = delete;
  TBoundControls& operator=(const TBoundControls&) = delete;
};

} // namespace

std::string InfoUsage() { return "usage: pelorim-cli info [--json] [--game DIR [--base NAME]] [--engine et|etl|q3] FILE.md3|FILE.mdc\n"; }

int RunInfo(const std::vector<std::string>& args) {
  const TInfoArgs parsed = ParseInfoArgs(args);
  // The default base stands unless a game folder was given; GameBaseOf then names the base, or
  // fails before the model is touched.
  std::string base(kDefaultGameBase);
  if (!parsed.Game.empty()) {
    std::string error;
    const std::optional<std::string> found = GameBaseOf(parsed.Game, parsed.Base, error);
    if (!found) throw TCliError(kExitError, error);
    base = *found;
  }
  TMD3LineControls lists;
  // Has to come before LoadFromFile, since the lists are filled during the load.
  const TBoundControls bound(lists);
  // The loader's own messages name the file.
  bool loaded = false;
  // A runtime_error from the loader ends with kExitError, while a plain false below ends with
  // kExitInvalidModel, so a calling script can tell the two apart. Other exception types pass
  // through to the caller.
  try {
    loaded = Model.LoadFromFile(parsed.File);
  } catch (const std::runtime_error& e) {
    throw TCliError(kExitError, e.what(), ECliErrorShown::AsIs);
  }
  if (!loaded)
    throw TCliError(kExitInvalidModel, "not a valid MD3 file: " + parsed.File + ": " + Model.LoadError(),
                    ECliErrorShown::AsIs);
  // Chosen after the load, so --engine changes the rules shown and the vertex limit warnings, not
  // the way the file is read.
  const TEngineRules& rules = RulesOf(EngineInForce(parsed.Engine, parsed.Game, base));
  if (parsed.Json)
    PrintJson(InfoJson(Model, lists, rules));
  else
    PrintText(std::cout, parsed.File, Model, lists, rules);
  return kExitDone;
}
