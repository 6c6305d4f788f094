// TForm1's 3D view: the OpenGL object and the panel its frames show on, the
// mouse navigation, the pivot choice, and the animation playback of the
// "Animation" group below the view.
#include "app/Unit1.h"

#include "app/GLPanel.h"
#include "app/uPictureDialog.h"
#include "app/uSettings.h"
#include "app/uSurfacesPage.h"
#include "gfx/uSkyBox.h"
#include "materials/uMaterialSummary.h"
#include "model/uMD3.h"
#include "ui_Unit1.h"
#include "view/uPicture.h"
#include "view/uRenderer.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// One notch of a common mouse wheel, in the units of QWheelEvent::angleDelta.
constexpr int kWheelNotch = 120;
// How often the View page is redrawn while something on it moves by itself.
constexpr int kRedrawInterval = 16;

// Reports each time the widget it watches is shown or hidden.
class TShowWatch : public QObject {
public:
  TShowWatch(QWidget* watched, std::function<void(bool shown)> onChange)
      : QObject(watched), FOnChange(std::move(onChange)) {
    watched->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) FOnChange(event->type() == QEvent::Show);
    return false;
  }

private:
  std::function<void(bool shown)> FOnChange;
};

// Reports each time the pointer comes over the widget it watches or leaves it.
class TPointerWatch : public QObject {
public:
  TPointerWatch(QWidget* watched, std::function<void(bool over)> onChange)
      : QObject(watched), FOnChange(std::move(onChange)) {
    watched->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) FOnChange(event->type() == QEvent::Enter);
    return false;
  }

private:
  std::function<void(bool over)> FOnChange;
};

} // namespace

// ---------------------------------------------------------------------------
// The OpenGL object and its panel

void TForm1::CreateView() {
  // 14. The OpenGL object and its texture search folders, in this order.
  FOGL = std::make_unique<TOGL>(&FGLErrors);
  FSurfacesPage->SetOGL(FOGL.get());
  FSurfacesPage->SetResolutions(&FSession->Resolver().Resolutions());
  FMaterialTextures.SetOGL(FOGL.get());
  for (const std::string& folder : {FDataDir + "textures/BG/", FDataDir + "textures/", FAppDir, FTmpDir})
    FOGL->FTextureStore->AddSearchFolder(folder);
  // The context draws for a panel that fills gbOGL.
  FPanel = new TGLPanel(ui->gbOGL);
  ui->layoutOGL->addWidget(FPanel);
  FPanel->OnMouseMove = [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y) {
    RunGuarded(this, [&] { gbOGLMouseMove(buttons, modifiers, x, y); });
  };
  FPanel->OnDoubleClick = [this] { RunGuarded(this, [this] { gbOGLDblClick(); }); };
  FPanel->OnResize = [this](int width, int height) {
    RunGuarded(this, [&] { FormResize(width, height); });
  };
  FPanel->OnKey = [this](int key) {
    bool used = false;
    RunGuarded(this, [&] { used = ViewKeyPress(key); });
    return used;
  };
  // While the pointer is over the view, the status bar says what the mouse
  // does there, beside the commands' own line.
  lMouseHint = new QLabel(QStringLiteral("Drag: turn · Shift+drag: move · Ctrl+drag: orbit · Wheel: zoom · "
                                         "Double-click: reset"),
                          this);
  lMouseHint->setObjectName(QStringLiteral("lMouseHint"));
  ui->StatusBar->addPermanentWidget(lMouseHint);
  lMouseHint->hide();
  new TPointerWatch(FPanel, [this](bool over) { lMouseHint->setVisible(over); });
  // 15.
  FOGL->FCamera->ResetCamera();
}

