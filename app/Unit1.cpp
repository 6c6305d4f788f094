#include "app/Unit1.h"

#include "app/uErrorGuard.h"
#include "app/uProblemsPage.h"
#include "app/uSettings.h"
#include "app/uSurfacesPage.h"
#include "folders/uFolders.h"
#include "materials/uMaterialSummary.h"
#include "materials/uTextRules.h"
#include "model/GameLimits.h"
#include "model/NumberFormat.h"
#include "model/uMD3.h"
#include "ui_Unit1.h"

#include <QActionGroup>
#include <QElapsedTimer>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QInputDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include <SimpleIni.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

} // namespace

template <class Sender, class Signal>
void TForm1::On(Sender* sender, Signal signal, void (TForm1::*handler)()) {
  ConnectGuarded(sender, signal, this, [this, handler] { (this->*handler)(); });
}

TForm1::TForm1(const std::string& programFile, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()) {
  ui->setupUi(this);
  FSurfacesPage = std::make_unique<TSurfacesPage>(*ui, Model, Materials, Skin);

  auto* gamma = new QActionGroup(this);
  for (const auto& [entry, factor] : GammaEntries()) gamma->addAction(entry);
  BindButtonToAction(ui->bSelectGamePath, ui->actionSettingsGamedir);
  BindButtonToAction(ui->bSkinFromGame, ui->actionFileSelectSkinfrompk3);
  BindButtonToAction(ui->bSkinFromFile, ui->actionFileSelectSkin);
  BindButtonToAction(ui->bSkinClear, ui->actionFileClearSkin);
  BindButtonToAction(ui->bShaderListAdd, ui->actionFileAddtoshaderlist);
  AttachUpDown(ui->eFPS, ui->udFPS);
  ShowReadOnlyInWindowColour(this);
  ui->MemoHelp->viewport()->installEventFilter(this);
  SetUpHabits();
  SetUpGeneralPage();
  SetUpGameRules();
  SetUpLevelsOfDetail();
  SetUpProblemsPage();
  SetUpPlayer();
  ConnectHandlers();

  const QRect screen = this->screen()->availableGeometry();
  move(screen.center() - rect().center());

  RunGuarded(this, [this, &programFile] { FormCreate(programFile); });
  dlgPK3 = new TdlgPK3(*this, this);
}

TForm1::~TForm1() {
  FormDestroy();
}

void TForm1::ConnectHandlers() {
  On(ui->actionFileLoad, &QAction::triggered, &TForm1::actionFileLoadExecute);
  On(ui->actionFileLoadfrompk3, &QAction::triggered, &TForm1::actionFileLoadfrompk3Execute);
  On(ui->actionFileLoadfrommappk3, &QAction::triggered, &TForm1::actionFileLoadfrommappk3Execute);
  On(ui->actionFileExportGltf, &QAction::triggered, &TForm1::actionFileExportGltfExecute);
  On(ui->actionFileExit, &QAction::triggered, &TForm1::actionFileExitExecute);
  On(ui->actionSettingsGamedir, &QAction::triggered, &TForm1::actionSettingsGamedirExecute);
  On(ui->actionSettingsMod, &QAction::triggered, &TForm1::actionSettingsModExecute);
  On(ui->actionModelClear, &QAction::triggered, &TForm1::actionModelClearExecute);
  On(ui->actionSettingsConfirmchanges, &QAction::triggered, &TForm1::actionSettingsConfirmchangesExecute);
  On(ui->actionViewLighting, &QAction::triggered, &TForm1::actionViewLightingExecute);
  On(ui->actionViewShowtags, &QAction::triggered, &TForm1::actionViewShowtagsExecute);
  On(ui->actionHelp, &QAction::triggered, &TForm1::actionHelpExecute);
  On(ui->actionFileSelectSkin, &QAction::triggered, &TForm1::actionFileSelectSkinExecute);
  On(ui->actionFileSelectSkinfrompk3, &QAction::triggered, &TForm1::actionFileSelectSkinfrompk3Execute);
  On(ui->actionFileClearSkin, &QAction::triggered, &TForm1::actionFileClearSkinExecute);
  On(ui->actionFileAddtoshaderlist, &QAction::triggered, &TForm1::actionFileAddtoshaderlistExecute);
  On(ui->actionFileClearshaderlist, &QAction::triggered, &TForm1::actionFileClearshaderlistExecute);
  On(ui->pcTabs, &QTabWidget::currentChanged, &TForm1::pcTabsChange);
  // The check boxes follow programmatic changes too (a load switches lighting on).
  On(ui->cbConfirmChanges, &QCheckBox::toggled, &TForm1::cbConfirmChangesClick);
  On(ui->cbLightingEnabled, &QCheckBox::toggled, &TForm1::cbLightingEnabledClick);
  On(ui->cbShowTags, &QCheckBox::toggled, &TForm1::cbShowTagsClick);
  for (const auto& [entry, factor] : GammaEntries())
    ConnectGuarded(entry, &QAction::triggered, this, [this, entry, factor] { menuViewGammaClick(entry, factor); });
  // activated: the user's selections only.
  On(ui->cbNamesFrames, &QComboBox::activated, &TForm1::cbNamesFramesSelect);
  On(ui->cbBBMinFrames, &QComboBox::activated, &TForm1::cbBBMinFramesSelect);
  On(ui->cbBBMaxFrames, &QComboBox::activated, &TForm1::cbBBMaxFramesSelect);
  On(ui->cbOriginFrames, &QComboBox::activated, &TForm1::cbOriginFramesSelect);
  On(ui->cbRadiusFrames, &QComboBox::activated, &TForm1::cbRadiusFramesSelect);
  On(ui->cbNamesTags, &QComboBox::activated, &TForm1::cbNamesTagsSelect);
  On(ui->cbTagFrameNr, &QComboBox::activated, &TForm1::cbTagFrameNrSelect);
  On(ui->cbTagOrigins, &QComboBox::activated, &TForm1::cbTagOriginsSelect);
  On(ui->cbTagAxis, &QComboBox::activated, &TForm1::cbTagAxisSelect);
  ConnectGuarded(ui->cbNamesSurfaces, &QComboBox::activated, this, [this] { FSurfacesPage->cbNamesSurfacesChange(); });
  ConnectGuarded(ui->cbShaderTextures, &QComboBox::activated, this, [this] { FSurfacesPage->cbShaderTexturesChange(); });
  ConnectViewHandlers();
  ConnectEditHandlers();
}

