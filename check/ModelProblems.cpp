/*
 * Gathers the problems of one loaded model: CheckModel runs separate checks in a fixed order and
 * joins their lists into one. Checks that need neighbouring files reach them through FileBeside,
 * which hides whether the model lies on disk or in a game's search path. TMeasuringStore does its
 * part while stage images are loaded: it notes each measured texture's size under its id, and
 * StageSizes turns those notes into the list by material and stage that the image size check
 * takes.
 */
#include "check/ModelProblems.h"

#include "archive/GameSearchPath.h"
#include "common/AsciiCase.h"
#include "common/FileLookup.h"
#include "materials/uTextRules.h"
#include "model/uMDC.h"
#include "player/uAnimationCfg.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::optional<TBesideFile> FileBeside(const TCheckedPlace& place, const std::string& path) {
  if (place.Kind == TCheckedPlace::File) {
    // The name on disk may differ in case from path, so File holds the name found and Shown keeps
    // the one asked for.
    if (const std::optional<std::string> file = FindFileIgnoringCase(path)) return TBesideFile{*file, path};
    return std::nullopt;
  }
  // The entry is extracted before it is returned, so that the caller can open File as it would a
  // loose one. A GameEntry without a search path finds nothing, like a MapEntry.
  if (place.Kind == TCheckedPlace::GameEntry && place.Game)
    if (const TSearchEntry* entry = place.Game->Find(path))
      return TBesideFile{place.Game->Extract(*entry, place.TmpDir), entry->Shown()};
  return std::nullopt;
}

std::string GamePathOf(const TCheckedPlace& place) {
  if (place.Kind != TCheckedPlace::File) return place.Path;
  // A loose file: from its folder named "models" on, as a game asks for it.
  const std::string lowered = AsciiLowered(place.Path);
  // The last such folder counts: "/data/models/q3/models/a.md3" gives "models/a.md3". Lowering
  // changes no lengths, so a position in the lowered copy fits the original, whose case is kept.
  const std::size_t at = lowered.rfind("/models/");
  if (at != std::string::npos) return place.Path.substr(at + 1);
  // A relative path may start with the folder itself, with no slash before it; rfind from position
  // 0 tests the start alone.
  return lowered.rfind("models/", 0) == 0 ? place.Path : std::string();
}

namespace {

void Append(std::vector<TProblem>& to, std::vector<TProblem> more) {
  for (TProblem& p : more) to.push_back(std::move(p));
}

// The levels of detail the engine finds under the model's name, from where
// it was loaded (none looked for in a map archive).
std::vector<TProblem> CheckLevels(const THeader& model, const TCheckedPlace& place, const TEngineRules& rules) {
  if (place.Kind == TCheckedPlace::MapEntry) return {};
  // The walk decides which names to ask for; the callback only answers whether such a file exists
  // and where it can be read.
  const TLevelsOfDetail walk = WalkLevelsOfDetail(
      place.Path, rules, [&place](const std::string& name) -> std::optional<TFoundFile> {
        if (const std::optional<TBesideFile> found = FileBeside(place, name)) return TFoundFile{found->File, found->Shown};
        return std::nullopt;
      });
  return CheckLevelsOfDetail(model, walk, place.Path, rules);
}

// The part's animations against the animation.cfg beside it.
std::vector<TProblem> CheckAnimationCfg(const THeader& model, const TCheckedPlace& place, const TEngineRules& rules) {
  if (!rules.Quake3Players) return {};
  const std::string part = PlayerPartOfPath(place.Path);
  if (part != "lower" && part != "upper") return {};
  const std::optional<TBesideFile> cfg = FileBeside(place, FolderPart(place.Path) + "animation.cfg");
  // A missing animation.cfg is passed over here without a problem; only one that is found and
  // cannot be parsed gives the warning below.
  if (!cfg) return {};
  std::ifstream in(cfg->File, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return CheckPlayerAnimations(model, place.Path, ReadAnimationCfg(text), rules);
  } catch (const TAnimationCfgError& e) {
    // Damage to this one file becomes a single warning, so the problems gathered by the other
    // checks are still returned.
    return {{ESeverity::Warning, "animation-cfg-damaged",
             "\"" + cfg->Shown + "\" cannot be read: " + e.what() + "; " +
                 std::string(rules.Name) + " does not animate the player"}};
  }
}

} // namespace

TModelFile ModelFileOf(const TMD3& read) {
  // The ident alone decides: anything that differs from kMDCIdent counts as MD3.
  const bool compressed = std::equal(std::begin(read.FileIdent), std::end(read.FileIdent), std::begin(kMDCIdent));
  return {compressed ? TModelFormat::MDC : TModelFormat::MD3, read.FileVersion, {}};
}

std::vector<TProblem> CheckModel(const THeader& model, const TShaderFileObj& materials,
                                 const TModelCheckInput& input) {
  const TEngineRules& rules = RulesOf(input.Engine);
  // An empty skin stands in for none, so the spelling check needs no case of its own for it.
  const TSkin noSkin;
  TModelFile file = input.File;
  // Any game path the caller put in File is replaced by the one made from Place.
  file.GamePath = GamePathOf(input.Place);
  std::vector<TProblem> problems = CheckRecords(model, file, rules);
  Append(problems, CheckMaterials(model, materials, input.LookedUp, rules));
  Append(problems, CheckImageSizes(model, input.Images, rules));
  Append(problems, CheckNameSpellings(model, materials, input.Skin ? *input.Skin : noSkin, input.Resolutions, rules));
  Append(problems, CheckLevels(model, input.Place, rules));
  Append(problems, CheckPlayerPartTags(model, input.Place.Path, rules));
  Append(problems, CheckAnimationCfg(model, input.Place, rules));
  return problems;
}

TImageAnswer TMeasuringStore::LoadTexture(const std::string& path, const TImageRequest& request) {
  // FStore is null until HandOnTo is called, so that call has to come before the first load.
  const TImageAnswer answer = FStore->LoadTexture(path, request);
  // An id of 0 means no texture and gets no size. An image that FMeasure cannot measure is still
  // answered, only without a size.
  if (answer.Id != 0)
    if (const std::optional<std::pair<int, int>> size = FMeasure(path)) FSizes[answer.Id] = *size;
  return answer;
}

void TMeasuringStore::FreeTexture(uint32_t id) {
  // The size goes with the texture, so an id that is given out again does not carry the size of an
  // earlier image.
  FSizes.erase(id);
  FStore->FreeTexture(id);
}

std::vector<TStageImageSize> TMeasuringStore::StageSizes(const TShaderFileObj& materials) const {
  std::vector<TStageImageSize> sizes;
  for (std::size_t i = 0; i < materials.size(); ++i)
    for (std::size_t j = 0; j < materials[i].Textures.size(); ++j) {
      // Entries name their stage by position, so they fit only this list in this order. Two stages
      // sharing one texture get an entry each.
      const TShaderTexture& stage = materials[i].Textures[j];
      const auto found = FSizes.find(stage.TextureId);
      if (stage.TextureId != 0 && found != FSizes.end())
        sizes.push_back({i, j, stage.Name, found->second.first, found->second.second});
    }
  return sizes;
}
