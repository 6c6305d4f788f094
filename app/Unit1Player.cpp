// TForm1's players: File > "Load Player..." loads a player's folder, from the
// game archive or from disk. One part at a time is the window's model, the
// one the General, Tags and Surfaces pages show, skinned as "Select Skin"
// skins a model; the other parts and the weapon each have models, skins and
// materials of their own, and all of them are placed on each other's tags on
// the View page. The "Player" group beside the view picks the part the pages
// show, the skin, the torso and legs animations and the weapon.
#include "app/Unit1.h"

#include "materials/uMaterialSummary.h"
#include "player/uPlayerPose.h"
#include "ui_Unit1.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr TPlayerAnim kDefaultTorso = TPlayerAnim::TORSO_STAND;
constexpr TPlayerAnim kDefaultLegs = TPlayerAnim::LEGS_IDLE;
constexpr TPlayerPart kBodyParts[] = {TPlayerPart::Lower, TPlayerPart::Upper, TPlayerPart::Head};

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The animations a list offers: those the file gave whose names start with
// "BOTH_" or the part's own prefix, each with its animation as data.
void FillAnimations(QComboBox* list, const TAnimationCfg& cfg, std::string_view prefix, TPlayerAnim chosen) {
  list->clear();
  for (std::size_t i = 0; i < cfg.Read; ++i) {
    const auto anim = static_cast<TPlayerAnim>(i);
    const std::string_view name = PlayerAnimName(anim);
    if (!name.starts_with("BOTH_") && !name.starts_with(prefix)) continue;
    list->addItem(Text(name), static_cast<int>(i));
    if (anim == chosen) list->setCurrentIndex(list->count() - 1);
  }
}

TPlayerAnim ChosenAnimation(const QComboBox* list, TPlayerAnim fallback) {
  return list->currentIndex() < 0 ? fallback : static_cast<TPlayerAnim>(list->currentData().toInt());
}

// Where a part's model stands among the player's models.
const THeader*& ModelOf(TPlayerModels& models, TPlayerPart part) {
  switch (part) {
  case TPlayerPart::Lower: return models.Lower;
  case TPlayerPart::Upper: return models.Upper;
  case TPlayerPart::Head: return models.Head;
  case TPlayerPart::Weapon: break;
  }
  return models.Weapon;
}

} // namespace

void TForm1::SetUpPlayer() {
  // File > "Load Player...", after the model loads, before the recent files.
  actionFileLoadPlayer = new QAction(QStringLiteral("Load &Player..."), this);
  actionFileLoadPlayer->setObjectName(QStringLiteral("actionFileLoadPlayer"));
  ui->menuFile->insertAction(menuFileRecent->menuAction(), actionFileLoadPlayer);
  ConnectGuarded(actionFileLoadPlayer, &QAction::triggered, this, [this] { actionFileLoadPlayerExecute(); });

  // The "Player" group stands beside the view, shown in player mode only.
  gbPlayer = new QGroupBox(QStringLiteral("Player"), ui->tabView);
  gbPlayer->setObjectName(QStringLiteral("gbPlayer"));
  auto* form = new QFormLayout(gbPlayer);
  const auto addList = [this, form](const char* name, const char* caption) {
    auto* list = new QComboBox(gbPlayer);
    list->setObjectName(QString::fromLatin1(name));
    form->addRow(QString::fromLatin1(caption), list);
    return list;
  };
  cbPlayerPart = addList("cbPlayerPart", "Pages show:");
  cbPlayerSkin = addList("cbPlayerSkin", "Skin:");
  cbPlayerTorso = addList("cbPlayerTorso", "Torso:");
  cbPlayerLegs = addList("cbPlayerLegs", "Legs:");
  cbPlayerWeapon = addList("cbPlayerWeapon", "Weapon:");
  const int at = ui->layoutView->indexOf(ui->gbOGL);
  ui->layoutView->removeWidget(ui->gbOGL);
  auto* beside = new QHBoxLayout;
  beside->addWidget(ui->gbOGL, 1);
  beside->addWidget(gbPlayer, 0, Qt::AlignTop);
  ui->layoutView->insertLayout(at, beside, 1);
  gbPlayer->hide();
  // activated: the user's choices only; the program fills the lists quietly.
  ConnectGuarded(cbPlayerPart, &QComboBox::activated, this,
                 [this] { ShowPlayerPart(static_cast<TPlayerPart>(cbPlayerPart->currentData().toInt())); });
  ConnectGuarded(cbPlayerSkin, &QComboBox::activated, this, [this] { LoadPlayerSkin(); });
  // A chosen animation starts from its beginning, as the game starts it.
  ConnectGuarded(cbPlayerTorso, &QComboBox::activated, this, [this] {
    if (FPlayer) FPlayer->TorsoMs = 0;
    PosePlayerParts();
    WarnAboutAnimation(cbPlayerTorso, kDefaultTorso);
  });
  ConnectGuarded(cbPlayerLegs, &QComboBox::activated, this, [this] {
    if (FPlayer) FPlayer->LegsMs = 0;
    PosePlayerParts();
    WarnAboutAnimation(cbPlayerLegs, kDefaultLegs);
  });
  ConnectGuarded(cbPlayerWeapon, &QComboBox::activated, this, [this] { LoadPlayerWeaponChoice(); });
}

