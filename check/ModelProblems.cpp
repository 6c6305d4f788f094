#include "check/ModelProblems.h"

#include "archive/GameSearchPath.h"
#include "common/FileLookup.h"
#include "materials/uTextRules.h"
#include "player/uAnimationCfg.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

void Append(std::vector<TProblem>& to, std::vector<TProblem> more) {
  for (TProblem& p : more) to.push_back(std::move(p));
}

// A file beside the model (path as the model's own is given), readable
// here, and how it is shown; none when there is no such file.
struct TBesideFile {
  std::string File, Shown;
};

std::optional<TBesideFile> FileBeside(const TCheckedPlace& place, const std::string& path) {
  if (place.Kind == TCheckedPlace::File) {
    if (const std::optional<std::string> file = FindFileIgnoringCase(path)) return TBesideFile{*file, path};
    return std::nullopt;
  }
  if (place.Kind == TCheckedPlace::GameEntry && place.Game)
    if (const TSearchEntry* entry = place.Game->Find(path))
      return TBesideFile{place.Game->Extract(*entry, place.TmpDir), entry->Shown()};
  return std::nullopt;
}

std::vector<TProblem> CheckLodSiblings(const THeader& model, const TCheckedPlace& place, const TEngineRules& rules) {
  std::vector<TProblem> problems;
  for (const std::string& path : LodSiblingPaths(place.Path)) {
    const std::optional<TBesideFile> sibling = FileBeside(place, path);
    if (!sibling) continue;
    TShaderFileObj materials;
    TSkin skin;
    TMD3 read(materials, skin);
    if (!read.LoadFromFile(sibling->File)) {
      problems.push_back({ESeverity::Warning, "lod-unreadable",
                          "the level of detail \"" + sibling->Shown + "\" is not a valid MD3 file: " +
                              read.LoadError() + "; " + std::string(rules.Name) +
                              " refuses the model"});
      continue;
    }
    Append(problems, CheckLodSibling(model, read.Header, sibling->Shown, rules));
  }
  return problems;
}

// The part's animations against the animation.cfg beside it.
std::vector<TProblem> CheckAnimationCfg(const THeader& model, const TCheckedPlace& place, const TEngineRules& rules) {
  const std::string part = PlayerPartOfPath(place.Path);
  if (part != "lower" && part != "upper") return {};
  const std::optional<TBesideFile> cfg = FileBeside(place, FolderPart(place.Path) + "animation.cfg");
  if (!cfg) return {};
  std::ifstream in(cfg->File, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return CheckPlayerAnimations(model, place.Path, ReadAnimationCfg(text), rules);
  } catch (const TAnimationCfgError& e) {
    return {{ESeverity::Warning, "animation-cfg-damaged",
             "\"" + cfg->Shown + "\" cannot be read: " + e.what() + "; " +
                 std::string(rules.Name) + " does not animate the player"}};
  }
}

} // namespace

std::vector<TProblem> CheckModel(const THeader& model, const TShaderFileObj& materials,
                                 const TModelCheckInput& input) {
  const TEngineRules& rules = RulesOf(input.Engine);
  const TSkin noSkin;
  std::vector<TProblem> problems = CheckRecords(model, rules);
  Append(problems, CheckMaterials(model, materials, input.LookedUp, rules));
  Append(problems, CheckImageSizes(model, input.Images, rules));
  Append(problems, CheckNameSpellings(model, materials, input.Skin ? *input.Skin : noSkin, input.Resolutions, rules));
  Append(problems, CheckLodSiblings(model, input.Place, rules));
  Append(problems, CheckPlayerPartTags(model, input.Place.Path, rules));
  Append(problems, CheckAnimationCfg(model, input.Place, rules));
  return problems;
}

TImageAnswer TMeasuringStore::LoadTexture(const std::string& path, const TImageRequest& request) {
  const TImageAnswer answer = FStore->LoadTexture(path, request);
  if (answer.Id != 0)
    if (const std::optional<std::pair<int, int>> size = FMeasure(path)) FSizes[answer.Id] = *size;
  return answer;
}

void TMeasuringStore::FreeTexture(uint32_t id) {
  FSizes.erase(id);
  FStore->FreeTexture(id);
}

std::vector<TStageImageSize> TMeasuringStore::StageSizes(const TShaderFileObj& materials) const {
  std::vector<TStageImageSize> sizes;
  for (std::size_t i = 0; i < materials.size(); ++i)
    for (std::size_t j = 0; j < materials[i].Textures.size(); ++j) {
      const TShaderTexture& stage = materials[i].Textures[j];
      const auto found = FSizes.find(stage.TextureId);
      if (stage.TextureId != 0 && found != FSizes.end())
        sizes.push_back({i, j, stage.Name, found->second.first, found->second.second});
    }
  return sizes;
}