void TForm1::ConnectViewHandlers() {
  const auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
    ConnectGuarded(sender, signal, this, [this, handler] { (this->*handler)(); });
  };
  // activated: the user's selections only.
  on(ui->cbTagPivots, &QComboBox::activated, &TForm1::cbTagPivotsChange);
  // valueChanged: every position that actually changes, the program's own
  // changes included.
  on(ui->tbStartFrame, &QSlider::valueChanged, &TForm1::tbStartFrameChange);
  on(ui->tbEndFrame, &QSlider::valueChanged, &TForm1::tbEndFrameChange);
  on(ui->tbCurrentFrame, &QSlider::valueChanged, &TForm1::tbCurrentFrameChange);
  // textChanged: typing and the up-down's steps alike.
  on(ui->eFPS, &QLineEdit::textChanged, &TForm1::eFPSChange);
  // The rate box got its first text before anything listened: the timer takes
  // its interval from it now, so playback starts at 20 frames per second.
  RunGuarded(this, [this] { eFPSChange(); });
  // Either entry shows its effect at once: the shaders stand still where
  // they are, playback shows its whole frame.
  on(ui->actionViewAnimateShaders, &QAction::triggered, &TForm1::RequestFrame);
  on(ui->actionViewOverbright, &QAction::triggered, &TForm1::RequestFrame);
  ConnectGuarded(ui->actionViewInterpolateFrames, &QAction::triggered, this, [this] {
    if (FPlayer) PosePlayerParts();
    else RequestFrame();
  });
  // View > "Camera": the presets, each with its key.
  QMenu* camera = new QMenu(QStringLiteral("&Camera"), this);
  camera->setObjectName(QStringLiteral("menuViewCamera"));
  ui->menuView->insertMenu(ui->menuViewGamma->menuAction(), camera);
  const struct {
    const char* Name;
    const char* Caption;
    Qt::Key Key;
    TCameraPreset Preset;
  } presets[] = {
      {"actionViewCameraFront", "&Front", Qt::Key_1, TCameraPreset::Front},
      {"actionViewCameraBack", "&Back", Qt::Key_2, TCameraPreset::Back},
      {"actionViewCameraLeft", "&Left", Qt::Key_3, TCameraPreset::Left},
      {"actionViewCameraRight", "&Right", Qt::Key_4, TCameraPreset::Right},
      {"actionViewCameraTop", "&Top", Qt::Key_5, TCameraPreset::Top},
      {"actionViewCameraThreeQuarter", "Three-&Quarter", Qt::Key_0, TCameraPreset::ThreeQuarter},
  };
  for (const auto& preset : presets) {
    QAction* entry = camera->addAction(QString::fromLatin1(preset.Caption));
    entry->setObjectName(QString::fromLatin1(preset.Name));
    entry->setShortcut(QKeySequence(preset.Key));
    const TCameraPreset which = preset.Preset;
    ConnectGuarded(entry, &QAction::triggered, this, [this, which] { ApplyCameraPreset(which); });
  }
  // View > "Wireframe", "Normals", "Bounding Box": lines over the shaded
  // model, shown at once.
  const auto overlay = [this](const char* name, const char* caption) {
    QAction* entry = new QAction(QString::fromLatin1(caption), this);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setCheckable(true);
    ui->menuView->insertAction(ui->actionViewAnimateShaders, entry);
    ConnectGuarded(entry, &QAction::triggered, this, [this] { RequestFrame(); });
    return entry;
  };
  actionViewWireframe = overlay("actionViewWireframe", "&Wireframe");
  actionViewNormals = overlay("actionViewNormals", "&Normals");
  actionViewBoundingBox = overlay("actionViewBoundingBox", "&Bounding Box");
  // View > "Background": the sky, a colour of the user's, or a checkerboard.
  QMenu* background = new QMenu(QStringLiteral("&Background"), this);
  background->setObjectName(QStringLiteral("menuViewBackground"));
  ui->menuView->insertMenu(ui->menuViewGamma->menuAction(), background);
  auto* backgrounds = new QActionGroup(this);
  const auto backgroundEntry = [&](const char* name, const char* caption, auto handler) {
    QAction* entry = background->addAction(QString::fromLatin1(caption));
    entry->setObjectName(QString::fromLatin1(name));
    entry->setCheckable(true);
    backgrounds->addAction(entry);
    ConnectGuarded(entry, &QAction::triggered, this, handler);
    return entry;
  };
  actionViewBackgroundSky = backgroundEntry("actionViewBackgroundSky", "&Sky", [this] { SetBackground({}); });
  actionViewBackgroundColour =
      backgroundEntry("actionViewBackgroundColour", "&Colour...", [this] { actionViewBackgroundColourExecute(); });
  actionViewBackgroundCheckerboard = backgroundEntry("actionViewBackgroundCheckerboard", "C&heckerboard",
                                                     [this] { SetBackground({EBackground::Checkerboard, {}}); });
  ShowBackgroundChoice();
  // View > "Find Images Beside the Model": a stage's image also by its bare
  // file name beside the model and in the base folder, where the game does
  // not look; the materials are resolved again at once.
  actionViewImagesBesideModel = new QAction(QStringLiteral("Find &Images Beside the Model"), this);
  actionViewImagesBesideModel->setObjectName(QStringLiteral("actionViewImagesBesideModel"));
  actionViewImagesBesideModel->setCheckable(true);
  ui->menuView->insertAction(ui->menuViewGamma->menuAction(), actionViewImagesBesideModel);
  ConnectGuarded(actionViewImagesBesideModel, &QAction::triggered, this, [this] { UpdateMaterials(); });
  // View > "Texture Detail": the game's r_picmip, each image halved that
  // many times; the materials are resolved again at once.
  QMenu* detail = new QMenu(QStringLiteral("Texture &Detail"), this);
  detail->setObjectName(QStringLiteral("menuViewTextureDetail"));
  ui->menuView->insertMenu(ui->menuViewGamma->menuAction(), detail);
  auto* details = new QActionGroup(this);
  static const char* const kDetails[] = {"&0 (full)", "&1 (half)", "&2 (quarter)", "&3 (eighth)"};
  for (int picmip = 0; picmip < static_cast<int>(std::size(kDetails)); ++picmip) {
    QAction* entry = detail->addAction(QString::fromLatin1(kDetails[picmip]));
    entry->setObjectName(QStringLiteral("actionViewTextureDetail%1").arg(picmip));
    entry->setCheckable(true);
    details->addAction(entry);
    actionViewTextureDetail[static_cast<std::size_t>(picmip)] = entry;
    ConnectGuarded(entry, &QAction::triggered, this, [this] { UpdateMaterials(); });
  }
  actionViewTextureDetail[0]->setChecked(true);
  // File > "Save Picture...": the View as a PNG file.
  actionFileSavePicture = new QAction(QStringLiteral("Save &Picture..."), this);
  actionFileSavePicture->setObjectName(QStringLiteral("actionFileSavePicture"));
  actionFileSavePicture->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  const QList<QAction*> fileEntries = ui->menuFile->actions();
  const qsizetype saveAs = fileEntries.indexOf(ui->actionFileSaveAs);
  ui->menuFile->insertAction(saveAs + 1 < fileEntries.size() ? fileEntries[saveAs + 1] : nullptr, actionFileSavePicture);
  ConnectGuarded(actionFileSavePicture, &QAction::triggered, this, [this] { actionFileSavePictureExecute(); });
  // The shown frame's counts, in the status bar while the View page is shown.
  lViewCounts = new QLabel(this);
  lViewCounts->setObjectName(QStringLiteral("lViewCounts"));
  ui->StatusBar->addPermanentWidget(lViewCounts);
  lViewCounts->hide();
  new TShowWatch(ui->tabView, [this](bool shown) { lViewCounts->setVisible(shown); });
  // Shaders and in-between frames move without any event of their own.
  FRedrawTimer.setInterval(kRedrawInterval);
  ConnectGuarded(&FRedrawTimer, &QTimer::timeout, this, [this] { RedrawTimerTick(); });
  FRedrawTimer.start();
}

