// File > "Export glTF...": the shown model with its materials as glTF 2.0,
// its animation at the View's frame rate, its images taken again from the
// files the view's textures were made from.

#include "app/Unit1.h"

#include "app/uErrorGuard.h"
#include "export/uGltfExport.h"
#include "gfx/ImageDecoders.h"
#include "gfx/uTexture.h"
#include "model/uMD3.h"
#include "ui_Unit1.h"
#include "view/uAnimation.h"

#include <QFileDialog>

#include <algorithm>
#include <filesystem>

namespace {

// The image file of a stage's texture as PNG: the view's textures are
// brightened and sized for OpenGL, the file is as the artist made it.
std::vector<uint8_t> StagePng(const TObjTexture& textures, const TShaderTexture& stage, EStageAlpha alpha) {
  const std::vector<TLoadedTexture>& loaded = textures.Loaded();
  const auto entry = std::find_if(loaded.begin(), loaded.end(),
                                  [&](const TLoadedTexture& t) { return t.TextureId == stage.TextureId; });
  if (entry == loaded.end()) return {};
  std::optional<TImagePixels> image = DecodeImageFile(entry->Name);
  if (!image) return {};
  if (alpha == EStageAlpha::FromBrightness) {
    AlphaFromBrightness(image->Pixels.data(), image->Pixels.size() / 4);
    image->HasAlpha = true;
  }
  return EncodePNG(*image);
}

} // namespace

void TForm1::actionFileExportGltfExecute() {
  QFileDialog dialog(this, QStringLiteral("Export glTF"));
  dialog.setObjectName(QStringLiteral("SaveDialogGltf"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("glTF binary (*.glb)"), QStringLiteral("glTF (*.gltf)")});
  dialog.setDefaultSuffix(QStringLiteral("glb"));
  // MODEL.glb in the model's folder.
  dialog.setDirectory(SaveFolder());
  dialog.selectFile(QString::fromStdString(std::filesystem::path(FModelEntry).stem().string() + ".glb"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  // The rate box as the animation timer reads it; a text that is no number
  // raises its usual error.
  const int32_t fps = ReadRate(ui->eFPS->text().toStdString());
  const TBusyCursor busy;
  ExportGltf({.Model = Model.Header,
              .Materials = Materials,
              .Effects = MaterialEffects,
              .StagePng = [this](const TShaderTexture& stage,
                                 EStageAlpha alpha) { return StagePng(*FOGL->FTextureStore, stage, alpha); },
              .FramesPerSecond = fps},
             path);
  SetStatusText(QStringLiteral("Exported ") + dialog.selectedFiles().first());
}
