#include "app/Unit1.h"

#include "app/uErrorGuard.h"
#include "app/uFolders.h"
#include "app/uSettings.h"
#include "app/uSurfacesPage.h"
#include "model/NumberFormat.h"
#include "model/uMD3.h"
#include "ui_Unit1.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include <SimpleIni.h>

#include <clocale>
#include <filesystem>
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
  FModelDir.clear();
  FGamma = 1.0f;
  // 5.
  ReadSettings();
  // 6, 7. Each archive use names its own extraction folder under FTmpDir.
  PrepareExtractionFolders();
  // 8.
  FFromFile = false;
  FFromGame = true;
  FFromMap = false;
  // 9. The shader-list catalogue from cbShaderList, then a material update.
  CreateMaterials();
  RebuildShaderList();
  // 10.
  CurrentFrame = 0;
  FView = TViewState{}; // ZoomDistance 500, rotation, pan and pivot zero
  // 11.
  HideHelpTab();
  ui->gbCopyFrames->hide();
  ui->gbAddingTags->hide();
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
  // 7.
  std::error_code error;
  fs::create_directory(FTmpDir + "tmpmap", error);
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
      .cbTagPivots = list(ui->cbTagPivots),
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
  // 2-5.
  ShowView();
  // 6.
  if (!FGameDir.empty()) {
    SetGameDir(FGameDir);
  } else {
    actionSettingsGamedirExecute();
    ShowHelpTab();
  }
  // 7.
  EnableGameCommands();
  // The file named on the command line, once the view and the game are ready.
  if (!FStartFile.empty()) OpenModelFile(std::exchange(FStartFile, {}));
}

void TForm1::closeEvent(QCloseEvent* event) {
  RunGuarded(this, [this] { FormCloseQuery(); });
  event->accept(); // closing is always allowed
}

void TForm1::FormCloseQuery() {
  WriteSettings();
  if (FOGL->IsReady()) FOGL->ReleaseContext();
}

void TForm1::FormDestroy() {
  // The model outlives the window: it must not write into freed controls.
  Model.SetControls({});
  FOGL.reset();
  FCatalogue.ClearGameShaders();
  FCatalogue.ClearListShaders();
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
  // 3.
  TComboList shaderList(ui->cbShaderList);
  shaderList.Clear();
  for (const std::string& file : stored.ShaderList) shaderList.AddLine(file);
  // 4.
  FGamma = stored.Gamma;
  // 5. Any other value leaves the initial check on "1.0 (default)".
  for (const auto& [entry, factor] : GammaEntries())
    if (FGamma == factor) entry->setChecked(true);
}

void TForm1::WriteSettings() {
  // 1. Other sections and keys of the file stay as they are.
  CSimpleIniA ini;
  ini.SetUnicode(true);
  ini.SetSpaces(false);
  LoadSettingsFile(ini, FSettingsFile);
  // 2.
  ini.SetValue("Game", "GameDir", FGameDir.c_str());
  // 3.
  ini.Delete(kShaderListSection, nullptr);
  for (int i = 0; i < ui->cbShaderList->count(); ++i) {
    const std::string key = kShaderListSection + std::to_string(i);
    ini.SetValue(kShaderListSection, key.c_str(), ui->cbShaderList->itemText(i).toStdString().c_str());
  }
  // 4.
  ini.SetValue("Texturing", "Gamma", FormatGeneral(FGamma).c_str());
  SaveSettingsFile(ini, FSettingsFile);
}

// ---------------------------------------------------------------------------
// Commands

void TForm1::actionFileLoadExecute() {
  // 1.
  FCatalogue.ClearMapShaders();
  dlgPK3->FMapArchive.clear();
  // 2.
  FModelDialogFileName.clear();
  FModelDialogFileName = ExecuteModelOpenDialog();
  if (FModelDialogFileName.empty()) return;
  LoadChosenModelFile();
}

void TForm1::OpenModelFile(const std::string& path) {
  // 1, 2. The file as the dialog would have returned it.
  FCatalogue.ClearMapShaders();
  dlgPK3->FMapArchive.clear();
  FModelDialogFileName = fs::absolute(path).lexically_normal().string();
  FModelDialogFolder = QString::fromStdString(fs::path(FModelDialogFileName).parent_path().string());
  LoadChosenModelFile();
}

void TForm1::LoadChosenModelFile() {
  const std::string path = FModelDialogFileName;
  // 3.
  if (!LoadModelFile(path)) return;
  // 4.
  const TBusyCursor busy;
  repaint();
  // 5.
  FFromFile = true;
  FFromGame = false;
  FFromMap = false;
  FModelDir = IncludeTrailingSlash(fs::path(path).parent_path().string());
  // 6.
  LoadTail(path, fs::path(path).filename().string());
}