void TForm1::ShowView() {
  // 2.
  FOGL->InitContext(FPanel);
  TextureUnitCount = FOGL->ReadTextureUnits();
  // 3.
  FOGL->FCamera->Position = Vector(0, 0, static_cast<float>(FView.ZoomDistance));
  FOGL->FCamera->Target = VectorZero();
  // 4.
  FOGL->FSkyBox->SetShown(FOGL->FSkyBox->LoadSkyBox("sky"));
  // 5.
  RequestFrame();
}

void TForm1::FormResize(int width, int height) {
  FOGL->Resize(width, height);
  if (FOGL->IsReady()) RequestFrame();
}

bool TForm1::ViewActive() const {
  return ui->pcTabs->currentWidget() == ui->tabView;
}

void TForm1::RequestFrame() {
  if (FFrameRequested) return;
  FFrameRequested = true;
  // Queued on the window: nothing is drawn for a window already gone.
  QMetaObject::invokeMethod(
      this, [this] { RunGuarded(this, [this] { DrawFrame(); }); }, Qt::QueuedConnection);
}

void TForm1::DrawFrame() {
  FFrameRequested = false;
  // The animation timer runs from the start: it can tick inside a message
  // box that creation shows before the OpenGL object exists.
  if (!FOGL) return;
  // The shader clock runs while the page is shown, unless "Animate Shaders"
  // freezes it.
  FShaderClock.SetRunning(ViewActive() && ui->actionViewAnimateShaders->isChecked());
  const TFrameInputs inputs = FrameInputs();
  ShowViewCounts();
  // An empty view says how to fill it (Save As is offered exactly while a
  // model is loaded).
  FPanel->SetHint(!ui->actionFileSaveAs->isEnabled() && !FPlayer ? EmptyViewHint() : QString());
  ::DrawFrame(*FOGL, inputs);
}