// ---------------------------------------------------------------------------
// Window life

void TForm1::FormCreate(const std::string& programFile) {
  // 1. Every number the C library formats or parses uses "." (the program's
  //    own conversions are locale-free already).
  std::setlocale(LC_NUMERIC, "C");
  // 2.
  const fs::path program(programFile);
  FAppDir = IncludeTrailingSlash(program.parent_path().string());
  FDataDir = DataFolder(FAppDir);
  FSettingsFile = SettingsFilePath(FAppDir, program.stem().string() + ".ini");
  // 3.
  CheckInstallation();
  // 4.
  FGameDir.clear();
  FGamma = 1.0f;
  // 5.
  ReadSettings();
  // 6, 7. Each archive use names its own extraction folder under FTmpDir.
  PrepareExtractionFolders();
  // 8. (The session starts with no model and no origin.)
  // 9. The shader-list catalogue from cbShaderList, then a material update.
  CreateMaterials();
  RebuildShaderList();
  // 10.
  CurrentFrame = 0;
  FView = TViewState{}; // ZoomDistance 500, rotation, pan and pivot zero
  FView.Upright = actionViewUpright->isChecked();
  // 11. The page the user left last time, when there is one.
  HideHelpTab();
  ui->gbCopyFrames->hide();
  ui->gbAddingTags->hide();
  if (FRestorePage >= 0 && static_cast<std::size_t>(FRestorePage) < StoredPageOrder().size())
    SelectPage(StoredPageOrder()[FRestorePage]);
  // 12. Every marker and the preview hidden.
  FSurfacesPage->ShowMaterialSource(0);
  // 13.
  BindModelControls();
  // 14, 15.
  CreateView();
}

void TForm1::CheckInstallation() {
  if (IsFolder(FDataDir + "textures")) return;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Pelorim"),
                  QStringLiteral("This application is not installed correctly.\n"
                                 "Copy the .exe and the subdirectory \"textures\" into its own directory"),
                  QMessageBox::Ok, this);
  box.exec();
  // The program ends when its event loop takes this up; creation goes on.
  RequestProgramEnd();
}

void TForm1::PrepareExtractionFolders() {
  // 6. "tmp" made (or taken, emptied) when it is the program's to use, else a
  //    folder of this run's own (uFolders.h).
  FTmpDir = FExtractionFolder.Acquire(FAppDir);
  if (!FExtractionFolder.Taken()) {
    // Named, so that the user knows which folder to mend.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Pelorim"),
                    QStringLiteral("The program folder %1 cannot be written.\nModels and skins cannot be taken "
                                   "out of archives, and the settings will not be kept.")
                        .arg(QString::fromStdString(FAppDir)),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("FolderNotWritableBox"));
    box.exec();
  }
  // 7.
  std::error_code error;
  fs::create_directory(FTmpDir + kMapFolder, error);
}