std::string TForm1::ExecuteModelOpenDialog() {
  QFileDialog dialog(this, QStringLiteral("Select a model to load"));
  dialog.setObjectName(QStringLiteral("OpenDialogModel"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("Quake 3 model  (.MD3 .MDC) (*.MD3 *.md3 *.MDC *.mdc)"));
  dialog.setDefaultSuffix(QStringLiteral("MD3"));
  if (!FModelDialogFolder.isEmpty()) dialog.setDirectory(FModelDialogFolder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    FModelDialogFolder = dialog.directory().absolutePath();
    return {};
  }
  const QString chosen = dialog.selectedFiles().first();
  FModelDialogFolder = QFileInfo(chosen).absolutePath();
  return chosen.toStdString();
}

void TForm1::LoadTail(const std::string& displayPath, const std::string& fileName) {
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
  // 6.
  ResetView();
  FitView();
  // 7.
  ui->actionViewLighting->setChecked(true);
  ui->cbLightingEnabled->setChecked(true);
  // 8.
  SetupLighting();
  // 9.
  RecordModelOrigin();
  UpdateMaterials();
  // 10.
  if (ViewActive()) DrawFrame();
  // 11. The caller's busy cursor ends with the command.
}

void TForm1::ShowHeader() {
  const THeader& header = Model.Header;
  // The file's own ident and version: a compressed model's, not its MD3's.
  SetBoxText(ui->leHeaderIdent, QString::fromLatin1(Model.FileIdent, sizeof Model.FileIdent));
  SetBoxText(ui->leVersion, QString::number(Model.FileVersion));
  SetBoxText(ui->leHeaderName, QString::fromStdString(Latin1ToUtf8(NameFromField(header.Name))));
  SetBoxText(ui->leHeaderFlags, QString::fromStdString(FormatFlags(header.Flags)));
}

void TForm1::actionFileExitExecute() {
  close();
}

void TForm1::actionSettingsGamedirExecute() {
  // 1.
  QFileDialog picker(this, QStringLiteral("Select path to \"Wolfenstein - Enemy Territory\""));
  picker.setObjectName(QStringLiteral("SelectGamePathDialog"));
  picker.setOption(QFileDialog::DontUseNativeDialog);
  picker.setOption(QFileDialog::ShowDirsOnly);
  picker.setFileMode(QFileDialog::Directory);
  if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty()) return;
  // 2.
  const std::string folder = IncludeTrailingSlash(picker.selectedFiles().first().toStdString());
  // 3, 4. A folder without the game is ignored without a message.
  if (!IsGameFolder(folder)) return;
  FGameDir = folder;
  SetBoxText(ui->leGameDir, QString::fromStdString(folder));
  const TBusyCursor busy;
  SetGameDir(FGameDir);
  EnableGameCommands();
}

void TForm1::SetGameDir(std::string path) {
  // 1.
  SetStatusText(QString());
  FCatalogue.ClearGameShaders();
  // 2.
  if (path.empty()) return;
  path = IncludeTrailingSlash(path);
  // 3. Otherwise FGameDir keeps what it held.
  if (!IsGameFolder(path)) return;
  FGameDir = path;
  SetBoxText(ui->leGameDir, QString::fromStdString(path));
  FCatalogue.GameDir = FGameDir;
  FCatalogue.ScanGameShaders();
  UpdateMaterials();
}

void TForm1::EnableGameCommands() {
  const bool hasGame = !FGameDir.empty();
  ui->actionFileLoadfrompk3->setEnabled(hasGame);
  ui->actionFileSelectSkinfrompk3->setEnabled(hasGame);
}

void TForm1::actionModelClearExecute() {
  // The header boxes and the gbMD3 caption keep their text.
  Model.Clear();
  ui->actionFileSaveAs->setEnabled(false);
  actionFileClearSkinExecute();
  ResetAnimationControls();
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

std::array<QWidget*, 5> TForm1::ModelPages() const {
  return {ui->tabGeneral, ui->tabAnimation, ui->tabTags, ui->tabSurfaces, ui->tabView};
}

void TForm1::SelectPage(QWidget* page) {
  const QSignalBlocker quiet(ui->pcTabs);
  ui->pcTabs->setCurrentWidget(page);
}

void TForm1::ShowHelpTab() {
  const QSignalBlocker quiet(ui->pcTabs);
  ui->pcTabs->setTabVisible(ui->pcTabs->indexOf(ui->tabHelp), true);
  SelectPage(ui->tabHelp);
  for (QWidget* page : ModelPages()) ui->pcTabs->setTabVisible(ui->pcTabs->indexOf(page), false);
}

void TForm1::HideHelpTab() {
  const QSignalBlocker quiet(ui->pcTabs);
  for (QWidget* page : ModelPages()) ui->pcTabs->setTabVisible(ui->pcTabs->indexOf(page), true);
  SelectPage(ui->tabGeneral);
  ui->pcTabs->setTabVisible(ui->pcTabs->indexOf(ui->tabHelp), false);
}

void TForm1::actionHelpExecute() {
  if (ui->pcTabs->currentWidget() == ui->tabHelp)
    HideHelpTab();
  else
    ShowHelpTab();
}

void TForm1::MemoHelpClick() {
  HideHelpTab();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->MemoHelp->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    RunGuarded(this, [this] { MemoHelpClick(); });
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::pcTabsChange() {
  ui->StatusBar->setFocus();
  if (ui->pcTabs->currentWidget() != ui->tabView) {
    TimerFPS.SetEnabled(false);
    return;
  }
  TimerFPS.SetEnabled(ui->cbPlay->isChecked());
  DrawFrame();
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