TFrameInputs TForm1::FrameInputs() {
  // A player's part on the pages stands where its pose puts it.
  const TFramePose pose =
      FPlayer ? TFramePose{FPlayer->ShownPose.Frame.Frame, FPlayer->ShownPose.Frame.NextFrame,
                           FPlayer->ShownPose.Frame.Fraction}
      : PlaybackInterpolates()
          ? PlaybackPose(CurrentFrame, ui->tbStartFrame->value(), ui->tbEndFrame->value(), ui->cbLoop->isChecked(),
                         FSinceTick.isValid() ? static_cast<double>(FSinceTick.nsecsElapsed()) / 1e6 : 0.0,
                         TimerFPS.Interval())
          : TFramePose{CurrentFrame, CurrentFrame, 0};
  // The model on the pages first (its tags are shown), then a player's
  // other parts and weapon.
  FDrawItems.assign(1, TDrawItem{&ShownLevel(), &Materials, &MaterialEffects, pose,
                                 PlacementMatrix(FPlayer ? FPlayer->ShownPose.Placement : TPlacement{})});
  const std::span<const TDrawItem> placed = PlacedParts();
  FDrawItems.insert(FDrawItems.end(), placed.begin(), placed.end());
  return {.Items = FDrawItems,
          .View = FView,
          .ShaderTime = FShaderClock.Seconds(),
          .Light = ViewLight(),
          .DefaultImage = FSession->Rules().DefaultImage,
          .ShowTags = ui->cbShowTags->isChecked(),
          .TextureUnitCount = TextureUnitCount,
          .ViewActive = ViewActive(),
          .Overlays = {.Wireframe = actionViewWireframe->isChecked(),
                       .Normals = actionViewNormals->isChecked(),
                       .BoundingBox = actionViewBoundingBox->isChecked()},
          .Background = FBackground};
}

void TForm1::ShowViewCounts() {
  std::size_t triangles = 0, vertices = 0;
  for (const TDrawItem& item : FDrawItems)
    for (const TSurface& surface : item.Model->Surfaces) {
      triangles += surface.NumTriangles;
      vertices += surface.NumVerts;
    }
  lViewCounts->setText(QString::fromStdString(Counted(triangles, "triangle", "triangles") + ", " +
                                              Counted(vertices, "vertex", "vertices")));
}

QString TForm1::EmptyViewHint() const {
  const auto key = [](const QAction* action) { return action->shortcut().toString(QKeySequence::NativeText); };
  return QStringLiteral("No model loaded.\n\n%1: a model from the game\n%2: a model from a file\nor drop a model file here")
      .arg(key(ui->actionFileLoadfrompk3), key(ui->actionFileLoad));
}

