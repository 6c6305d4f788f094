// The levels of detail of the shown model as the engine in force finds them
// (RE_RegisterModel's walk): a line on the General page, and View > "Level
// of Detail", which draws the file of each level the game switches to with
// distance in the model's place.

#include "app/Unit1.h"

#include "model/LevelsOfDetail.h"
#include "ui_Unit1.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>

#include <filesystem>

void TForm1::SetUpLevelsOfDetail() {
  lLevelsOfDetail = new QLabel(ui->tabGeneral);
  lLevelsOfDetail->setObjectName(QStringLiteral("lLevelsOfDetail"));
  lLevelsOfDetail->setWordWrap(true);
  ui->layoutGeneral->insertWidget(ui->layoutGeneral->indexOf(lGameLimits) + 1, lLevelsOfDetail);
  menuViewLevelOfDetail = new QMenu(QStringLiteral("Level of Detail"), this);
  menuViewLevelOfDetail->setObjectName(QStringLiteral("menuViewLevelOfDetail"));
  ui->menuView->insertMenu(ui->menuViewGamma->menuAction(), menuViewLevelOfDetail);
  FLodChoices = new QActionGroup(this);
  FLodChoices->setExclusive(true);
  menuViewLevelOfDetail->setEnabled(false);
}

TCheckedPlace TForm1::CheckedPlace() const {
  const TModelOrigin& origin = FSession->Resolver().Origin;
  return {.Kind = origin.FromFile  ? TCheckedPlace::File
                  : origin.FromMap ? TCheckedPlace::MapEntry
                                   : TCheckedPlace::GameEntry,
          .Path = origin.FromFile ? FModelFile : FModelEntry,
          .Game = &FSession->Game(),
          .TmpDir = FTmpDir};
}

void TForm1::ShowLevelsOfDetail() {
  FLevels = {};
  FLodLevel = 0;
  FLodModel.reset();
  for (QAction* entry : FLodChoices->actions()) delete entry;
  // Save As is offered exactly while a model is loaded.
  const bool loaded = ui->actionFileSaveAs->isEnabled();
  if (loaded) {
    const TCheckedPlace place = CheckedPlace();
    if (place.Kind != TCheckedPlace::MapEntry)
      FLevels = WalkLevelsOfDetail(place.Path, FSession->Rules(), [&place](const std::string& name) {
        const std::optional<TBesideFile> found = FileBeside(place, name);
        return found ? std::optional<TFoundFile>(TFoundFile{found->File, found->Shown}) : std::nullopt;
      });
  }
  // One entry per level the game switches between: the model itself, then
  // each level's file; a level the engine holds no model for is shown, not
  // offered.
  QStringList line;
  const std::size_t levels = std::max<std::size_t>(FLevels.Levels.size(), loaded ? 1 : 0);
  for (std::size_t level = 0; level < levels; ++level) {
    const TLodFile* drawn = FLevels.Drawn(level);
    const QString file = drawn ? QString::fromStdString(std::filesystem::path(drawn->Found.Shown).filename().string())
                               : QStringLiteral("no model");
    QAction* entry = menuViewLevelOfDetail->addAction(QString::number(level));
    entry->setObjectName(QStringLiteral("menuViewLevelOfDetail%1").arg(level));
    entry->setCheckable(true);
    entry->setChecked(level == 0);
    entry->setEnabled(level == 0 || drawn);
    entry->setStatusTip(file);
    FLodChoices->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, level] { RunGuarded(this, [this, level] { ChooseLevelOfDetail(level); }); });
    line << QStringLiteral("%1 %2").arg(level).arg(level == 0 && FLevels.Levels.empty() ? QStringLiteral("this file") : file);
  }
  menuViewLevelOfDetail->setEnabled(levels > 1);
  const QString rules = QString::fromUtf8(FSession->Rules().Title.data(), FSession->Rules().Title.size());
  if (!loaded)
    lLevelsOfDetail->clear();
  else if (FLevels.Refused)
    lLevelsOfDetail->setText(QStringLiteral("Levels of detail (%1): the model is refused").arg(rules));
  else
    lLevelsOfDetail->setText(QStringLiteral("Levels of detail (%1): %2").arg(rules, line.join(QStringLiteral(", "))));
}

void TForm1::ChooseLevelOfDetail(std::size_t level) {
  FLodModel.reset();
  FLodLevel = 0;
  if (const TLodFile* drawn = level == 0 ? nullptr : FLevels.Drawn(level)) {
    auto model = std::make_unique<TMD3>(FLodMaterials, FLodSkin);
    if (model->LoadFromFile(drawn->Found.File)) {
      FLodModel = std::move(model);
      FLodLevel = level;
    }
  }
  RequestFrame();
}

const THeader& TForm1::ShownLevel() const { return FLodModel ? FLodModel->Header : Model.Header; }
