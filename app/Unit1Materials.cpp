// The main window's side of the materials: the shader catalogue of the game,
// the map and the user's shader list, the skin and shader-list commands, and
// the material update with its status line, report lists and textures.

#include "app/Unit1.h"

#include "app/uErrorGuard.h"
#include "app/uSurfacesPage.h"
#include "materials/uMaterialSummary.h"
#include "materials/uSkin.h"
#include "materials/uTextRules.h"
#include "model/uMD3.h"
#include "ui_Unit1.h"

#include <QFile>
#include <QFileDialog>

#include <exception>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

void TForm1::CreateMaterials() {
  FCatalogue.TmpDir = FTmpDir;
  FStatusLine = std::make_unique<TStatusLine>(*this);
  FShaderNameFoundList = std::make_unique<TComboList>(ui->cbShaderNameFound);
  FShaderFileList = std::make_unique<TComboList>(ui->cbShaderFile);
  FCatalogue.SetReporting(FStatusLine.get(), FShaderNameFoundList.get(), FShaderFileList.get());
  FMeasuredTextures.HandOnTo(FMaterialTextures);
  FResolver = std::make_unique<TMaterialResolver>(Model, Materials, Skin, FCatalogue, FMeasuredTextures,
                                                  static_cast<IMaterialHost*>(this));
  FResolver->SetReporting(FStatusLine.get(), FShaderNameFoundList.get(), FShaderFileList.get());
}

void TForm1::UpdateMaterials() {
  FResolver->Origin = FModelOrigin;
  FResolver->Gamma = FGamma;
  FResolver->UpdateMaterials();
  // A player's other parts and its weapon follow every change of what
  // materials are resolved from (skins, gamma, shader list, game folder).
  ResolvePlayerParts();
  // What the update left, told in the status bar after its progress lines.
  FMaterialSummary = QString::fromStdString(
      Latin1ToUtf8(MaterialSummary(CountMaterials(Materials, Model.Header.Surfaces.size()))));
  if (!FMaterialSummary.isEmpty()) SetStatusText(FMaterialSummary);
  ShowProblems();
}

// Where the model just loaded came from, kept for every later update of its
// materials: what the picker or the open dialog hold later (a cancelled pick,
// a skin taken from the game archive) must not move where its images are
// looked for.
void TForm1::RecordModelOrigin() {
  FModelOrigin = TModelOrigin{.FromFile = FFromFile,
                              .FromGame = FFromGame,
                              .FromMap = FFromMap,
                              .ModelDir = FModelDir,
                              .ModelDialogFileName = FModelDialogFileName,
                              .MapArchive = dlgPK3->FMapArchive,
                              .EntryFolder = dlgPK3->FEntryFolder};
}

// IMaterialHost: the window's steps inside the update.
void TForm1::ShowSelectedSurface() {
  FSurfacesPage->ShowSurface(ui->cbNamesSurfaces->currentIndex());
}

void TForm1::DrawViewIfActive() {
  if (ViewActive()) RequestFrame();
}

void TForm1::SelectFirstShaderTexture() {
  SelectLine(ui->cbShaderTextures, 0);
}

void TForm1::RebuildShaderList() {
  // 1, 2.
  RebuildShaderListCatalogue();
  // 3.
  SelectLine(ui->cbShaderList, ui->cbShaderList->count() - 1);
  SetStatusText(QString());
  // 4.
  UpdateMaterials();
}

void TForm1::ForgetSampleShaderList(const std::string& previousGameDir) {
  // The sample game the build makes beside the program, and its shader list
  // that the first settings list (scripts/seed-settings).
  const fs::path sampleGame = FAppDir + "sample/game", sampleList = FAppDir + "sample/shaderlist/sample_list.shader";
  std::error_code error;
  if (previousGameDir.empty() || !fs::equivalent(previousGameDir, sampleGame, error)) return;
  if (fs::equivalent(FGameDir, sampleGame, error)) return;
  bool removed = false;
  for (int i = ui->cbShaderList->count() - 1; i >= 0; --i)
    if (fs::equivalent(QFile::encodeName(ui->cbShaderList->itemText(i)).toStdString(), sampleList, error)) {
      ui->cbShaderList->removeItem(i);
      removed = true;
    }
  if (removed) RebuildShaderListCatalogue();
}

void TForm1::RebuildShaderListCatalogue() {
  std::vector<std::string> items;
  for (int i = 0; i < ui->cbShaderList->count(); ++i) items.push_back(ui->cbShaderList->itemText(i).toStdString());
  FCatalogue.RebuildShaderList(items);
}

void TForm1::LoadSkin(const std::string& path) {
  // 1.
  Skin.clear();
  // 2.
  std::error_code error;
  if (path.empty() || !fs::is_regular_file(path, error)) return;
  // 3.
  // A file name as the file system holds it, not read as Latin-1 a second time.
  SetBoxText(ui->leSkinFile, QFile::decodeName(QByteArray::fromStdString(FileNamePart(path))));
  ui->leSkin->clear();
  // 4, 5. The update runs also when reading fails part-way; the error is
  //       shown after it.
  std::exception_ptr failure;
  try {
    ReadSkinFile(path, Skin);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  UpdateMaterials();
  if (failure) std::rethrow_exception(failure);
  Confirm(QStringLiteral("Skin ") + ui->leSkinFile->text() + QStringLiteral(" applied"));
}

QString TForm1::ExecuteOpenDialog(const TOpenDialog& options) {
  QFileDialog dialog(this, options.Title);
  dialog.setObjectName(options.Name);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(options.Filter);
  dialog.setDefaultSuffix(options.Suffix);
  if (const QString start = DialogStartFolder(); !start.isEmpty()) dialog.setDirectory(start);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void TForm1::actionFileSelectSkinExecute() {
  // 1.
  const QString path = ExecuteOpenDialog({.Title = QStringLiteral("Select a skin to load"),
                                          .Name = QStringLiteral("SkinOpenDialog"),
                                          .Filter = QStringLiteral("Quake 3 model Skins  (*.skin)"),
                                          .Suffix = QStringLiteral("skin")});
  if (path.isEmpty()) return;
  // 2.
  const TBusyCursor busy;
  repaint();
  LoadSkin(QFile::encodeName(path).toStdString());
}

void TForm1::actionFileClearSkinExecute() {
  // With no skin loaded nothing happens at all.
  if (Skin.empty()) return;
  ClearSkin();
  Confirm(QStringLiteral("Skin cleared"));
}

void TForm1::ClearSkin() {
  Skin.clear();
  ui->leSkinFile->clear();
  ui->leSkin->clear();
  UpdateMaterials();
}

void TForm1::actionFileAddtoshaderlistExecute() {
  // 1.
  const QString path = ExecuteOpenDialog({.Title = QStringLiteral("Select a shader-file"),
                                          .Name = QStringLiteral("ShaderOpenDialog"),
                                          .Filter = QStringLiteral("Shader-file  (.shader) (*.shader)"),
                                          .Suffix = QStringLiteral("shader")});
  if (path.isEmpty()) return;
  // 2. Repeats may stand in the list; the catalogue takes each path once.
  ui->cbShaderList->addItem(path);
  SelectLine(ui->cbShaderList, ui->cbShaderList->count() - 1);
  RebuildShaderList();
  Confirm(QStringLiteral("Shader list: %1 added, %2 files").arg(path).arg(ui->cbShaderList->count()));
}

void TForm1::actionFileClearshaderlistExecute() {
  ui->cbShaderList->clear();
  RebuildShaderList();
  Confirm(QStringLiteral("Shader list cleared"));
}