void TForm1::ShowEmptyView() {
  SelectPage(ui->tabView);
  FollowShownPage();
}

void TForm1::ShowViewAtFirstLoad() {
  if (FModelLoadedOnce) return;
  FModelLoadedOnce = true;
  if (ui->pcTabs->currentWidget() == ui->tabHelp) HideHelpTab();
  SelectPage(ui->tabView);
  // The page takes its size when its layout comes round: the view is fitted
  // again to the shape it then has, not to the one it had while hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  ResetView();
  // As a change of page by the user: playback runs on the View page.
  TimerFPS.SetEnabled(ui->cbPlay->isChecked());
}

bool TForm1::ShadersAnimate() const {
  if (!ui->actionViewAnimateShaders->isChecked()) return false;
  for (std::size_t i = 0; i < Materials.size(); ++i) {
    const TShaderEffects* effects = ShaderEffectsOf(MaterialEffects, Materials, i);
    if (effects != nullptr && ShaderAnimates(*effects)) return true;
  }
  return false;
}

// Playback draws between frames while it runs and "Interpolate Frames" is
// checked; the frame bar still picks whole frames.
bool TForm1::PlaybackInterpolates() const {
  // A player's poses hold their own fractions, moved on by each tick.
  return !FPlayer && ui->actionViewInterpolateFrames->isChecked() && ui->cbPlay->isChecked() && TimerFPS.IsTicking();
}

void TForm1::RedrawTimerTick() {
  ++FRedrawTicks;
  // The clock stops when the page is left, not at the next frame drawn.
  FShaderClock.SetRunning(ViewActive() && ui->actionViewAnimateShaders->isChecked());
  if (ViewActive() && (ShadersAnimate() || PlaybackInterpolates())) RequestFrame();
}

TGameLight TForm1::ViewLight() const {
  TGameLight light;
  TakeEngineLight(light, FSession->Rules().Light);
  light.On = ui->actionViewLighting->isChecked();
  light.Overbright = ui->actionViewOverbright->isChecked();
  return light;
}

void TForm1::SetBackground(const TBackground& background) {
  FBackground = background;
  ShowBackgroundChoice();
  RequestFrame();
}

void TForm1::ShowBackgroundChoice() {
  switch (FBackground.Kind) {
  case EBackground::Sky: actionViewBackgroundSky->setChecked(true); break;
  case EBackground::Colour: actionViewBackgroundColour->setChecked(true); break;
  case EBackground::Checkerboard: actionViewBackgroundCheckerboard->setChecked(true); break;
  }
}

void TForm1::actionViewBackgroundColourExecute() {
  QColorDialog dialog(this);
  dialog.setObjectName(QStringLiteral("BackgroundColourDialog"));
  dialog.setWindowTitle(QStringLiteral("Background Colour"));
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  const std::array<uint8_t, 3>& now = FBackground.Colour;
  dialog.setCurrentColor(QColor(now[0], now[1], now[2]));
  if (dialog.exec() != QDialog::Accepted) {
    // The background stays, and so does its check mark.
    ShowBackgroundChoice();
    return;
  }
  const QColor chosen = dialog.selectedColor();
  SetBackground({EBackground::Colour,
                 {static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
                  static_cast<uint8_t>(chosen.blue())}});
}

void TForm1::ReadViewSettings(const TStoredSettings& stored) {
  actionViewWireframe->setChecked(stored.Wireframe);
  actionViewNormals->setChecked(stored.Normals);
  actionViewBoundingBox->setChecked(stored.BoundingBox);
  actionViewImagesBesideModel->setChecked(stored.ImagesBesideModel);
  actionViewTextureDetail[static_cast<std::size_t>(stored.TextureDetail)]->setChecked(true);
  FBackground = ParseBackground(stored.Background).value_or(TBackground{});
  ShowBackgroundChoice();
}

