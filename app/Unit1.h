#pragma once
// TForm1: the main window. It starts the program up (folders, settings),
// carries the commands of the menus and buttons, loads a model from a file
// and shows it on the information pages, and writes the settings and removes
// its extraction folder at the end.
//
// Every handler runs inside RunGuarded (uErrorGuard.h): an error a command
// lets through is shown in a message box and the window goes on.

#include "app/uControls.h"
#include "app/uErrorGuard.h"
#include "app/uPictureDialog.h"
#include "app/uSettings.h"
#include "archive/Unit2.h"
#include "check/ModelProblems.h"
#include "folders/uFolders.h"
#include "gfx/ImageDecoders.h"
#include "gfx/uOpenGL.h"
#include "materials/uMaterials.h"
#include "model/LevelsOfDetail.h"
#include "materials/uShaderCatalogue.h"
#include "player/uAnimationCfg.h"
#include "player/uPlayerPose.h"
#include "playerparts/uPlayerParts.h"
#include "session/uModelSession.h"
#include "view/uAnimation.h"
#include "view/uGLTextureStore.h"
#include "view/uNavigation.h"
#include "view/uRenderer.h"
#include "view/uShaderClock.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QMenu;
class QSlider;
class TGLPanel;
class TProblemsPage;
class TSurfacesPage;
namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow, public IPK3PickerHost {
  Q_OBJECT

public:
  // programFile: the running program's own file; its folder is the program
  // folder (FAppDir) and its name less extension names the settings file
  // (beside it, or in the user's configuration folder: uFolders.h).
  explicit TForm1(const std::string& programFile, QWidget* parent = nullptr);
  ~TForm1() override;

  // The header boxes of the General page from the loaded model, and below
  // them the surfaces the game would refuse.
  void ShowHeader();
  // Help alone, or the model pages without Help and the page the user was
  // on before Help; the page's playback and drawing are the caller's.
  void ShowHelpTab();
  void HideHelpTab();
  // The single text of the status bar.
  void SetStatusText(const QString& text);
  // The picker lists the game's search path.
  TGameSearchPath& GamePath() override { return FSession->Game(); }
  std::string ModelEntry() const override { return FModelEntry; }

  // Each tick of TimerFPS; open so that a tick can be given without waiting
  // for the timer.
  void TimerFPSTimer();
  // A model file to load, as "Load MD3 From File..." would, once the window
  // has been shown and has its view and game folder (the command line's file).
  void OpenAtStart(const std::string& path) { FStartFile = path; }
  // Whether the work of the first show has ended: the view has its context,
  // the game folder was set (or asked for), the command line's file loaded.
  bool Started() const { return FStarted; }
  // The 3D view's state, its OpenGL object and the animation timer, to look at.
  const TViewState& View() const { return FView; }
  TOGL& OGL() { return *FOGL; }
  const TFrameTimer& AnimationTimer() const { return TimerFPS; }
  TSurfacesPage& SurfacesPage() { return *FSurfacesPage; }
  // How often the redraw timer has come round: it asks for a frame each time
  // while something on the View page moves by itself.
  int RedrawTicks() const { return FRedrawTicks; }
  // File > "Save Picture..." as its dialog's Save does: the View drawn at
  // the options' size into a PNG file. Raises the write error.
  void SavePicture(const TPictureOptions& options);
  TProblemsPage& ProblemsPage() { return *FProblemsPage; }
  // Whether the shown model holds changes that were not saved.
  bool IsModified() const { return FModified; }
  // View > "Reload": the recorded load run again, the game's scripts read
  // again, the page, view, frame, playback and player's choices kept.
  void ReloadModel();
  // How many reloads (by hand or after a change on disk) have ended, well or
  // not: a test waits on it.
  int ReloadCount() const { return FReloadCount; }
  // The files the shown model was read and resolved from are looked at now,
  // as the watch timer does; a change reloads (or, with unsaved edits, asks).
  void CheckWatchedFiles();
  // Save As wrote the model to path: the changes are saved.
  void ModelSaved(const std::string& path);

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  // Window life.
  void FormCreate(const std::string& programFile);
  void CheckInstallation();
  void PrepareExtractionFolders();
  void BindModelControls();
  void FormShow();
  // The first start of an installed copy without a game folder offers the
  // sample game installed with it; true when the user took it.
  bool OfferSampleGame();
  void FormCloseQuery();
  void FormDestroy();
  void ReadSettings();
  void WriteSettings();

  // Commands.
  void actionFileLoadExecute();
  void actionFileLoadfrompk3Execute();
  // The game's entry loaded as "Load MD3 From &Game..." loads a picked one.
  void LoadGameModel(const std::string& entry);
  void actionFileLoadfrommappk3Execute();
  void actionFileExportGltfExecute();
  void actionFileExitExecute();
  void actionSettingsGamedirExecute();
  // Settings > "Mod...": a mod folder beside the base, or "(none)".
  void actionSettingsModExecute();
  void actionModelClearExecute();
  void actionSettingsConfirmchangesExecute();
  void actionViewLightingExecute();
  void actionViewShowtagsExecute();
  void actionHelpExecute();
  void MemoHelpClick();
  void pcTabsChange();
  // Playback runs and frames are drawn on the View page only.
  void FollowShownPage();
  void cbConfirmChangesClick();
  void cbLightingEnabledClick();
  void cbShowTagsClick();
  void menuViewGammaClick(QAction* entry, float factor);

  // Where the open dialogs for models, skins and shader files start: the
  // shown model's folder when it came from a file, else the game folder
  // (never an earlier game's), else where the model dialog was left.
  QString DialogStartFolder() const;
  // The model open dialog, empty of any file name: the chosen file, or empty
  // when cancelled. It opens at DialogStartFolder.
  std::string ExecuteModelOpenDialog();
  // Steps 3 to 6 of the load from a file, for a file the user chose.
  void LoadModelFile(const std::string& path);
  // A model file named without the dialog (a recent file, a dropped one):
  // the load from a file without its step 2.
  void OpenModelFile(const std::string& path);
  // Step 1 of the load from a file: no map shaders, no map archive.
  void ForgetMapArchive();
  // The load of a request: the model read through the session (Save As
  // offered while one is loaded), its tail, or FailLoad.
  void LoadRequest(const TLoadRequest& request, const std::string& fileName);
  // The reload's work; changed: the files that changed ("" by hand).
  void Reload(const std::vector<std::string>& changed);
  // The status bar's offer while unsaved edits keep a change out.
  void OfferReload(bool offer);
  // The map-archive load; with archive given the picker lists it at once.
  void LoadFromMapArchive(const std::string& archive = {});
  // A load that failed on a file that is no model: the window as after Clear,
  // the reason in the status bar and, raised to the error guard, in a box.
  [[noreturn]] void FailLoad(const std::string& shownName);
  // The window without a model: pages, header, caption, view and animation
  // (stopped) empty.
  void ClearModelWindow();
  // A command's confirmation in the status bar, followed by what the last
  // material update left.
  void Confirm(const QString& text);
  // The title names the shown model ("box.md3 — Pelorim"); "*" while unsaved.
  void ShowModelInTitle(const QString& fileName);
  void SetModified(bool modified);
  // Unsaved changes may go: true when there are none, or the user saved them
  // or chose to discard them; false when the user cancelled.
  bool MayDiscardChanges();
  // The steps every successful load ends with, in order.
  void LoadTail(const std::string& displayPath, const std::string& fileName);
  // Its first steps: the loaded model's name, header, caption and frames on
  // the pages, the skin boxes empty.
  void ShowModelPages(const std::string& displayPath, const std::string& fileName);
  // Checks the game folder again and takes it when it holds the game.
  void SetGameDir(std::string path);
  // Where "Select Game Path..." starts: the game folder, else the program's.
  QString GamePathDialogStart() const;
  // The two commands that need the game: enabled exactly when FGameDir is set.
  void EnableGameCommands();
  // Save As and Export glTF: enabled exactly while a model is loaded.
  void EnableModelCommands(bool loaded);
  // Where Save As and Export glTF propose to write: the model's own folder
  // when it came from a file, else where the model dialog was left, else
  // the user's home.
  QString SaveFolder() const;

  // The materials (Unit1Materials.cpp): the catalogues, skins, the shader
  // list and the one material update every caller runs.
  // The status bar as the materials code writes into it.
  class TStatusLine : public IStatusLine {
  public:
    explicit TStatusLine(TForm1& form) : FForm(form) {}
    void SetStatusText(const std::string& text) override {
      FForm.SetStatusText(QString::fromStdString(Latin1ToUtf8(text)));
    }

  private:
    TForm1& FForm;
  };
  // An open dialog for one existing file: its path, or empty when cancelled.
  struct TOpenDialog {
    QString Title, Name, Filter, Suffix;
  };
  QString ExecuteOpenDialog(const TOpenDialog& options);
  void CreateMaterials();
  void UpdateMaterials();
  void RebuildShaderList();
  // After the game folder changed away from the sample game beside the
  // program, the sample's own shader list leaves the shader list (the
  // user's entries stay). The caller updates the materials.
  void ForgetSampleShaderList(const std::string& previousGameDir);
  // The shader-list catalogue from cbShaderList.
  void RebuildShaderListCatalogue();
  void LoadSkin(const std::string& path);
  void actionFileSelectSkinExecute();
  void actionFileSelectSkinfrompk3Execute();
  void actionFileClearSkinExecute();
  // The model without a skin, its materials updated.
  void ClearSkin();
  void actionFileAddtoshaderlistExecute();
  void actionFileClearshaderlistExecute();
  // What a material update that created textures found: the selected
  // surface shown, the view drawn when it is active, the first stage selected.
  void ShowResolvedMaterials();

  // The information pages' companion lists (user selections only).
  void cbNamesFramesSelect();
  void cbBBMinFramesSelect();
  void cbBBMaxFramesSelect();
  void cbOriginFramesSelect();
  void cbRadiusFramesSelect();
  void cbNamesTagsSelect();
  void cbTagFrameNrSelect();
  void cbTagOriginsSelect();
  void cbTagAxisSelect();
  void SelectFrameLine(int line);
  void SelectTagOfFrame();
  void SelectTagLine(int line);

  // Page changes the program makes never run pcTabsChange.
  void SelectPage(QWidget* page);
  std::array<QWidget*, 6> ModelPages() const;
  // The pages as [Window] Page numbers them: in the order they had before
  // the Problems page came, which takes the next number, so that a settings
  // file written before it still opens on its page.
  std::array<QWidget*, 6> StoredPageOrder() const;
  std::array<std::pair<QAction*, float>, 9> GammaEntries() const;
  void ConnectHandlers();
  // Connects a signal to a handler of the window, run inside the error guard.
  template <class Sender, class Signal>
  void On(Sender* sender, Signal signal, void (TForm1::*handler)());

  // The habits of a desktop program (Unit1Habits.cpp): shortcuts, recent
  // files, the Help menu with About, the remembered window, the rate box's
  // checks.
  void SetUpHabits();
  void AddRecentFile(const std::string& path);
  void FillRecentFilesMenu();
  void actionHelpAboutExecute();
  void RestoreWindowState(const std::string& geometry, int page);
  void eFPSEditingFinished();

  // The 3D view (Unit1View.cpp): the OpenGL object and its panel, the view's
  // navigation and the animation playback.
  void CreateView();
  void ConnectViewHandlers();
  void ShowView();
  void FormResize(int width, int height);
  bool ViewActive() const;
  // Asks for a frame of the View page: it is drawn once when the event loop
  // comes round, however many requests came before, so a command that
  // changes several things presents one frame, not one per change.
  void RequestFrame();
  // The requested frame, drawn and presented now.
  void DrawFrame();
  // What the frame of this moment is drawn from.
  TFrameInputs FrameInputs();
  // View > "Background".
  void SetBackground(const TBackground& background);
  void ShowBackgroundChoice();
  void actionViewBackgroundColourExecute();
  // The View menu's overlays and background in the settings' [View].
  void ReadViewSettings(const TStoredSettings& stored);
  void WriteViewSettings(CSimpleIniA& ini) const;
  // File > "Save Picture...": the model's name with the frame, in the folder
  // of the last picture or the model's.
  QString ProposedPictureFile() const;
  void actionFileSavePictureExecute();
  // Each turn of the redraw timer: a frame while something on the View page
  // moves by itself (an animated shader, playback between two frames).
  void RedrawTimerTick();
  bool ShadersAnimate() const;
  bool PlaybackInterpolates() const;
  // The game's light as the View menu sets it.
  TGameLight ViewLight() const;
  // View > "Texture Detail": the picmip checked.
  int TextureDetail() const;
  void gbOGLMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
  void gbOGLDblClick();
  void FormMouseWheelDown();
  void FormMouseWheelUp();
  void ResetView();
  void FitView();
  TViewFrame ViewFrame() const;
  void actionViewUprightExecute();
  // View > "Camera": the view reset to a preset, upright and fitted.
  void ApplyCameraPreset(TCameraPreset preset);
  // The View page with its hint, before any model.
  void ShowEmptyView();
  // The first model loaded after the start is shown on the View page.
  void ShowViewAtFirstLoad();
  // The shown frame's triangle and vertex counts in the status bar.
  void ShowViewCounts();
  QString EmptyViewHint() const;
  // Keys pressed while the view has the focus: true when one was used.
  // Space plays or pauses, Left and Right step a frame (stopping playback),
  // Home and End go to the first and last frame, + and - change the rate.
  bool ViewKeyPress(int key);
  void PlayOrPause();
  void StepFrame(int step);
  // The frame shown and the frame bar set to frame (kept in the bar's range).
  void GoToFrame(int frame);
  // "Pivot Point" for the loaded model: "centre" (chosen), "origin", its tags.
  void ShowPivotList();
  void cbTagPivotsChange();
  void ResetAnimationControls();
  // The start, end and current frame bars.
  std::array<QSlider*, 3> FrameBars() const;
  void tbStartFrameChange();
  void tbEndFrameChange();
  void tbCurrentFrameChange();
  void eFPSChange();

  // Players (Unit1Player.cpp): File > "Load Player...", the "Player" group
  // beside the view. The part the pages show is the window's model (lower
  // at first); the other parts and the weapon are placed with it on the
  // View page, each with models and materials of their own.
  void SetUpPlayer();
  void SetUpGeneralPage();
  // Settings > "Game Rules": the engine whose rules the model is drawn and
  // judged by; the General page and the status bar say which.
  void SetUpGameRules();
  void ChooseGameRules(const TEngineChoice& choice);
  void ShowGameRules();
  // The levels of detail (Unit1Lod.cpp): where the check and the walk read
  // the model's neighbours, the General page's line and the View menu.
  void SetUpLevelsOfDetail();
  TCheckedPlace CheckedPlace() const;
  void ShowLevelsOfDetail();
  void ChooseLevelOfDetail(std::size_t level);
  // The model the view draws: the chosen level's file, else the model.
  const THeader& ShownLevel() const;
  // The model's surfaces with more vertices than the game draws, in words.
  std::vector<std::string> GameLimitWarnings() const;
  // The General page's line on them.
  void ShowGameLimits();
  void actionFileLoadPlayerExecute();
  void LoadPlayer(const TPlayerFolder& folder);
  // The player just loaded in the Player group and on the View page.
  void ShowPlayer(const std::vector<std::string>& weapons);
  // The part's file loaded as the window's model, from where the player came;
  // its path as shown.
  std::string LoadPlayerPartAsModel(TPlayerPart which, const TPlayerFolder& folder);
  // In pmGamePlayer's picker; the folder extracted and loaded.
  void LoadPlayerFromGame();
  void ShowPlayerPart(TPlayerPart which);
  // While a player is shown its animation plays whatever part the pages
  // show; the frame bar only shows the frame.
  void KeepPlayerPlaying(bool playing);
  std::string ChosenPlayerSkin() const;
  void LoadPlayerSkin();
  // The skin of the part the pages show, as "Select Skin" applies one.
  void ApplyShownPartSkin(const std::string& skin);
  void LoadPlayerWeaponChoice();
  TPlayerModels PlayerModels() const;
  // The files of a part other than the one shown, or the weapon; null when absent.
  const TPlayerPartFiles* PlayerPartFiles(TPlayerPart which) const;
  void ResolvePlayerParts();
  void PosePlayerParts();
  // Which parts and tags the player lacks, and what the game does wrong with
  // its animations, for the status bar ("" when none).
  std::string PlayerGaps() const;
  // The status bar says what the game does wrong with a chosen animation.
  void WarnAboutAnimation(const QComboBox* list, TPlayerAnim fallback);
  // Each tick of TimerFPS in player mode: the torso and legs move on by the
  // tick's interval while Play is checked.
  void PlayerTick();
  void EndPlayerMode();
  std::span<const TDrawItem> PlacedParts() const;
  // The draw items of the frame being drawn, kept so that drawing allocates
  // nothing once they have grown.
  std::vector<TDrawItem> FDrawItems;

  // The Problems page (Unit1Problems.cpp): the model checked as
  // pelorim-cli check checks it, again after every change of the model or
  // its materials.
  void SetUpProblemsPage();
  void ShowProblems();
  void ShowProblemPlace(const TProblem& problem);

  // Editing (Unit1Edit.cpp): tags added from a file or by hand, the shader
  // name of a surface, Save As.
  void ConnectEditHandlers();
  // Model.LoadFromFile for the load commands; Save As is offered exactly
  // while a model is loaded.
  bool LoadModelRecords(const std::string& path);
  void actionFileSaveAsExecute();
  bool ConfirmSaveWarnings(const std::string& path, TModelFormat format);
  void bTagFilenameClick();
  void bTagAddManuallyClick();
  void MarkModelEdited();
  void cbNamesShadersKeyDown(); // Enter in the shader-name box
  void cbNamesShadersChange();  // the user changed its text
  void RenameSelectedShader();

  std::unique_ptr<Ui::TForm1> ui;
  // The Surfaces page's displays.
  std::unique_ptr<TSurfacesPage> FSurfacesPage;
  TProblemsPage* FProblemsPage = nullptr; // a page of pcTabs
  // The PK3 picker: made after the window, it lives as long.
  TdlgPK3* dlgPK3 = nullptr;
  QString FModelDialogFolder; // where the model open dialog was left
  std::vector<std::unique_ptr<TLineEditText>> FTextBoxes;
  std::vector<std::unique_ptr<TComboList>> FLists;
  bool FShown = false;
  bool FStarted = false; // see Started
  std::string FStartFile; // see OpenAtStart
  QString FMaterialSummary; // what the last material update left, for the status bar
  bool FModified = false;   // the model holds changes not saved
  QStringList FRecentFiles; // loaded model files, the latest first
  QMenu* menuFileRecent = nullptr;
  QAction* actionViewUpright = nullptr;
  QAction* actionHelpAbout = nullptr;
  int FRestorePage = -1;     // the page the settings name, selected once the window is made
  QWidget* FPageBeforeHelp = nullptr; // the page Help took the place of
  std::string FModelEntry;  // the shown model's stored name (see IPK3PickerHost::ModelEntry)

  // Where the program and its files are ("/"-terminated folders).
  std::string FAppDir;
  std::string FDataDir; // holds "textures": FAppDir, or an installed copy's share folder
  std::string FSettingsFile;
  std::string FGameDir;
  std::string FGameBase = kDefaultBaseFolder; // the base folder of FGameDir
  std::string FGameMod;                       // the mod folder of FGameDir; empty when none
  std::string FTmpDir;
  TExtractionFolder FExtractionFolder; // FTmpDir while it is the program's own
  // The file the current model was loaded from (an extracted one for an
  // archive entry): Save As proposes its name for a compressed model.
  std::string FModelFile;
  float FGamma = 1.0f; // View > "Software Gamma"

  // The materials: the model session (the load request, the catalogue over
  // the three program-wide catalogues, the resolution, where the shown model
  // came from) with the window's texture store and report lists.
  TGLTextureStore FMaterialTextures;
  // What resolution loads images through: FMaterialTextures, measuring each
  // image for the Problems page.
  TMeasuringStore FMeasuredTextures{ImageFileSize};
  std::unique_ptr<TStatusLine> FStatusLine;
  std::unique_ptr<TComboList> FShaderNameFoundList;
  std::unique_ptr<TComboList> FShaderFileList;
  std::unique_ptr<TModelSession> FSession;
  // Seeing edits: the files are looked at on each tick; a change kept out by
  // unsaved edits waits for the user's answer in the status bar.
  QTimer FWatchTimer;
  int FReloadCount = 0;
  QWidget* FReloadOffer = nullptr;
  std::vector<std::string> FPendingChanges; // what the offer would reload
  QAction* actionViewReload = nullptr;

  // The 3D view: its OpenGL object, the panel its frames show on, the view
  // and animation state.
  TGLErrorBox FGLErrors{this}; // where FOGL reports context failures
  std::unique_ptr<TOGL> FOGL;
  TGLPanel* FPanel = nullptr;
  int32_t TextureUnitCount = 0;
  TViewState FView;
  int32_t CurrentFrame = 0;
  int FWheelTurn = 0; // wheel angle turned since the last whole notch
  TFrameTimer TimerFPS{[this] { RunGuarded(this, [this] { TimerFPSTimer(); }); }};
  TShaderClock FShaderClock;
  QElapsedTimer FSinceTick; // since the last tick of TimerFPS
  QTimer FRedrawTimer;
  bool FFrameRequested = false; // a frame is asked for and not yet drawn
  bool FModelLoadedOnce = false; // a model was loaded since the start
  // The user turned, moved or zoomed the view, or chose a camera or pivot,
  // since the model was last fitted: a reload then keeps the view.
  bool FViewMovedByUser = false;
  QLabel* lViewCounts = nullptr;
  QLabel* lMouseHint = nullptr; // in the status bar while the pointer is over the view
  int FRedrawTicks = 0;
  QAction* actionViewWireframe = nullptr;
  QAction* actionViewNormals = nullptr;
  QAction* actionViewBoundingBox = nullptr;
  QAction* actionViewImagesBesideModel = nullptr;
  std::array<QAction*, 4> actionViewTextureDetail{}; // picmip 0 to 3
  QAction* actionViewBackgroundSky = nullptr;
  QAction* actionViewBackgroundColour = nullptr;
  QAction* actionViewBackgroundCheckerboard = nullptr;
  TBackground FBackground;
  QAction* actionFileSavePicture = nullptr;
  QString FPictureFolder; // where the last picture was saved

  // The player shown, while the window is in player mode: its folder, its
  // animations, the part the pages show (the window's model), the other
  // parts and the weapon (each with materials of its own) and where every
  // part stands. Made after the OpenGL object and the texture store, it goes
  // before them.
  struct TPlayerMode {
    TPlayerFolder Folder;
    TAnimationCfg Animations;
    TPlayerPart Shown = TPlayerPart::Lower;
    std::vector<std::unique_ptr<TPlayerPartFiles>> Parts; // of lower, upper and head, all but Shown
    std::unique_ptr<TPlayerPartFiles> Weapon;
    int64_t TorsoMs = 0, LegsMs = 0; // milliseconds since each animation started
    std::vector<TPartPose> Poses;
    TPartPose ShownPose;
    std::vector<TDrawItem> Placed;
  };
  std::optional<TPlayerMode> FPlayer;
  QAction* actionFileLoadPlayer = nullptr;
  QGroupBox* gbPlayer = nullptr;
  QLabel* lGameLimits = nullptr; // the General page's line on the game's limits
  QLabel* lGameRules = nullptr;  // the General page's line on the rules in force
  QLabel* lGameRulesStatus = nullptr; // the same in the status bar
  // Settings > "Game Rules": "From the game folder", then one per engine.
  std::vector<std::pair<QAction*, TEngineChoice>> FGameRulesEntries;
  TEngineChoice FStoredGameRules; // [Game] Rules as read, until the session takes it
  QLabel* lLevelsOfDetail = nullptr; // the General page's line on the levels of detail
  QMenu* menuViewLevelOfDetail = nullptr;
  QActionGroup* FLodChoices = nullptr;
  TLevelsOfDetail FLevels;
  std::size_t FLodLevel = 0;
  TShaderFileObj FLodMaterials;
  TSkin FLodSkin;
  std::unique_ptr<TMD3> FLodModel; // the chosen level's file, while one other than the model is chosen
  QComboBox* cbPlayerPart = nullptr;
  QComboBox* cbPlayerSkin = nullptr;
  QComboBox* cbPlayerTorso = nullptr;
  QComboBox* cbPlayerLegs = nullptr;
  QComboBox* cbPlayerWeapon = nullptr;
};
