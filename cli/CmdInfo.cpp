// pelorim-cli info: loads a model through the window's own loader, with its
// controls bound to line collectors, and prints what the information pages
// would show.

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

struct TInfoArgs {
  bool Json = false;
  std::string File;
  // The game folder and base whose game judges the model's limits; without
  // a game folder, Enemy Territory.
  std::string Game;
  std::string Base;
};

std::optional<TInfoArgs> ParseInfoArgs(const std::vector<std::string>& args) {
  TInfoArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      parsed.Json = true;
    } else if ((arg == "--game" || arg == "--base") && i + 1 < args.size()) {
      (arg == "--game" ? parsed.Game : parsed.Base) = args[++i];
    } else if (parsed.File.empty() && !arg.empty() && arg[0] != '-') {
      parsed.File = arg;
    } else {
      return std::nullopt;
    }
  }
  if (parsed.File.empty() || (parsed.Game.empty() && !parsed.Base.empty())) return std::nullopt;
  if (!parsed.Base.empty() && !IsFolderName(parsed.Base)) return std::nullopt;
  return parsed;
}

std::string IdentText(const char (&ident)[4]) {
  return ShownName(std::string(ident, sizeof ident));
}

std::string SurfaceJson(const TSurface& s) {
  std::vector<std::string> shaders;
  for (const TMD3Shader& shader : s.Shaders) shaders.push_back(ShownName(NameFromField(shader.Name)));
  return "{\"name\": " + JsonString(ShownName(NameFromField(s.Name))) +
         ", \"flags\": " + JsonString(FormatFlags(s.Flags)) +
         ", \"numFrames\": " + std::to_string(s.NumFrames) + ", \"numShaders\": " + std::to_string(s.NumShaders) +
         ", \"numVerts\": " + std::to_string(s.NumVerts) + ", \"numTriangles\": " + std::to_string(s.NumTriangles) +
         ", \"shaders\": " + JsonStrings(shaders) + "}";
}

// The ident and version are the file's own, as the General page shows them.
void PrintJson(std::ostream& out, const TMD3& model, const TMD3LineControls& c, const std::string& base) {
  const THeader& h = model.Header;
  const std::pair<const char*, std::string> fields[] = {
      {"ident", JsonString(IdentText(model.FileIdent))},
      {"version", std::to_string(model.FileVersion)},
      {"name", JsonString(ShownName(NameFromField(h.Name)))},
      {"flags", JsonString(FormatFlags(h.Flags))},
      {"numFrames", std::to_string(h.NumFrames)},
      {"numTags", std::to_string(h.NumTags)},
      {"numSurfaces", std::to_string(h.NumSurfaces)},
      {"frames", JsonStrings(c.cbNamesFrames.Lines)},
      {"bbMin", JsonStrings(c.cbBBMinFrames.Lines)},
      {"bbMax", JsonStrings(c.cbBBMaxFrames.Lines)},
      {"origins", JsonStrings(c.cbOriginFrames.Lines)},
      {"radius", JsonStrings(c.cbRadiusFrames.Lines)},
      {"tagNames", JsonStrings(c.cbNamesTags.Lines)},
      {"tagOrigins", JsonStrings(c.cbTagOrigins.Lines)},
      {"tagAxis", JsonStrings(c.cbTagAxis.Lines)},
      {"tagPivots", JsonStrings(c.cbTagPivots.Lines)},
      {"warnings", JsonStrings(VertexLimitWarnings(h, base))},
  };
  out << "{\n";
  for (const auto& [key, value] : fields) out << "  " << JsonString(key) << ": " << value << ",\n";
  out << "  \"surfaces\": [";
  for (std::size_t i = 0; i < h.Surfaces.size(); ++i) out << (i ? ",\n    " : "\n    ") << SurfaceJson(h.Surfaces[i]);
  out << (h.Surfaces.empty() ? "]\n" : "\n  ]\n") << "}\n";
}

// ---------------------------------------------------------------------------
// Readable text, page by page

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? ", " : "") + lines[i];
  return out;
}