void TForm1::WriteViewSettings(CSimpleIniA& ini) const {
  ini.SetValue("View", "Wireframe", actionViewWireframe->isChecked() ? "1" : "0");
  ini.SetValue("View", "Normals", actionViewNormals->isChecked() ? "1" : "0");
  ini.SetValue("View", "BoundingBox", actionViewBoundingBox->isChecked() ? "1" : "0");
  ini.SetValue("View", "ImagesBesideModel", actionViewImagesBesideModel->isChecked() ? "1" : "0");
  ini.SetValue("View", "TextureDetail", std::to_string(TextureDetail()).c_str());
  ini.SetValue("View", "Background", BackgroundText(FBackground).c_str());
}

// ---------------------------------------------------------------------------
// Pictures

QString TForm1::ProposedPictureFile() const {
  // The folder of the last picture, else the model's own folder when it came
  // from one, else the user's home.
  const TModelOrigin& origin = FSession->Resolver().Origin;
  const QString folder = !FPictureFolder.isEmpty()                 ? FPictureFolder
                         : origin.FromFile && !origin.ModelDir.empty() ? QString::fromStdString(origin.ModelDir)
                                                                       : QDir::homePath();
  const std::string model = fs::path(FModelEntry).stem().string();
  const QString name = model.empty() ? QStringLiteral("view.png")
                                     : QString::fromStdString(model) +
                                           QStringLiteral("_frame%1.png").arg(CurrentFrame);
  return QDir(folder).filePath(name);
}

void TForm1::actionFileSavePictureExecute() {
  TPictureDialog dialog(this, {ProposedPictureFile(), FPanel->width(), FPanel->height(), false,
                               ui->cbShowTags->isChecked()});
  if (dialog.exec() != QDialog::Accepted) return;
  SavePicture(dialog.Options());
}

void TForm1::SavePicture(const TPictureOptions& options) {
  TFrameInputs inputs = FrameInputs();
  inputs.ShowTags = options.Tags;
  const QImage picture = DrawPicture(*FOGL, inputs, options.Width, options.Height, options.Transparent);
  // The view's own frame, at its own size, again.
  RequestFrame();
  if (picture.isNull() || !picture.save(options.Path, "PNG"))
    throw std::runtime_error("Cannot write the picture " + options.Path.toStdString());
  FPictureFolder = QFileInfo(options.Path).absolutePath();
  SetStatusText(QStringLiteral("Saved picture %1 (%2 x %3)").arg(options.Path).arg(picture.width()).arg(picture.height()));
}

// ---------------------------------------------------------------------------
// Navigation

void TForm1::gbOGLMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y) {
  const TPointer pointer{.X = x,
                         .Y = y,
                         .Left = buttons.testFlag(Qt::LeftButton),
                         .Right = buttons.testFlag(Qt::RightButton),
                         .Shift = modifiers.testFlag(Qt::ShiftModifier),
                         .Ctrl = modifiers.testFlag(Qt::ControlModifier)};
  if (!MouseMove(FView, *FOGL->FCamera, ViewActive(), pointer)) return;
  // A drag turns or moves the view; the pointer passing over it does not.
  if (pointer.Left || pointer.Right) FViewMovedByUser = true;
  RequestFrame();
}

void TForm1::gbOGLDblClick() {
  ResetView();
}

void TForm1::wheelEvent(QWheelEvent* event) {
  // Wheels that turn in finer steps add up to whole notches; each notch is
  // one step of the zoom.
  FWheelTurn += event->angleDelta().y();
  for (; FWheelTurn <= -kWheelNotch; FWheelTurn += kWheelNotch)
    RunGuarded(this, [this] { FormMouseWheelDown(); });
  for (; FWheelTurn >= kWheelNotch; FWheelTurn -= kWheelNotch)
    RunGuarded(this, [this] { FormMouseWheelUp(); });
  event->accept();
}

// A notch towards the user.
void TForm1::FormMouseWheelDown() {
  if (!ZoomOut(FView, *FOGL->FCamera, ViewActive())) return;
  FViewMovedByUser = true;
  RequestFrame();
}

// A notch away from the user.
void TForm1::FormMouseWheelUp() {
  if (!ZoomIn(FView, *FOGL->FCamera, ViewActive())) return;
  FViewMovedByUser = true;
  RequestFrame();
}

