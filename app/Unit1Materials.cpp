// The main window's side of the materials: the model session with the shader
// catalogue of the game, the map and the user's shader list, the skin and
// shader-list commands, the material update with its status line, report
// lists and textures, and the reload when the files read change on disk.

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
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

void TForm1::CreateMaterials() {
  FStatusLine = std::make_unique<TStatusLine>(*this);
  FShaderNameFoundList = std::make_unique<TComboList>(ui->cbShaderNameFound);
  FShaderFileList = std::make_unique<TComboList>(ui->cbShaderFile);
  FMeasuredTextures.HandOnTo(FMaterialTextures);
  FSession = std::make_unique<TModelSession>(Model, Materials, Skin, FMeasuredTextures, FTmpDir);
  FSession->SetEngineChoice(FStoredGameRules);
  ShowGameRules();
  FSurfacesPage->SetResolutions(&FSession->Resolver().Resolutions());
  FSession->Catalogue().SetReporting(FStatusLine.get(), FShaderNameFoundList.get(), FShaderFileList.get());
  FSession->Resolver().SetReporting(FStatusLine.get(), FShaderNameFoundList.get(), FShaderFileList.get());

  // View > "Reload", and the look at the files read a few times a second: a
  // look at their size and time follows editors that write a new file and
  // rename it over the old one as well as those that write in place.
  actionViewReload = new QAction(QStringLiteral("&Reload"), this);
  actionViewReload->setObjectName(QStringLiteral("actionViewReload"));
  actionViewReload->setShortcut(QKeySequence(Qt::Key_F5));
  ui->menuView->addAction(actionViewReload);
  ConnectGuarded(actionViewReload, &QAction::triggered, this, [this] { ReloadModel(); });
  FWatchTimer.setInterval(300);
  connect(&FWatchTimer, &QTimer::timeout, this, [this] { RunGuarded(this, [this] { CheckWatchedFiles(); }); });
  FWatchTimer.start();
  // The offer made while unsaved edits keep a change on disk out.
  FReloadOffer = new QWidget(this);
  auto* layout = new QHBoxLayout(FReloadOffer);
  layout->setContentsMargins(0, 0, 0, 0);
  const auto button = [this, layout](const char* name, const QString& text) {
    auto* pushed = new QPushButton(text, FReloadOffer);
    pushed->setObjectName(QString::fromLatin1(name));
    layout->addWidget(pushed);
    return pushed;
  };
  QPushButton* discard = button("bReloadDiscard", QStringLiteral("Reload"));
  QPushButton* keep = button("bReloadKeep", QStringLiteral("Keep"));
  ConnectGuarded(discard, &QPushButton::clicked, this, [this] {
    OfferReload(false);
    SetModified(false);
    Reload(std::exchange(FPendingChanges, {}));
  });
  ConnectGuarded(keep, &QPushButton::clicked, this, [this] {
    OfferReload(false);
    FPendingChanges.clear();
    SetStatusText(QStringLiteral("The edits are kept; the file on disk is not read"));
  });
  // In the status bar only while offered, so that it takes no room otherwise.
  FReloadOffer->hide();
}

void TForm1::UpdateMaterials() {
  FSession->Gamma = FGamma;
  FSession->Picmip = TextureDetail();
  FSession->ImagesBesideModel = actionViewImagesBesideModel != nullptr && actionViewImagesBesideModel->isChecked();
  if (FSession->UpdateMaterials()) ShowResolvedMaterials();
  // What the update read is what a change on disk is looked for in.
  FSession->Stamp();
  // A player's other parts and its weapon follow every change of what
  // materials are resolved from (skins, gamma, shader list, game folder).
  ResolvePlayerParts();
  // What the update left, told in the status bar after its progress lines.
  FMaterialSummary = QString::fromStdString(
      Latin1ToUtf8(MaterialSummary(CountMaterials(Materials, Model.Header.Surfaces.size()))));
  if (!FMaterialSummary.isEmpty()) SetStatusText(FMaterialSummary);
  ShowProblems();
}