const std::string& LineOr(const std::vector<std::string>& lines, std::size_t i, const std::string& fallback) {
  return i < lines.size() ? lines[i] : fallback;
}

void PrintText(std::ostream& out, const std::string& file, const TMD3& model, const TMD3LineControls& c,
               const std::string& base) {
  const THeader& h = model.Header;
  const std::string none;
  out << "General\n"
      << "  FilePath  " << file << "\n"
      << "  Ident     " << IdentText(model.FileIdent) << "\n"
      << "  Version   " << model.FileVersion << "\n"
      << "  Name      " << ShownName(NameFromField(h.Name)) << "\n"
      << "  Flags     " << FormatFlags(h.Flags) << "\n";
  // What the game would refuse, drawn here all the same.
  for (const std::string& warning : VertexLimitWarnings(h, base)) out << "  Warning   " << warning << "\n";

  out << "\nAnimation\n  # Frames  " << c.leNumFrames.Text << "\n";
  for (std::size_t i = 0; i < c.cbNamesFrames.Lines.size(); ++i) {
    out << "  " << c.cbNamesFrames.Lines[i] << "\n"
        << "    BoundingBox Min.       " << LineOr(c.cbBBMinFrames.Lines, i, none) << "\n"
        << "    BoundingBox Max.       " << LineOr(c.cbBBMaxFrames.Lines, i, none) << "\n"
        << "    Local Origin           " << LineOr(c.cbOriginFrames.Lines, i, none) << "\n"
        << "    BoundingSphere Radius  " << LineOr(c.cbRadiusFrames.Lines, i, none) << "\n";
  }

  // Line i of the origin and axis lists is tag i mod T of frame i div T.
  out << "\nTags\n  # Tags  " << c.leNumTags.Text << "\n";
  const std::size_t tagCount = c.cbNamesTags.Lines.size();
  for (std::size_t i = 0; tagCount > 0 && i < c.cbTagOrigins.Lines.size(); ++i) {
    if (i % tagCount == 0) out << "  Frame " << LineOr(c.cbTagFrameNr.Lines, i / tagCount, none) << "\n";
    out << "    " << c.cbNamesTags.Lines[i % tagCount] << "\n"
        << "      Origin  " << c.cbTagOrigins.Lines[i] << "\n"
        << "      Axis    " << LineOr(c.cbTagAxis.Lines, i, none) << "\n";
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
  explicit TBoundControls(TMD3LineControls& lists) { Model.SetControls(lists.Bind()); }
  ~TBoundControls() { Model.SetControls({}); }
  TBoundControls(const TBoundControls&) = delete;
  TBoundControls& operator=(const TBoundControls&) = delete;
};

} // namespace

std::string InfoUsage() { return "usage: pelorim-cli info [--json] [--game DIR [--base NAME]] FILE.md3|FILE.mdc\n"; }

int RunInfo(const std::vector<std::string>& args) {
  const std::optional<TInfoArgs> parsed = ParseInfoArgs(args);
  if (!parsed) {
    std::cerr << InfoUsage();
    return 2;
  }
  std::string base(kDefaultGameBase);
  if (!parsed->Game.empty()) {
    std::string error;
    const std::optional<std::string> found = GameBaseOf(parsed->Game, parsed->Base, error);
    if (!found) {
      std::cerr << "pelorim-cli info: " << error << "\n";
      return 2;
    }
    base = *found;
  }
  TMD3LineControls lists;
  const TBoundControls bound(lists);
  try {
    if (!Model.LoadFromFile(parsed->File)) {
      std::cerr << "not a valid MD3 file: " << parsed->File << ": " << Model.LoadError() << "\n";
      return 1;
    }
  } catch (const std::runtime_error& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
  if (parsed->Json) {
    PrintJson(std::cout, Model, lists, base);
  } else {
    PrintText(std::cout, parsed->File, Model, lists, base);
  }
  return std::cout.flush() ? 0 : 2;
}