void TForm1::BindModelControls() {
  const auto text = [this](QLineEdit* box) {
    return FTextBoxes.emplace_back(std::make_unique<TLineEditText>(box)).get();
  };
  const auto list = [this](QComboBox* combo) {
    return FLists.emplace_back(std::make_unique<TComboList>(combo)).get();
  };
  Model.SetControls({
      .leName = text(ui->leName),
      .leNumFrames = text(ui->leNumFrames),
      .leNumTags = text(ui->leNumTags),
      .leNumSurfaces = text(ui->leNumSurfaces),
      .leNumShaders = text(ui->leNumShaders),
      .leNumVerts = text(ui->leNumVerts),
      .leNumTriangles = text(ui->leNumTriangles),
      .cbNamesFrames = list(ui->cbNamesFrames),
      .cbNamesTags = list(ui->cbNamesTags),
      .cbNamesSurfaces = list(ui->cbNamesSurfaces),
      .cbNamesShaders = list(ui->cbNamesShaders),
      .cbTagOrigins = list(ui->cbTagOrigins),
      .cbTagAxis = list(ui->cbTagAxis),
      .cbTagFrameNr = list(ui->cbTagFrameNr),
      .cbBBMinFrames = list(ui->cbBBMinFrames),
      .cbBBMaxFrames = list(ui->cbBBMaxFrames),
      .cbOriginFrames = list(ui->cbOriginFrames),
      .cbRadiusFrames = list(ui->cbRadiusFrames),
      .cbShaderTextures = list(ui->cbShaderTextures),
      // "Pivot Point" is filled by the window (ShowPivotList): it offers
      // the centre before the origin and the tags.
  });
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (FShown) return;
  FShown = true;
  // Once the window is on the screen, so that the game path dialog opens over it.
  QTimer::singleShot(0, this, [this] { RunGuarded(this, [this] { FormShow(); }); });
}

void TForm1::FormShow() {
  // 1.
  if (FOGL->IsReady()) return;
  // The first show's work has ended however it ends: an error in a step is
  // shown in its box and the window goes on.
  const struct TMarkStarted {
    bool& Started;
    ~TMarkStarted() { Started = true; }
  } started{FStarted};
  // 2-5.
  ShowView();
  // 6.
  if (!FGameDir.empty()) {
    SetGameDir(FGameDir);
  } else if (!OfferSampleGame()) {
    actionSettingsGamedirExecute();
    // With a game the empty View says how to load a model; without one Help
    // says how to go on.
    if (FGameDir.empty())
      ShowHelpTab();
    else
      ShowEmptyView();
  }
  // 7.
  EnableGameCommands();
  // The file named on the command line, once the view and the game are ready.
  if (!FStartFile.empty()) OpenModelFile(std::exchange(FStartFile, {}));
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Unsaved changes are given up only when the user says so.
  bool mayClose = true;
  RunGuarded(this, [this, &mayClose] { mayClose = MayDiscardChanges(); });
  if (!mayClose) {
    event->ignore();
    return;
  }
  RunGuarded(this, [this] { FormCloseQuery(); });
  event->accept();
}

void TForm1::FormCloseQuery() {
  WriteSettings();
  if (FOGL->IsReady()) FOGL->ReleaseContext();
}

void TForm1::FormDestroy() {
  // The model outlives the window: it must not write into freed controls.
  Model.SetControls({});
  FPlayer.reset();
  // Its textures go while the OpenGL object is there to free them.
  FSession.reset();
  FOGL.reset();
  FExtractionFolder.Release();
}

void TForm1::ReadSettings() {
  // 1.
  CSimpleIniA ini;
  ini.SetUnicode(true);
  LoadSettingsFile(ini, FSettingsFile);
  const TStoredSettings stored = ReadStoredSettings(ini);
  // 2.
  FGameDir = stored.GameDir;
  if (!IsFolder(FGameDir)) FGameDir.clear();
  FGameBase = stored.GameBase;
  FGameMod = stored.GameMod;
  FStoredGameRules = EngineWithId(stored.GameRules);
  // 3.
  TComboList shaderList(ui->cbShaderList);
  shaderList.Clear();
  for (const std::string& file : stored.ShaderList) shaderList.AddLine(file);
  // 4.
  FGamma = stored.Gamma;
  // 5. Any other value leaves the initial check on "1.0 (default)".
  for (const auto& [entry, factor] : GammaEntries())
    if (FGamma == factor) entry->setChecked(true);
  // The window as the user left it.
  FRecentFiles.clear();
  for (const std::string& file : stored.RecentFiles) FRecentFiles << QString::fromStdString(file);
  FillRecentFilesMenu();
  actionViewUpright->setChecked(stored.Upright);
  ui->actionViewLighting->setChecked(stored.Lighting);
  ui->cbLightingEnabled->setChecked(stored.Lighting);
  ui->actionViewOverbright->setChecked(stored.Overbright);
  ReadViewSettings(stored);
  RestoreWindowState(stored.WindowGeometry, stored.Page);
}