void TForm1::ShowResolvedMaterials() {
  FSurfacesPage->ShowSurface(ui->cbNamesSurfaces->currentIndex());
  if (ViewActive()) RequestFrame();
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
  FSession->SetShaderList(items);
}

void TForm1::LoadSkin(const std::string& path) {
  // 1.
  FSession->ClearSkin();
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
    FSession->ReadSkin(path);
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
  FSession->ClearSkin();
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

// ---------------------------------------------------------------------------
// Seeing edits

void TForm1::OfferReload(bool offer) {
  if (!FReloadOffer || offer == FReloadOffer->isVisible()) return;
  if (offer) {
    ui->StatusBar->addPermanentWidget(FReloadOffer);
    FReloadOffer->show();
  } else {
    ui->StatusBar->removeWidget(FReloadOffer);
    FReloadOffer->hide();
  }
}

void TForm1::CheckWatchedFiles() {
  std::vector<std::string> changed = FSession->Changed();
  if (changed.empty()) return;
  if (!FModified) return Reload(changed);
  // Unsaved edits are never thrown away unasked: the user chooses.
  FPendingChanges.insert(FPendingChanges.end(), changed.begin(), changed.end());
  FSession->Stamp();
  SetStatusText(QString::fromStdString(FSession->Shown(changed.front())) +
                QStringLiteral(" changed on disk: Reload (discarding the edits) or Keep them"));
  OfferReload(true);
}

void TForm1::ReloadModel() {
  if (!MayDiscardChanges()) return;
  SetModified(false);
  OfferReload(false);
  FPendingChanges.clear();
  Reload({});
}

void TForm1::Reload(const std::vector<std::string>& changed) {
  const struct TCountReload {
    int& Count;
    ~TCountReload() { ++Count; }
  } counted{FReloadCount};
  const TBusyCursor busy;
  // By hand everything is read again; otherwise the model only when its own
  // file (or archive) changed.
  const auto modelFile = std::find_if(changed.begin(), changed.end(),
                                      [this](const std::string& file) { return FSession->IsModelFile(file); });
  const bool reloadModel = changed.empty() || modelFile != changed.end();
  const int32_t frames = static_cast<int32_t>(Model.Header.NumFrames);
  const int frame = CurrentFrame;
  const bool playing = ui->cbPlay->isChecked();
  std::string error;
  const bool read = FSession->Reload(reloadModel && FSession->Request().has_value(), changed.empty(), error);
  // Looked at again from here: a broken write is reported once, and the
  // next write is a change again.
  FSession->Stamp();
  if (!read) {
    SetStatusText(QString::fromStdString(error) + QStringLiteral(" (the last good model stays)"));
    return;
  }
  if (reloadModel && FSession->Request()) {
    // The pages show the new model; the page, the frame and the playback
    // stay as they were, and so does the camera the user moved. A view as
    // the load left it is fitted to the new model, which may be larger.
    SetBoxText(ui->leName, QString::fromStdString(FSession->DisplayPathOf(*FSession->Request())));
    ShowHeader();
    if (!FViewMovedByUser) {
      ResetView();
      FitView();
    }
    if (static_cast<int32_t>(Model.Header.NumFrames) != frames) {
      ResetAnimationControls();
      ui->cbPlay->setChecked(playing && ui->gbAnimationControls->isEnabled());
    }
    EnableModelCommands(true);
  }
  UpdateMaterials();
  GoToFrame(frame);
  RequestFrame();
  const std::string shown = changed.empty() ? std::string()
                                            : FSession->Shown(modelFile != changed.end() ? *modelFile : changed.front());
  if (changed.empty())
    Confirm(QStringLiteral("Reloaded"));
  else
    Confirm(QString::fromStdString(shown) +
            (modelFile != changed.end() ? QStringLiteral(" changed: model updated")
                                        : QStringLiteral(" changed: materials updated")));
}