void TForm1::actionFileLoadPlayerExecute() {
  if (!MayDiscardChanges()) return;
  // With a game folder the player may come from its archive or from disk.
  if (!FGameDir.empty()) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Pelorim"),
                    QStringLiteral("Load a player from the game archive or from a folder on disk?"),
                    QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("PlayerSourceBox"));
    QPushButton* game = box.addButton(QStringLiteral("From &Game..."), QMessageBox::AcceptRole);
    game->setObjectName(QStringLiteral("bPlayerFromGame"));
    QPushButton* folder = box.addButton(QStringLiteral("From &Folder..."), QMessageBox::AcceptRole);
    folder->setObjectName(QStringLiteral("bPlayerFromFolder"));
    box.setDefaultButton(game);
    box.exec();
    if (box.clickedButton() == game) return LoadPlayerFromGame();
    if (box.clickedButton() != folder) return;
  }
  QFileDialog dialog(this, QStringLiteral("Select a player folder"));
  dialog.setObjectName(QStringLiteral("OpenDialogPlayer"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (!FModelDialogFolder.isEmpty()) dialog.setDirectory(FModelDialogFolder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString chosen = dialog.selectedFiles().first();
  FModelDialogFolder = chosen;
  const TBusyCursor busy;
  LoadPlayer(PlayerFolderOnDisk(QFile::encodeName(chosen).toStdString()));
}

void TForm1::LoadPlayer(const TPlayerFolder& folder) {
  // Everything that can refuse the player is read before the window changes.
  if (!FindInPlayerFolder(folder, "lower.md3")) throw TPlayerError("no lower.md3 in \"" + folder.Shown + "\"");
  const std::optional<std::string> cfgPath = FindInPlayerFolder(folder, "animation.cfg");
  if (!cfgPath) throw TPlayerError("no animation.cfg in \"" + folder.Shown + "\"");
  TPlayerMode player;
  player.Folder = folder;
  player.Animations = ReadAnimationCfg(ReadPlayerText(*cfgPath));
  const std::vector<std::string> weapons = FGameDir.empty() ? std::vector<std::string>() : PlayerWeapons(FSession->Game());

  // The lower part is the model the pages show first.
  ForgetMapArchive();
  const std::string lowerFile = LoadPlayerPartAsModel(TPlayerPart::Lower, folder);
  LoadTail(ShownFile(folder, lowerFile), lowerFile);
  FPlayer = std::move(player);
  try {
    ShowPlayer(weapons);
  } catch (...) {
    // A part that cannot be shown leaves no half of a player behind.
    ClearModelWindow();
    throw;
  }
}

void TForm1::ShowPlayer(const std::vector<std::string>& weapons) {
  const TPlayerFolder& folder = FPlayer->Folder;
  // Every part's materials are looked for where the player came from.
  FSession->SetOrigin(folder.Origin);

  cbPlayerPart->clear();
  for (TPlayerPart which : kBodyParts)
    if (FindInPlayerFolder(folder, std::string(PlayerPartName(which)) + ".md3"))
      cbPlayerPart->addItem(Text(PlayerPartName(which)), static_cast<int>(which));
  cbPlayerSkin->clear();
  for (const std::string& skin : PlayerSkins(folder)) cbPlayerSkin->addItem(QString::fromStdString(skin));
  FillAnimations(cbPlayerTorso, FPlayer->Animations, "TORSO_", kDefaultTorso);
  FillAnimations(cbPlayerLegs, FPlayer->Animations, "LEGS_", kDefaultLegs);
  // The weapon chosen for the last player stays in the fist of the next.
  const QString held = cbPlayerWeapon->currentIndex() > 0 ? cbPlayerWeapon->currentText() : QString();
  cbPlayerWeapon->clear();
  cbPlayerWeapon->addItem(QStringLiteral("(none)"));
  for (const std::string& weapon : weapons) cbPlayerWeapon->addItem(QString::fromStdString(weapon));
  // The weapons are the game's: without a game folder there are none.
  cbPlayerWeapon->setEnabled(!FGameDir.empty());
  gbPlayer->show();
  KeepPlayerPlaying(true);
  LoadPlayerSkin();
  if (const int kept = held.isEmpty() ? -1 : cbPlayerWeapon->findText(held); kept > 0) {
    cbPlayerWeapon->setCurrentIndex(kept);
    LoadPlayerWeaponChoice();
  }

  // The whole figure fits the view, not the lower part alone.
  ResetView();
  SelectPage(ui->tabView);
  RequestFrame();
  Confirm(QStringLiteral("Loaded player %1%2")
              .arg(QString::fromStdString(folder.Shown), QString::fromStdString(PlayerGaps())));
}

std::string TForm1::LoadPlayerPartAsModel(TPlayerPart which, const TPlayerFolder& folder) {
  const std::string name = std::string(PlayerPartName(which)) + ".md3";
  const std::optional<std::string> path = FindInPlayerFolder(folder, name);
  if (!path) throw TPlayerError("no " + name + " in \"" + folder.Shown + "\"");
  const std::string file = fs::path(*path).filename().string();
  if (!LoadModelRecords(*path)) FailLoad(ShownFile(folder, file));
  FSession->SetOrigin(folder.Origin);
  FModelEntry = folder.Origin.FromGame ? folder.Origin.EntryFolder + file : file;
  return file;
}

void TForm1::ShowPlayerPart(TPlayerPart which) {
  if (!FPlayer || which == FPlayer->Shown) return;
  // The part on the pages may hold a renamed shader: it goes only as any
  // model with changes goes.
  if (!MayDiscardChanges()) {
    cbPlayerPart->setCurrentIndex(cbPlayerPart->findData(static_cast<int>(FPlayer->Shown)));
    return;
  }
  const TBusyCursor busy;
  const bool playing = ui->cbPlay->isChecked();
  const std::string skin = ChosenPlayerSkin();
  // The part shown so far joins the others with files of its own; the one
  // chosen becomes the window's model.
  std::unique_ptr<TPlayerPartFiles> previous = LoadPlayerPart(FPlayer->Shown, FPlayer->Folder, skin);
  std::erase_if(FPlayer->Parts, [which](const auto& part) { return part->Part == which; });
  if (previous) FPlayer->Parts.push_back(std::move(previous));
  FPlayer->Shown = which;
  const std::string file = LoadPlayerPartAsModel(which, FPlayer->Folder);
  const std::string shown = ShownFile(FPlayer->Folder, file);
  ShowModelPages(shown, file);
  KeepPlayerPlaying(playing);
  SetModified(false);
  ShowModelInTitle(QString::fromStdString(file));
  ApplyShownPartSkin(skin);
  PosePlayerParts();
  Confirm(QStringLiteral("The pages show %1").arg(QString::fromStdString(shown)));
}

void TForm1::KeepPlayerPlaying(bool playing) {
  ui->gbAnimationControls->setEnabled(true);
  for (QSlider* bar : FrameBars())
    bar->setEnabled(false);
  ui->cbPlay->setChecked(playing);
  TimerFPS.SetEnabled(playing);
}

std::string TForm1::ChosenPlayerSkin() const {
  return cbPlayerSkin->currentIndex() < 0 ? "default" : cbPlayerSkin->currentText().toStdString();
}

void TForm1::LoadPlayerSkin() {
  if (!FPlayer) return;
  const std::string skin = ChosenPlayerSkin();
  // Every part is read before any is replaced.
  std::vector<std::unique_ptr<TPlayerPartFiles>> parts;
  for (TPlayerPart which : kBodyParts)
    if (which != FPlayer->Shown)
      if (std::unique_ptr<TPlayerPartFiles> part = LoadPlayerPart(which, FPlayer->Folder, skin))
        parts.push_back(std::move(part));
  FPlayer->Parts = std::move(parts);
  // Its material update resolves the other parts too.
  ApplyShownPartSkin(skin);
  PosePlayerParts();
}

void TForm1::ApplyShownPartSkin(const std::string& skin) {
  const std::optional<std::string> file =
      FindInPlayerFolder(FPlayer->Folder, std::string(PlayerPartName(FPlayer->Shown)) + "_" + skin + ".skin");
  std::error_code error;
  if (file && fs::is_regular_file(*file, error))
    LoadSkin(*file);
  else // without its skin file the part keeps its own shader names
    ClearSkin();
}

void TForm1::LoadPlayerWeaponChoice() {
  if (!FPlayer) return;
  const int chosen = cbPlayerWeapon->currentIndex();
  // Until the weapon is in the fist the list says there is none.
  FPlayer->Weapon.reset();
  cbPlayerWeapon->setCurrentIndex(0);
  if (chosen > 0) {
    const TBusyCursor busy;
    FPlayer->Weapon = LoadPlayerWeapon(cbPlayerWeapon->itemText(chosen).toStdString(), FSession->Game(), FTmpDir);
    FPlayer->Weapon->Resolve(FSession->Catalogue(), FMaterialTextures, FSession->Resolver());
    cbPlayerWeapon->setCurrentIndex(chosen);
  }
  PosePlayerParts();
  // The weapon's own materials, not those of the part on the pages.
  const TPlayerPartFiles* weapon = FPlayer->Weapon.get();
  const std::string said =
      weapon ? "Weapon " + weapon->DisplayPath + ": " +
                   MaterialSummary(CountMaterials(weapon->Materials, weapon->Model.Header.Surfaces.size()))
             : "No weapon";
  SetStatusText(QString::fromStdString(said + PlayerGaps()));
}

TPlayerModels TForm1::PlayerModels() const {
  TPlayerModels models;
  ModelOf(models, FPlayer->Shown) = &Model.Header;
  for (const auto& part : FPlayer->Parts) ModelOf(models, part->Part) = &part->Model.Header;
  if (FPlayer->Weapon) models.Weapon = &FPlayer->Weapon->Model.Header;
  return models;
}

const TPlayerPartFiles* TForm1::PlayerPartFiles(TPlayerPart which) const {
  if (which == TPlayerPart::Weapon) return FPlayer->Weapon.get();
  for (const auto& part : FPlayer->Parts)
    if (part->Part == which) return part.get();
  return nullptr;
}

void TForm1::ResolvePlayerParts() {
  if (!FPlayer) return;
  for (const auto& part : FPlayer->Parts) part->Resolve(FSession->Catalogue(), FMaterialTextures, FSession->Resolver());
  if (FPlayer->Weapon) FPlayer->Weapon->Resolve(FSession->Catalogue(), FMaterialTextures, FSession->Resolver());
}

void TForm1::PosePlayerParts() {
  if (!FPlayer) return;
  TAnimFrame torso =
      AnimationFrameAt(FPlayer->Animations[ChosenAnimation(cbPlayerTorso, kDefaultTorso)], FPlayer->TorsoMs);
  TAnimFrame legs = AnimationFrameAt(FPlayer->Animations[ChosenAnimation(cbPlayerLegs, kDefaultLegs)], FPlayer->LegsMs);
  // Without "Interpolate Frames" every part shows whole frames.
  if (!ui->actionViewInterpolateFrames->isChecked()) torso.Fraction = legs.Fraction = 0;
  FPlayer->Poses = PosePlayer(PlayerModels(), legs, torso);
  FPlayer->Placed.clear();
  for (const TPartPose& pose : FPlayer->Poses) {
    if (pose.Part == FPlayer->Shown) {
      // The frame bar shows the frame of the part on the pages.
      FPlayer->ShownPose = pose;
      CurrentFrame = pose.Frame.Frame;
      ui->tbCurrentFrame->setValue(CurrentFrame);
      ui->lCurrentFrame->setText(QString::number(CurrentFrame));
      continue;
    }
    const TPlayerPartFiles& part = *PlayerPartFiles(pose.Part);
    FPlayer->Placed.push_back({&part.Model.Header, &part.Materials, &part.Effects,
                               {pose.Frame.Frame, pose.Frame.NextFrame, pose.Frame.Fraction},
                               PlacementMatrix(pose.Placement)});
  }
  RequestFrame();
}

void TForm1::WarnAboutAnimation(const QComboBox* list, TPlayerAnim fallback) {
  if (!FPlayer) return;
  const TPlayerAnim anim = ChosenAnimation(list, fallback);
  if (const std::optional<std::string> warning = AnimationWarning(anim, FPlayer->Animations[anim]))
    SetStatusText(QString::fromStdString(*warning));
}

std::string TForm1::PlayerGaps() const {
  std::string gaps;
  for (const auto& [list, fallback] : {std::pair{cbPlayerTorso, kDefaultTorso}, std::pair{cbPlayerLegs, kDefaultLegs}}) {
    const TPlayerAnim anim = ChosenAnimation(list, fallback);
    if (const std::optional<std::string> warning = AnimationWarning(anim, FPlayer->Animations[anim]))
      gaps += ", " + *warning;
  }
  const TPlayerModels models = PlayerModels();
  for (TPlayerPart which : {TPlayerPart::Upper, TPlayerPart::Head})
    if (!PartModel(models, which)) gaps += ", without " + std::string(PlayerPartName(which)) + ".md3";
  for (const TPartPose& pose : FPlayer->Poses)
    if (pose.TagMissing)
      gaps += ", the " + std::string(PlayerPartName(pose.Part)) + " stands at its parent's origin: its tag is missing";
  return gaps;
}

void TForm1::PlayerTick() {
  if (!ui->cbPlay->isChecked()) return;
  // Whole milliseconds, as the game counts its time: tenths of a second
  // added up as fractions would fall short of a frame's moment.
  FPlayer->TorsoMs += TimerFPS.Interval();
  FPlayer->LegsMs += TimerFPS.Interval();
  PosePlayerParts();
}

void TForm1::EndPlayerMode() {
  if (!FPlayer) return;
  FPlayer.reset();
  if (gbPlayer) gbPlayer->hide();
  for (QSlider* bar : FrameBars())
    bar->setEnabled(true);
}

std::span<const TDrawItem> TForm1::PlacedParts() const {
  if (!FPlayer) return {};
  return FPlayer->Placed;
}