void TForm1::WriteSettings() {
  // 1. Other sections and keys of the file stay as they are.
  CSimpleIniA ini;
  ini.SetUnicode(true);
  ini.SetSpaces(false);
  LoadSettingsFile(ini, FSettingsFile);
  // 2.
  ini.SetValue("Game", "GameDir", FGameDir.c_str());
  ini.SetValue("Game", "Base", FGameBase.c_str());
  ini.SetValue("Game", "Mod", FGameMod.c_str());
  const TEngineChoice& rules = FSession->EngineChoice();
  ini.SetValue("Game", "Rules", rules ? std::string(RulesOf(*rules).Id).c_str() : "");
  // 3.
  ini.Delete(kShaderListSection, nullptr);
  for (int i = 0; i < ui->cbShaderList->count(); ++i) {
    const std::string key = kShaderListSection + std::to_string(i);
    ini.SetValue(kShaderListSection, key.c_str(), ui->cbShaderList->itemText(i).toStdString().c_str());
  }
  // 4.
  ini.SetValue("Texturing", "Gamma", FormatGeneral(FGamma).c_str());
  // 5. The window as the user leaves it.
  ini.Delete(kRecentSection, nullptr);
  for (int i = 0; i < FRecentFiles.size(); ++i)
    ini.SetValue(kRecentSection, ("File" + std::to_string(i)).c_str(), FRecentFiles[i].toStdString().c_str());
  ini.SetValue("View", "Upright", actionViewUpright->isChecked() ? "1" : "0");
  ini.SetValue("View", "Lighting", ui->actionViewLighting->isChecked() ? "1" : "0");
  ini.SetValue("View", "Overbright", ui->actionViewOverbright->isChecked() ? "1" : "0");
  WriteViewSettings(ini);
  ini.SetValue("Window", "Geometry", saveGeometry().toBase64().toStdString().c_str());
  const auto order = StoredPageOrder();
  if (const auto page = std::find(order.begin(), order.end(), ui->pcTabs->currentWidget()); page != order.end())
    ini.SetValue("Window", "Page", std::to_string(page - order.begin()).c_str());
  SaveSettingsFile(ini, FSettingsFile);
}

// ---------------------------------------------------------------------------
// Commands

void TForm1::actionFileLoadExecute() {
  if (!MayDiscardChanges()) return;
  // 1.
  ForgetMapArchive();
  // 2.
  const std::string path = ExecuteModelOpenDialog();
  if (path.empty()) return;
  LoadModelFile(path);
}

void TForm1::OpenModelFile(const std::string& path) {
  if (!MayDiscardChanges()) return;
  ForgetMapArchive();
  // The file as the dialog would have returned it, and the dialog opens there next.
  const std::string file = fs::absolute(path).lexically_normal().string();
  FModelDialogFolder = QString::fromStdString(fs::path(file).parent_path().string());
  LoadModelFile(file);
}

void TForm1::ForgetMapArchive() {
  FSession->ForgetMap();
  dlgPK3->FMapArchive.clear();
}

void TForm1::LoadModelFile(const std::string& path) {
  // 3-6. The busy cursor shows while the model is read and resolved.
  const TBusyCursor busy;
  repaint();
  LoadRequest({TLoadRequest::FromFile, path, {}}, fs::path(path).filename().string());
  AddRecentFile(path);
}

void TForm1::LoadRequest(const TLoadRequest& request, const std::string& fileName) {
  // The loader empties the model before anything else, even when it fails.
  EnableModelCommands(false);
  const bool loaded = FSession->Load(request);
  FModelFile = loaded ? FSession->FileOf(*FSession->Request()) : std::string();
  EnableModelCommands(loaded);
  const std::string shown = FSession->DisplayPathOf(loaded ? *FSession->Request() : request);
  if (!loaded) FailLoad(shown);
  // The picker selects the entry next time; a file is named by its own name.
  FModelEntry = request.Kind == TLoadRequest::FromFile ? fileName : request.File;
  LoadTail(shown, fileName);
}

void TForm1::FailLoad(const std::string& shownName) {
  ClearModelWindow();
  const std::string reason = shownName + " is not a valid MD3 file: " + Model.LoadError();
  SetStatusText(QString::fromStdString(reason));
  throw std::runtime_error(reason);
}

void TForm1::ClearModelWindow() {
  EndPlayerMode();
  Model.Clear();
  FSession->Forget();
  OfferReload(false);
  EnableModelCommands(false);
  actionFileClearSkinExecute();
  ResetAnimationControls();
  ShowPivotList();
  // Nothing of the previous model stays in sight: header, caption, counts.
  for (QLineEdit* box : {ui->leName, ui->leHeaderIdent, ui->leVersion, ui->leHeaderName, ui->leHeaderFlags,
                         ui->leNumFrames, ui->leNumTags, ui->leNumSurfaces, ui->leNumShaders, ui->leNumVerts,
                         ui->leNumTriangles, ui->leSurfaceFlags})
    box->clear();
  ui->gbMD3->setTitle(QString());
  lGameLimits->clear();
  ShowLevelsOfDetail();
  ui->gbAddingTags->hide();
  FModelEntry.clear();
  FSurfacesPage->ShowEmpty();
  FProblemsPage->ShowNoModel();
  FMaterialSummary.clear();
  SetModified(false);
  ShowModelInTitle(QString());
  RequestFrame();
}

void TForm1::Confirm(const QString& text) {
  SetStatusText(FMaterialSummary.isEmpty() ? text : text + QStringLiteral(" — ") + FMaterialSummary);
}