void TForm1::ResetView() {
  // A player is fitted whole, not only the part the pages show.
  const THeader figure = FPlayer ? PlayerFitModel(PlayerModels(), FPlayer->Poses) : THeader{};
  if (::ResetView(FView, *FOGL->FCamera, FPlayer ? figure : Model.Header, ViewFrame())) RequestFrame();
  SelectLine(ui->cbTagPivots, kPivotCentre);
  FViewMovedByUser = false;
}

void TForm1::FitView() {
  if (::FitView(FView, *FOGL->FCamera, Model.Header, ViewFrame())) RequestFrame();
}

TViewFrame TForm1::ViewFrame() const {
  const int width = FPanel->width();
  const int height = FPanel->height();
  return {.FieldOfViewDegrees = static_cast<double>(FOGL->FieldOfViewDegrees()),
          .Aspect = width > 0 && height > 0 ? static_cast<double>(width) / height : 1.0};
}

void TForm1::ApplyCameraPreset(TCameraPreset preset) {
  // The presets show the model standing on its Z axis.
  actionViewUpright->setChecked(true);
  // A player is fitted whole, not only the part the pages show.
  const THeader figure = FPlayer ? PlayerFitModel(PlayerModels(), FPlayer->Poses) : THeader{};
  if (ApplyPreset(FView, *FOGL->FCamera, FPlayer ? figure : Model.Header, preset, ViewFrame())) RequestFrame();
  SelectLine(ui->cbTagPivots, kPivotCentre);
  FViewMovedByUser = true;
}

void TForm1::actionViewUprightExecute() {
  FView.Upright = actionViewUpright->isChecked();
  ResetView();
}

void TForm1::ShowPivotList() {
  QComboBox* pivots = ui->cbTagPivots;
  pivots->clear();
  // Save As is offered exactly while a model is loaded.
  if (!ui->actionFileSaveAs->isEnabled()) return;
  pivots->addItem(QStringLiteral("centre"));
  pivots->addItem(QStringLiteral("origin"));
  const THeader& header = Model.Header;
  const std::size_t tags = std::min<std::size_t>(header.NumTags, header.Tags.size());
  for (std::size_t k = 0; k < tags; ++k)
    pivots->addItem(QString::fromStdString(Latin1ToUtf8(NameFromField(header.Tags[k].Name))));
  // A load turns the model about its centre.
  SelectLine(pivots, kPivotCentre);
}

void TForm1::cbTagPivotsChange() {
  const int index = ui->cbTagPivots->currentIndex();
  // 1-3. A player is centred whole, not only the part the pages show.
  const THeader figure = FPlayer && index == kPivotCentre ? PlayerFitModel(PlayerModels(), FPlayer->Poses) : THeader{};
  ChoosePivot(FView, FPlayer && index == kPivotCentre ? figure : Model.Header, index);
  // A player's part, and so its tags, stand where its pose puts them.
  if (FPlayer && index != kPivotCentre) {
    TPlacement point;
    point.Origin = VectorScale(FView.Pivot, -1);
    FView.Pivot = VectorScale(PlaceOnTag(FPlayer->ShownPose.Placement, point).Origin, -1);
  }
  // 4.
  ui->StatusBar->setFocus();
  FViewMovedByUser = true;
  RequestFrame();
}

// ---------------------------------------------------------------------------
// Animation

void TForm1::ResetAnimationControls() {
  // 1.
  const TAnimationReset reset = ResetAnimation(Model.Header, CurrentFrame);
  // 2.
  ui->gbAnimationControls->setEnabled(reset.Playable);
  TimerFPS.SetEnabled(reset.Playable);
  ui->cbPlay->setChecked(reset.Playable);
  // 3. A maximum below a bar's position moves the bar, which raises its
  //    change handler as every position change below does.
  for (QSlider* bar : FrameBars())
    bar->setMaximum(reset.Maximum);
  // 4.
  ui->tbStartFrame->setValue(0);
  ui->tbEndFrame->setValue(ui->tbEndFrame->maximum());
  // 5.
  ui->lStartFrame->setText(QString::number(ui->tbStartFrame->value()));
  ui->lEndFrame->setText(QString::number(ui->tbEndFrame->value()));
  // 6.
  ui->tbCurrentFrame->setValue(CurrentFrame);
}

