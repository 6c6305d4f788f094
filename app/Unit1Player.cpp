// TForm1's players: File > "Load Player..." loads a player's folder, the
// lower part as the model of the pages (skinned as "Select Skin" skins it),
// the upper part and the head each with models, skins and materials of their
// own placed on the lower part's tags on the View page. The "Player" group
// beside the view picks the skin and the torso and legs animations.
#include "app/Unit1.h"

#include "player/uPlayerPose.h"
#include "ui_Unit1.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>

#include <algorithm>

namespace {

constexpr TPlayerAnim kDefaultTorso = TPlayerAnim::TORSO_STAND;
constexpr TPlayerAnim kDefaultLegs = TPlayerAnim::LEGS_IDLE;

// The animations a list offers: those the file gave whose names start with
// "BOTH_" or the part's own prefix, each with its animation as data.
void FillAnimations(QComboBox* list, const TAnimationCfg& cfg, std::string_view prefix, TPlayerAnim chosen) {
  list->clear();
  for (std::size_t i = 0; i < cfg.Read; ++i) {
    const auto anim = static_cast<TPlayerAnim>(i);
    const std::string_view name = PlayerAnimName(anim);
    if (!name.starts_with("BOTH_") && !name.starts_with(prefix)) continue;
    list->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), static_cast<int>(i));
    if (anim == chosen) list->setCurrentIndex(list->count() - 1);
  }
}

TPlayerModels PlayerModels(const THeader& lower, const std::vector<std::unique_ptr<TPlayerPartFiles>>& parts) {
  TPlayerModels models{&lower};
  for (const auto& part : parts)
    (part->Part == TPlayerPart::Upper ? models.Upper : models.Head) = &part->Model.Header;
  return models;
}

TPlayerAnim ChosenAnimation(const QComboBox* list, TPlayerAnim fallback) {
  return list->currentIndex() < 0 ? fallback : static_cast<TPlayerAnim>(list->currentData().toInt());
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
  cbPlayerSkin = addList("cbPlayerSkin", "Skin:");
  cbPlayerTorso = addList("cbPlayerTorso", "Torso:");
  cbPlayerLegs = addList("cbPlayerLegs", "Legs:");
  const int at = ui->layoutView->indexOf(ui->gbOGL);
  ui->layoutView->removeWidget(ui->gbOGL);
  auto* beside = new QHBoxLayout;
  beside->addWidget(ui->gbOGL, 1);
  beside->addWidget(gbPlayer, 0, Qt::AlignTop);
  ui->layoutView->insertLayout(at, beside, 1);
  gbPlayer->hide();
  // activated: the user's choices only; the program fills the lists quietly.
  ConnectGuarded(cbPlayerSkin, &QComboBox::activated, this, [this] { LoadPlayerSkin(); });
  // A chosen animation starts from its beginning, as the game starts it.
  ConnectGuarded(cbPlayerTorso, &QComboBox::activated, this, [this] {
    if (FPlayer) FPlayer->TorsoSeconds = 0;
    PosePlayerParts();
  });
  ConnectGuarded(cbPlayerLegs, &QComboBox::activated, this, [this] {
    if (FPlayer) FPlayer->LegsSeconds = 0;
    PosePlayerParts();
  });
}