QString TForm1::DialogStartFolder() const {
  // Save As is offered exactly while a model is loaded.
  const TModelOrigin& origin = FSession->Resolver().Origin;
  if (ui->actionFileSaveAs->isEnabled() && origin.FromFile && !origin.ModelDir.empty())
    return QString::fromStdString(origin.ModelDir);
  if (!FGameDir.empty()) return QString::fromStdString(FGameDir);
  return FModelDialogFolder;
}

QString TForm1::SaveFolder() const {
  const TModelOrigin& origin = FSession->Resolver().Origin;
  if (origin.FromFile && !origin.ModelDir.empty()) return QString::fromStdString(origin.ModelDir);
  return FModelDialogFolder.isEmpty() ? QDir::homePath() : FModelDialogFolder;
}

std::string TForm1::ExecuteModelOpenDialog() {
  QFileDialog dialog(this, QStringLiteral("Select a model to load"));
  dialog.setObjectName(QStringLiteral("OpenDialogModel"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("Quake 3 model  (.MD3 .MDC) (*.MD3 *.md3 *.MDC *.mdc)"));
  dialog.setDefaultSuffix(QStringLiteral("MD3"));
  if (const QString start = DialogStartFolder(); !start.isEmpty()) dialog.setDirectory(start);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    FModelDialogFolder = dialog.directory().absolutePath();
    return {};
  }
  const QString chosen = dialog.selectedFiles().first();
  FModelDialogFolder = QFileInfo(chosen).absolutePath();
  return chosen.toStdString();
}

void TForm1::ShowModelPages(const std::string& displayPath, const std::string& fileName) {
  // 1.
  SetBoxText(ui->leName, QString::fromStdString(displayPath));
  // 2.
  ShowHeader();
  // 3.
  ui->gbMD3->setTitle(QString::fromStdString(fileName));
  // 4.
  ui->leSkinFile->clear();
  ui->leSkin->clear();
  // 5.
  ResetAnimationControls();
  ShowPivotList();
}

void TForm1::LoadTail(const std::string& displayPath, const std::string& fileName) {
  EndPlayerMode();
  QElapsedTimer clock;
  clock.start();
  // 1-5.
  ShowModelPages(displayPath, fileName);
  // 6.
  ResetView();
  FitView();
  // 7, 8. "Lighting" stays as the user set it: the game lights every model.
  // 9. The session recorded where the model came from.
  UpdateMaterials();
  ShowViewAtFirstLoad();
  // 10.
  if (ViewActive()) RequestFrame();
  // 11. The caller's busy cursor ends with the command.
  // The model's own controls, now that there is a model to add tags to.
  ui->gbAddingTags->setEnabled(true);
  ui->gbAddingTags->show();
  SetModified(false);
  ShowModelInTitle(QString::fromStdString(fileName));
  const THeader& header = Model.Header;
  // The surfaces the game would refuse are drawn all the same, and said so.
  QString refused;
  for (const std::string& warning : GameLimitWarnings()) refused += QStringLiteral("; ") + QString::fromStdString(warning);
  Confirm(QStringLiteral("Loaded %1: %2, %3, %4 in %5 ms%6")
              .arg(QString::fromStdString(displayPath),
                   QString::fromStdString(Counted(header.NumFrames, "frame", "frames")),
                   QString::fromStdString(Counted(header.NumTags, "tag", "tags")),
                   QString::fromStdString(Counted(header.NumSurfaces, "surface", "surfaces")))
              .arg(clock.elapsed())
              .arg(refused));
}

void TForm1::ShowModelInTitle(const QString& fileName) {
  // "[*]" is where the toolkit shows "*" while the window is modified.
  setWindowTitle(fileName.isEmpty() ? QStringLiteral("Pelorim v1.00")
                                    : fileName + QStringLiteral("[*] — Pelorim"));
  setWindowModified(FModified && !fileName.isEmpty());
}

void TForm1::SetModified(bool modified) {
  FModified = modified;
  // The title without a model has no place for the mark.
  if (windowTitle().contains(QLatin1String("[*]"))) setWindowModified(modified);
}

void TForm1::ModelSaved(const std::string& path) {
  // The caption names the file the model is now in, without the "*" that
  // said the model held more than its file; the file is one to open again.
  const QString fileName = QString::fromStdString(fs::path(path).filename().string());
  ui->gbMD3->setTitle(fileName);
  SetModified(false);
  ShowModelInTitle(fileName);
  AddRecentFile(path);
  Confirm(QStringLiteral("Saved ") + QString::fromStdString(path));
}

bool TForm1::MayDiscardChanges() {
  if (!FModified) return true;
  // Save is offered only while there is a way to save.
  const bool canSave = ui->actionFileSaveAs->isEnabled();
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Pelorim"),
                  QStringLiteral("The model has changes that are not saved."),
                  (canSave ? QMessageBox::Save : QMessageBox::NoButton) | QMessageBox::Discard | QMessageBox::Cancel,
                  this);
  box.setObjectName(QStringLiteral("UnsavedChangesBox"));
  box.setInformativeText(canSave ? QStringLiteral("Save them before going on?")
                                 : QStringLiteral("Discard them and go on?"));
  box.setDefaultButton(QMessageBox::Cancel);
  switch (box.exec()) {
  case QMessageBox::Save:
    actionFileSaveAsExecute();
    return !FModified; // a cancelled save keeps the changes and the model
  case QMessageBox::Discard:
    return true;
  default:
    return false;
  }
}