std::array<QSlider*, 3> TForm1::FrameBars() const {
  return {ui->tbStartFrame, ui->tbEndFrame, ui->tbCurrentFrame};
}

void TForm1::tbStartFrameChange() {
  const int position = ui->tbStartFrame->value();
  ui->lStartFrame->setText(QString::number(position));
  ui->tbCurrentFrame->SetSelStart(position);
}

void TForm1::tbEndFrameChange() {
  const int position = ui->tbEndFrame->value();
  ui->lEndFrame->setText(QString::number(position));
  ui->tbCurrentFrame->SetSelEnd(position);
}

void TForm1::tbCurrentFrameChange() {
  if (!CurrentFrameChange(CurrentFrame, ui->tbCurrentFrame->value(), ui->cbPlay->isChecked())) return;
  ui->lCurrentFrame->setText(QString::number(CurrentFrame));
  RequestFrame();
}

void TForm1::eFPSChange() {
  // The box takes digits and a leading minus only: while the user is still
  // typing a number ("" or "-") the interval stays as it was, and the box
  // is checked when it is left (eFPSEditingFinished).
  const QString text = ui->eFPS->text();
  if (text.isEmpty() || text == QLatin1String("-")) return;
  TimerFPS.SetInterval(RateTextInterval(text.toStdString()));
}

bool TForm1::ViewKeyPress(int key) {
  switch (key) {
  case Qt::Key_Space: PlayOrPause(); return true;
  case Qt::Key_Left: StepFrame(-1); return true;
  case Qt::Key_Right: StepFrame(1); return true;
  case Qt::Key_Home: GoToFrame(0); return true;
  case Qt::Key_End: GoToFrame(ui->tbCurrentFrame->maximum()); return true;
  case Qt::Key_Plus:
  case Qt::Key_Equal: ui->udFPS->stepBy(1); return true; // "+" without Shift on most keyboards
  case Qt::Key_Minus: ui->udFPS->stepBy(-1); return true;
  default: return false;
  }
}

void TForm1::PlayOrPause() {
  // A model with one frame has nothing to play.
  if (!ui->gbAnimationControls->isEnabled()) return;
  const bool playing = !ui->cbPlay->isChecked();
  ui->cbPlay->setChecked(playing);
  TimerFPS.SetEnabled(playing);
}

void TForm1::StepFrame(int step) {
  // A player's frames follow its animations, not the frame bar.
  if (!ui->tbCurrentFrame->isEnabled() || !ui->gbAnimationControls->isEnabled()) return;
  ui->cbPlay->setChecked(false);
  TimerFPS.SetEnabled(false);
  GoToFrame(CurrentFrame + step);
}

void TForm1::GoToFrame(int frame) {
  if (!ui->tbCurrentFrame->isEnabled() || !ui->gbAnimationControls->isEnabled()) return;
  CurrentFrame = std::clamp(frame, 0, ui->tbCurrentFrame->maximum());
  ui->tbCurrentFrame->setValue(CurrentFrame);
  ui->lCurrentFrame->setText(QString::number(CurrentFrame));
  FSinceTick.start();
  RequestFrame();
}

void TForm1::TimerFPSTimer() {
  if (FPlayer) return PlayerTick();
  if (!TimerTick(CurrentFrame, ui->tbStartFrame->value(), ui->tbEndFrame->value(), ui->cbPlay->isChecked(),
                 ui->cbLoop->isChecked()))
    return;
  FSinceTick.start();
  ui->tbCurrentFrame->setValue(CurrentFrame);
  ui->lCurrentFrame->setText(QString::number(CurrentFrame));
  RequestFrame();
}

int TForm1::TextureDetail() const {
  for (std::size_t picmip = 0; picmip < actionViewTextureDetail.size(); ++picmip)
    if (actionViewTextureDetail[picmip] != nullptr && actionViewTextureDetail[picmip]->isChecked())
      return static_cast<int>(picmip);
  return 0;
}
