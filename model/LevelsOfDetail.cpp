#include "model/LevelsOfDetail.h"

#include "common/AsciiCase.h"
#include "model/NumberFormat.h"
#include "model/uMDC.h"

#include <cstring>
#include <fstream>

namespace {

// The first four bytes of a file: the ident RE_RegisterModel tells the
// formats by.
std::string IdentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char ident[4] = {};
  in.read(ident, sizeof ident);
  return std::string(ident, static_cast<std::size_t>(in.gcount()));
}

bool IsIdent(const std::string& ident, const char (&expected)[4]) {
  return ident.size() == 4 && std::memcmp(ident.data(), expected, 4) == 0;
}

} // namespace

const TLodFile* TLevelsOfDetail::Drawn(std::size_t level) const {
  if (level >= Levels.size() || Levels[level] < 0) return nullptr;
  const TLodFile& file = Files[static_cast<std::size_t>(Levels[level])];
  return file.Failure.empty() ? &file : nullptr;
}

std::vector<std::string> LevelFileNames(const std::string& name, int level, const TEngineRules& rules) {
  const std::size_t dot = rules.LodNameAtFirstDot ? name.find('.') : name.rfind('.');
  const std::string suffix = level == 0 ? std::string() : "_" + std::to_string(level);
  if (rules.LodNameAtFirstDot) {
    // ioquake3 R_RegisterMD3: "%s_%d.%s" of the name before its first dot
    // and the extension after it ("md3" when there is none).
    if (dot == std::string::npos) return {name + suffix + ".md3"};
    return {name.substr(0, dot) + suffix + name.substr(dot)};
  }
  // Enemy Territory RE_RegisterModel: the level's name ends in ".md3"; its
  // last letter is then made 'c' and '3' in turn (the model's own name too).
  std::string base = level == 0 ? name : (dot == std::string::npos ? name : name.substr(0, dot)) + suffix + ".md3";
  if (base.empty()) return {};
  std::string mdc = base, md3 = base;
  mdc.back() = 'c';
  md3.back() = '3';
  if (!rules.ReadsMDC) return {md3};
  if (rules.MDCBeforeMD3) return {mdc, md3};
  return {md3, mdc};
}

std::string LoaderFailure(const THeader& model, TModelFormat format, uint32_t fileVersion, const TEngineRules& rules) {
  if (format == TModelFormat::MDC && !rules.ReadsMDC) return "it is an MDC, and the engine has no MDC loader";
  if (format == TModelFormat::MD3 && fileVersion != kMD3Version)
    return "it is version " + std::to_string(fileVersion) + "; the loader reads only version " +
           std::to_string(kMD3Version);
  if (model.Frames.empty()) return "it has no frames";
  if (rules.LoaderLimitStopsGame) return {};
  for (std::size_t i = 0; i < model.Surfaces.size(); ++i) {
    const TSurface& s = model.Surfaces[i];
    if (s.NumVerts > rules.LoadedVerticesPerSurface)
      return "surface " + std::to_string(i) + " has " + FormatCount(s.NumVerts) + " vertices; the loader takes at most " +
             FormatCount(rules.LoadedVerticesPerSurface);
    if (s.NumTriangles > rules.LoadedTrianglesPerSurface)
      return "surface " + std::to_string(i) + " has " + FormatCount(s.NumTriangles) +
             " triangles; the loader takes at most " + FormatCount(rules.LoadedTrianglesPerSurface);
  }
  return {};
}

TLevelsOfDetail WalkLevelsOfDetail(const std::string& name, const TEngineRules& rules, const TFindFile& find) {
  TLevelsOfDetail walk;
  // What each level of the engine's table holds (model.md3[lod]).
  std::vector<int> held(static_cast<std::size_t>(rules.LodLevels) + 1, -1);
  int levels = 0, loadedCount = 0;
  // ioquake3 R_RegisterMD3 keeps its verdict of the level before for a file
  // of an ident it does not know.
  bool loaded = false;
  int lod = rules.LodLevels;
  for (; lod >= 0; --lod) {
    std::optional<TFoundFile> found;
    std::string asked;
    for (const std::string& candidate : LevelFileNames(name, lod, rules))
      if ((found = find(candidate))) {
        asked = candidate;
        break;
      }
    if (!found) continue;
    TLodFile file;
    file.Level = lod;
    file.Name = asked;
    file.Found = *found;
    const std::string ident = IdentOf(found->File);
    const bool known = IsIdent(ident, kMD3Ident) || (rules.ReadsMDC && IsIdent(ident, kMDCIdent));
    int holds = -1;
    const int index = static_cast<int>(walk.Files.size());
    if (!known) {
      file.Failure = IsIdent(ident, kMDCIdent) ? "it is an MDC, and the engine has no MDC loader"
                                               : "it is no MD3 file (its ident is not IDP3)";
      if (rules.ReadsMDC) { // ET and ET: Legacy: "unknown fileid", the model fails
        file.RefusesModel = true;
        walk.Files.push_back(std::move(file));
        walk.Refused = true;
        return walk;
      }
    } else {
      TShaderFileObj materials;
      TSkin skin;
      TMD3 read(materials, skin);
      bool readable = false;
      try {
        readable = read.LoadFromFile(found->File);
      } catch (const std::exception& e) {
        file.Failure = e.what();
      }
      if (readable) {
        file.Format = IsIdent(ident, kMDCIdent) ? TModelFormat::MDC : TModelFormat::MD3;
        file.Failure = LoaderFailure(read.Header, file.Format, read.FileVersion, rules);
        // A wrong version fails before the loader keeps anything; any later
        // failure leaves what it had read in the level's place.
        if (file.Format == TModelFormat::MDC || read.FileVersion == kMD3Version) holds = index;
        file.Header = std::move(read.Header);
      } else if (file.Failure.empty()) {
        file.Failure = "it cannot be read: " + read.LoadError();
      }
      loaded = file.Failure.empty();
    }
    walk.Files.push_back(std::move(file));
    if (!loaded) {
      if (lod == 0 && rules.MainLevelFailureRefuses) {
        walk.Files.back().RefusesModel = true;
        walk.Refused = true;
        return walk;
      }
      held[static_cast<std::size_t>(lod)] = holds;
      break;
    }
    held[static_cast<std::size_t>(lod)] = holds;
    ++levels;
    ++loadedCount;
  }
  if (loadedCount == 0) {
    walk.Refused = true;
    return walk;
  }
  // The levels above the one the walk stopped at take what that one holds,
  // "in case the user changes r_lodbias".
  for (--lod; lod >= 0; --lod) {
    ++levels;
    held[static_cast<std::size_t>(lod)] = held[static_cast<std::size_t>(lod) + 1];
  }
  walk.Levels.assign(held.begin(), held.begin() + levels);
  return walk;
}

std::string LoadedSurfaceName(const std::string& stored) {
  std::string name = AsciiLowered(stored);
  if (name.size() > 2 && name[name.size() - 2] == '_') name.resize(name.size() - 2);
  return name;
}