void TForm1::SetUpGeneralPage() {
  // Below the header: what the game will not draw of the model.
  lGameLimits = new QLabel(ui->tabGeneral);
  lGameLimits->setObjectName(QStringLiteral("lGameLimits"));
  lGameLimits->setWordWrap(true);
  ui->layoutGeneral->insertWidget(ui->layoutGeneral->indexOf(ui->gbHeader) + 1, lGameLimits);
}

std::vector<std::string> TForm1::GameLimitWarnings() const {
  // Judged by the rules in force: the game folder's engine, or the user's
  // choice.
  return VertexLimitWarnings(Model.Header, FSession->Rules());
}

void TForm1::ShowGameLimits() {
  QStringList warnings;
  for (const std::string& warning : GameLimitWarnings()) warnings << QString::fromStdString(warning);
  lGameLimits->setText(warnings.join(QLatin1Char('\n')));
  ShowLevelsOfDetail();
}

void TForm1::ShowHeader() {
  const THeader& header = Model.Header;
  // The file's own ident and version: a compressed model's, not its MD3's.
  SetBoxText(ui->leHeaderIdent, QString::fromLatin1(Model.FileIdent, sizeof Model.FileIdent));
  SetBoxText(ui->leVersion, QString::number(Model.FileVersion));
  SetBoxText(ui->leHeaderName, QString::fromStdString(Latin1ToUtf8(NameFromField(header.Name))));
  SetBoxText(ui->leHeaderFlags, QString::fromStdString(FormatFlags(header.Flags)));
  ShowGameLimits();
}

void TForm1::actionFileExitExecute() {
  close();
}

void TForm1::actionSettingsGamedirExecute() {
  // 1. Starting at the game folder itself, not inside it.
  QFileDialog picker(this, QStringLiteral("Select the game folder (Enemy Territory's, or another id Tech 3 game's)"));
  picker.setObjectName(QStringLiteral("SelectGamePathDialog"));
  picker.setOption(QFileDialog::DontUseNativeDialog);
  picker.setOption(QFileDialog::ShowDirsOnly);
  picker.setFileMode(QFileDialog::Directory);
  picker.setDirectory(GamePathDialogStart());
  if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty()) return;
  // 2. A base folder itself ("etmain") stands for the game folder above it.
  fs::path chosen = fs::path(picker.selectedFiles().first().toStdString());
  if (!chosen.has_filename()) chosen = chosen.parent_path();
  const std::string chosenName = LowerCase(chosen.filename().string());
  const bool isBase = std::find(kKnownBaseFolders.begin(), kKnownBaseFolders.end(), chosenName) != kKnownBaseFolders.end();
  if (isBase && !FindBaseFolder(IncludeTrailingSlash(chosen.string()))) chosen = chosen.parent_path();
  const std::string folder = IncludeTrailingSlash(chosen.string());
  // 3, 4. A folder without the game is refused, saying so; the old one stays.
  const std::optional<std::string> base = FindBaseFolder(folder);
  if (!base) {
    const QString text = QString::fromStdString(NotGameFolderText(folder)) +
                         QStringLiteral(".\nThe game folder stays as it was.");
    SetStatusText(text);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Pelorim"), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("NoGameFolderBox"));
    box.exec();
    return;
  }
  // A mod belongs to its game folder.
  if (folder != FGameDir) FGameMod.clear();
  const std::string previous = std::exchange(FGameDir, folder);
  ForgetSampleShaderList(previous);
  FGameBase = *base;
  SetBoxText(ui->leGameDir, QString::fromStdString(folder));
  const TBusyCursor busy;
  SetGameDir(FGameDir);
  EnableGameCommands();
  QString confirmation = QStringLiteral("Game folder set to ") + QString::fromStdString(FGameDir);
  if (*base != kDefaultBaseFolder)
    confirmation += QStringLiteral(" (no %1/: the game of %2/)").arg(QString::fromStdString(kDefaultBaseFolder),
                                                                    QString::fromStdString(*base));
  Confirm(confirmation);
}