void TForm1::actionFileLoadPlayerExecute() {
  if (!MayDiscardChanges()) return;
  QFileDialog dialog(this, QStringLiteral("Select a player folder"));
  dialog.setObjectName(QStringLiteral("OpenDialogPlayer"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (!FModelDialogFolder.isEmpty()) dialog.setDirectory(FModelDialogFolder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString chosen = dialog.selectedFiles().first();
  FModelDialogFolder = chosen;
  LoadPlayer(PlayerFolderOnDisk(QFile::encodeName(chosen).toStdString()));
}

void TForm1::LoadPlayer(const TPlayerFolder& folder) {
  const std::optional<std::string> lower = FindInPlayerFolder(folder, "lower.md3");
  if (!lower) throw TPlayerError("no lower.md3 in \"" + folder.Shown + "\"");
  const std::optional<std::string> cfgPath = FindInPlayerFolder(folder, "animation.cfg");
  if (!cfgPath) throw TPlayerError("no animation.cfg in \"" + folder.Shown + "\"");
  TPlayerMode player;
  player.Folder = folder;
  player.Animations = ReadAnimationCfg(ReadPlayerText(*cfgPath));

  // The lower part is the model: the pages show it, its frame is the legs'.
  ForgetMapArchive();
  LoadModelFile(*lower);
  FPlayer = std::move(player);

  const std::vector<std::string> skins = PlayerSkins(folder);
  cbPlayerSkin->clear();
  for (const std::string& skin : skins) cbPlayerSkin->addItem(QString::fromStdString(skin));
  FillAnimations(cbPlayerTorso, FPlayer->Animations, "TORSO_", kDefaultTorso);
  FillAnimations(cbPlayerLegs, FPlayer->Animations, "LEGS_", kDefaultLegs);
  gbPlayer->show();
  LoadPlayerSkin();

  // The whole figure fits the view, not the lower part alone.
  ::ResetView(FView, *FOGL->FCamera, PlayerFitModel(PlayerModels(Model.Header, FPlayer->Parts), FPlayer->Poses),
              ViewFrame());
  std::string missing;
  for (TPlayerPart which : {TPlayerPart::Upper, TPlayerPart::Head})
    if (!PartModel(PlayerModels(Model.Header, FPlayer->Parts), which))
      missing += ", without " + std::string(PlayerPartName(which)) + ".md3";
  SelectPage(ui->tabView);
  RequestFrame();
  Confirm(QStringLiteral("Loaded player %1%2")
              .arg(QString::fromStdString(folder.Shown), QString::fromStdString(missing)));
}

void TForm1::LoadPlayerSkin() {
  if (!FPlayer) return;
  const std::string skin = cbPlayerSkin->currentIndex() < 0 ? "default" : cbPlayerSkin->currentText().toStdString();
  // The lower part as "Select Skin" skins a model; without its skin file the
  // model keeps its own shader names.
  const std::optional<std::string> lowerSkin = FindInPlayerFolder(FPlayer->Folder, "lower_" + skin + ".skin");
  if (lowerSkin) LoadSkin(*lowerSkin);
  else actionFileClearSkinExecute();
  FPlayer->Parts.clear();
  for (TPlayerPart which : {TPlayerPart::Upper, TPlayerPart::Head})
    if (std::unique_ptr<TPlayerPartFiles> part = LoadPlayerPart(which, FPlayer->Folder, skin)) {
      part->Resolve(FCatalogue, FMaterialTextures);
      FPlayer->Parts.push_back(std::move(part));
    }
  PosePlayerParts();
}

void TForm1::PosePlayerParts() {
  if (!FPlayer) return;
  const TAnimFrame torso = AnimationFrameAt(FPlayer->Animations[ChosenAnimation(cbPlayerTorso, kDefaultTorso)],
                                            FPlayer->TorsoSeconds);
  const TAnimFrame legs = AnimationFrameAt(FPlayer->Animations[ChosenAnimation(cbPlayerLegs, kDefaultLegs)],
                                           FPlayer->LegsSeconds);
  FPlayer->Poses = PosePlayer(PlayerModels(Model.Header, FPlayer->Parts), legs, torso);
  FPlayer->Placed.clear();
  for (const TPartPose& pose : FPlayer->Poses) {
    if (pose.Part == TPlayerPart::Lower) {
      // The frame bar shows the legs' frame; during playback it only shows it.
      CurrentFrame = pose.Frame.Frame;
      ui->tbCurrentFrame->setValue(CurrentFrame);
      ui->lCurrentFrame->setText(QString::number(CurrentFrame));
      continue;
    }
    const TPlayerPartFiles& part = **std::find_if(FPlayer->Parts.begin(), FPlayer->Parts.end(),
                                                  [&pose](const auto& p) { return p->Part == pose.Part; });
    FPlayer->Placed.push_back({&part.Model.Header, &part.Materials, &part.Effects,
                               {pose.Frame.Frame, pose.Frame.NextFrame, pose.Frame.Fraction},
                               PlacementMatrix(pose.Placement)});
  }
  RequestFrame();
}

void TForm1::PlayerTick() {
  if (!ui->cbPlay->isChecked()) return;
  const double seconds = static_cast<double>(TimerFPS.Interval()) / 1000.0;
  FPlayer->TorsoSeconds += seconds;
  FPlayer->LegsSeconds += seconds;
  PosePlayerParts();
}

void TForm1::EndPlayerMode() {
  if (!FPlayer) return;
  FPlayer.reset();
  if (gbPlayer) gbPlayer->hide();
}

std::span<const TPlacedModel> TForm1::PlacedParts() const {
  if (!FPlayer) return {};
  return FPlayer->Placed;
}
