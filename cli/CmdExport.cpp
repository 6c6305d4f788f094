// pelorim-cli export: the model with its materials, loaded as the window's
// load commands load it, written as glTF 2.0 (.glb or .gltf) with its images
// embedded. No OpenGL: the stage images are decoded into memory only.

#include "cli/CliError.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "export/uGltfExport.h"
#include "gfx/EngineImages.h"
#include "gfx/ImageDecoders.h"
#include "model/uMD3.h"
#include "view/uGLTextureStore.h"

#include <charconv>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>

namespace {

// The texture store of an export: every image decoded once, by its resolved
// file, and kept for the PNG the export embeds.
class TDecodedImages : public ITextureStore {
public:
  TImageAnswer LoadTexture(const std::string& path, const TImageRequest&) override {
    return {Keep(path, [&] { return DecodeImageFile(path); }), false};
  }
  // The engine's own images are embedded as the engine makes them.
  uint32_t EngineImage(const std::string& name, const TDefaultImage& defaultImage) override {
    return Keep(name, [&] { return EngineImagePixels(name, BoxOf(defaultImage)); });
  }
  bool TextureHasAlpha(uint32_t id) override { return Image(id) != nullptr && Image(id)->HasAlpha; }
  void FreeTexture(uint32_t) override {}

  std::vector<uint8_t> Png(const TShaderTexture& stage, EStageAlpha alpha) const {
    const TImagePixels* image = Image(stage.TextureId);
    if (image == nullptr) return {};
    if (alpha == EStageAlpha::AsFile) return EncodePNG(*image);
    TImagePixels glowing = *image;
    AlphaFromBrightness(glowing.Pixels.data(), glowing.Pixels.size() / 4);
    glowing.HasAlpha = true;
    return EncodePNG(glowing);
  }

private:
  // The image decoded once per key.
  template <class TDecode>
  uint32_t Keep(const std::string& key, TDecode decode) {
    if (const auto known = FIds.find(key); known != FIds.end()) return known->second;
    std::optional<TImagePixels> image = decode();
    if (!image) return 0;
    FImages.push_back(std::move(*image));
    const uint32_t id = static_cast<uint32_t>(FImages.size());
    FIds[key] = id;
    return id;
  }

  const TImagePixels* Image(uint32_t id) const {
    return id >= 1 && id <= FImages.size() ? &FImages[id - 1] : nullptr;
  }

  std::map<std::string, uint32_t> FIds;
  std::vector<TImagePixels> FImages;
};

bool ParseRate(const std::string& text, int32_t& rate) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() && rate >= 1;
}

} // namespace

std::string ExportUsage() {
  return std::string("usage: pelorim-cli export [--fps N] -o OUT.glb|OUT.gltf ") + kMaterialOptionsUsage + "\n";
}

int RunExport(const std::vector<std::string>& args) {
  TMaterialArgs model;
  // Without a game, the images beside a model file still go with it.
  model.ImagesBesideModel = true;
  std::string out;
  int32_t fps = 20; // the View's rate as the window starts
  TArgParser parser;
  parser.Value("-o", [&out](const std::string& v) { return !(out = v).empty(); })
      .Value("--fps", [&fps](const std::string& v) { return ParseRate(v, fps); });
  AddMaterialOptions(parser, model);
  parser.Parse(args);
  if (!model.HasSource) UsageError("no model given");
  if (out.empty()) UsageError("no output file given (-o OUT.glb or -o OUT.gltf)");

  TDecodedImages images;
  TCliSession session(images);
  try {
    session.Open(model);
    ExportGltf({.Model = Model.Header,
                .Materials = Materials,
                .Effects = MaterialEffects,
                .StagePng = [&](const TShaderTexture& stage, EStageAlpha alpha) { return images.Png(stage, alpha); },
                .FramesPerSecond = fps},
               out);
  } catch (const std::exception& e) {
    throw ShownError(e, [&session](const std::string& text) { return session.Shown(text); });
  }
  return kExitDone;
}