void TForm1::actionSettingsModExecute() {
  if (FGameDir.empty()) return;
  QStringList mods{QStringLiteral("(none)")};
  for (const std::string& mod : ModFolders(FSession->Game().Folders())) mods << QString::fromStdString(mod);
  QInputDialog picker(this);
  picker.setObjectName(QStringLiteral("SelectModDialog"));
  picker.setWindowTitle(QStringLiteral("Mod"));
  picker.setLabelText(QStringLiteral("The mod folder read over %1/:").arg(QString::fromStdString(FGameBase)));
  picker.setComboBoxItems(mods);
  picker.setComboBoxEditable(false);
  const int current = mods.indexOf(QString::fromStdString(FGameMod));
  picker.setTextValue(mods.at(current < 0 ? 0 : current));
  if (picker.exec() != QDialog::Accepted) return;
  const int chosen = mods.indexOf(picker.textValue());
  FGameMod = chosen <= 0 ? std::string() : picker.textValue().toStdString();
  const TBusyCursor busy;
  SetGameDir(FGameDir);
  Confirm(FGameMod.empty() ? QStringLiteral("No mod")
                           : QStringLiteral("Mod set to ") + QString::fromStdString(FGameMod));
}

QString TForm1::GamePathDialogStart() const {
  return QString::fromStdString(FGameDir.empty() ? FAppDir : FGameDir);
}

void TForm1::SetGameDir(std::string path) {
  // 1.
  SetStatusText(QString());
  FSession->Catalogue().ClearGameShaders();
  // 2.
  if (path.empty()) return;
  path = IncludeTrailingSlash(path);
  // 3. Otherwise FGameDir keeps what it held.
  const std::optional<std::string> base = FindBaseFolder(path, FGameBase);
  if (!base) return;
  FGameDir = path;
  FGameBase = *base;
  std::error_code error;
  if (!FGameMod.empty() && !fs::is_directory(FGameDir + FGameMod, error)) FGameMod.clear();
  SetBoxText(ui->leGameDir, QString::fromStdString(path));
  SetBoxText(ui->leGameMod, QString::fromStdString(FGameMod));
  FSession->SetGame({FGameDir, FGameBase, FGameMod});
  UpdateMaterials();
  // The model shown is now judged by this folder's game.
  ShowGameRules();
  ShowGameLimits();
  // Damaged archives were skipped; the user learns which.
  for (const std::string& damaged : FSession->Game().Damaged()) SetStatusText(QString::fromStdString(damaged));
}

void TForm1::EnableModelCommands(bool loaded) {
  ui->actionFileSaveAs->setEnabled(loaded);
  ui->actionFileExportGltf->setEnabled(loaded);
}

void TForm1::EnableGameCommands() {
  const bool hasGame = !FGameDir.empty();
  ui->actionFileLoadfrompk3->setEnabled(hasGame);
  ui->actionFileSelectSkinfrompk3->setEnabled(hasGame);
}

void TForm1::actionModelClearExecute() {
  if (!MayDiscardChanges()) return;
  // Nothing of the cleared model stays in sight.
  ClearModelWindow();
  SetStatusText(QStringLiteral("Model cleared"));
}

void TForm1::cbConfirmChangesClick() {
  ui->actionSettingsConfirmchanges->setChecked(ui->cbConfirmChanges->isChecked());
}

void TForm1::cbLightingEnabledClick() {
  ui->actionViewLighting->setChecked(ui->cbLightingEnabled->isChecked());
}

void TForm1::cbShowTagsClick() {
  ui->actionViewShowtags->setChecked(ui->cbShowTags->isChecked());
}

// The menu entries flip their own check as they are chosen; the handlers
// copy the new state to the check boxes.
void TForm1::actionSettingsConfirmchangesExecute() {
  ui->cbConfirmChanges->setChecked(ui->actionSettingsConfirmchanges->isChecked());
}

void TForm1::actionViewLightingExecute() {
  ui->cbLightingEnabled->setChecked(ui->actionViewLighting->isChecked());
}

void TForm1::actionViewShowtagsExecute() {
  ui->cbShowTags->setChecked(ui->actionViewShowtags->isChecked());
}

std::array<std::pair<QAction*, float>, 9> TForm1::GammaEntries() const {
  return {{{ui->menuViewGammaSW1, 1.0f},
           {ui->menuViewGammaSW1_5, 1.5f},
           {ui->menuViewGammaSW2, 2.0f},
           {ui->menuViewGammaSW2_5, 2.5f},
           {ui->menuViewGammaSW3, 3.0f},
           {ui->menuViewGammaSW3_5, 3.5f},
           {ui->menuViewGammaSW4, 4.0f},
           {ui->menuViewGammaSW4_5, 4.5f},
           {ui->menuViewGammaSW5, 5.0f}}};
}

void TForm1::menuViewGammaClick(QAction* entry, float factor) {
  FGamma = factor;
  entry->setChecked(true);
  // The whole resolution runs again, not only the texture loading.
  UpdateMaterials();
  SetStatusText(QStringLiteral("Software Gamma set to: ") + QString::fromStdString(FormatGeneral(factor)));
}

void TForm1::SetStatusText(const QString& text) {
  ui->StatusBar->showMessage(text);
}

bool TForm1::event(QEvent* event) {
  // The status bar holds the commands' lines; menu hovering must not wipe them.
  if (event->type() == QEvent::StatusTip) return true;
  return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------
// Pages

std::array<QWidget*, 6> TForm1::ModelPages() const {
  return {ui->tabGeneral, ui->tabAnimation, ui->tabTags, ui->tabSurfaces, FProblemsPage, ui->tabView};
}

std::array<QWidget*, 6> TForm1::StoredPageOrder() const {
  return {ui->tabGeneral, ui->tabAnimation, ui->tabTags, ui->tabSurfaces, ui->tabView, FProblemsPage};
}

void TForm1::SelectPage(QWidget* page) {
  const QSignalBlocker quiet(ui->pcTabs);
  ui->pcTabs->setCurrentWidget(page);
}

void TForm1::ShowHelpTab() {
  if (ui->pcTabs->currentWidget() != ui->tabHelp) FPageBeforeHelp = ui->pcTabs->currentWidget();
  {
    const QSignalBlocker quiet(ui->pcTabs);
    ui->pcTabs->setTabVisible(ui->pcTabs->indexOf(ui->tabHelp), true);
    SelectPage(ui->tabHelp);
    for (QWidget* page : ModelPages()) ui->pcTabs->setTabVisible(ui->pcTabs->indexOf(page), false);
  }
}

void TForm1::HideHelpTab() {
  // Back to the page the user was on (General when Help came first).
  const auto pages = ModelPages();
  QWidget* back = std::find(pages.begin(), pages.end(), FPageBeforeHelp) != pages.end() ? FPageBeforeHelp
                                                                                         : ui->tabGeneral;
  {
    const QSignalBlocker quiet(ui->pcTabs);
    for (QWidget* page : pages) ui->pcTabs->setTabVisible(ui->pcTabs->indexOf(page), true);
    SelectPage(back);
    ui->pcTabs->setTabVisible(ui->pcTabs->indexOf(ui->tabHelp), false);
  }
}

void TForm1::actionHelpExecute() {
  if (ui->pcTabs->currentWidget() == ui->tabHelp)
    HideHelpTab();
  else
    ShowHelpTab();
  // As a change of page by the user.
  FollowShownPage();
}

void TForm1::MemoHelpClick() {
  HideHelpTab();
  FollowShownPage();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->MemoHelp->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    RunGuarded(this, [this] { MemoHelpClick(); });
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::pcTabsChange() {
  ui->StatusBar->setFocus();
  FollowShownPage();
}

void TForm1::FollowShownPage() {
  if (ui->pcTabs->currentWidget() != ui->tabView) {
    TimerFPS.SetEnabled(false);
    return;
  }
  TimerFPS.SetEnabled(ui->cbPlay->isChecked());
  RequestFrame();
}

// The five frame lists hold one line per frame in the same order: a line
// chosen in one is chosen in all.
void TForm1::SelectFrameLine(int line) {
  const std::initializer_list<QComboBox*> lists = {ui->cbNamesFrames, ui->cbBBMinFrames, ui->cbBBMaxFrames,
                                                  ui->cbOriginFrames, ui->cbRadiusFrames};
  for (QComboBox* list : lists)
    SelectLine(list, line);
}

void TForm1::cbNamesFramesSelect() {
  SelectFrameLine(ui->cbNamesFrames->currentIndex());
}

void TForm1::cbBBMinFramesSelect() {
  SelectFrameLine(ui->cbBBMinFrames->currentIndex());
}

void TForm1::cbBBMaxFramesSelect() {
  SelectFrameLine(ui->cbBBMaxFrames->currentIndex());
}

void TForm1::cbOriginFramesSelect() {
  SelectFrameLine(ui->cbOriginFrames->currentIndex());
}

void TForm1::cbRadiusFramesSelect() {
  SelectFrameLine(ui->cbRadiusFrames->currentIndex());
}

// Origins and axes hold NumTags lines per frame, frame after frame: tag k of
// frame f is line f * NumTags + k.
void TForm1::SelectTagOfFrame() {
  const int64_t tags = Model.Header.NumTags;
  const int64_t line = ui->cbTagFrameNr->currentIndex() * tags + ui->cbNamesTags->currentIndex();
  const int index = line >= 0 && line <= INT32_MAX ? static_cast<int>(line) : -1;
  SelectLine(ui->cbTagOrigins, index);
  SelectLine(ui->cbTagAxis, index);
}

void TForm1::SelectTagLine(int line) {
  const int64_t tags = Model.Header.NumTags;
  if (tags == 0) return;
  SelectLine(ui->cbNamesTags, static_cast<int>(line % tags));
  SelectLine(ui->cbTagFrameNr, static_cast<int>(line / tags));
  SelectLine(ui->cbTagOrigins, line);
  SelectLine(ui->cbTagAxis, line);
}

void TForm1::cbNamesTagsSelect() {
  SelectTagOfFrame();
}

void TForm1::cbTagFrameNrSelect() {
  SelectTagOfFrame();
}

void TForm1::cbTagOriginsSelect() {
  SelectTagLine(ui->cbTagOrigins->currentIndex());
}

void TForm1::cbTagAxisSelect() {
  SelectTagLine(ui->cbTagAxis->currentIndex());
}
