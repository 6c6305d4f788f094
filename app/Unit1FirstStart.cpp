// The first start of an installed copy without a game folder: a new user
// has no game at hand, so the sample game installed beside the program is
// offered next to choosing a game folder, and taking it shows one of its
// textured, animated models at once.

#include "app/Unit1.h"

#include "folders/uFolders.h"
#include "ui_Unit1.h"

#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

namespace {

// The sample's waving flag: textured from the game's archive, 40 frames.
const char* const kSampleModel = "models/mapobjects/sample/flag/flag.md3";

} // namespace

bool TForm1::OfferSampleGame() {
  const std::string sample = FDataDir + "sample/";
  std::error_code error;
  if (!IsInstalledCopy(FAppDir) || !std::filesystem::is_directory(sample + "game", error)) return false;
  QMessageBox box(QMessageBox::Question, QStringLiteral("Pelorim"),
                  QStringLiteral("Pelorim shows the models of \"Wolfenstein - Enemy Territory\". Choose the "
                                 "game's folder, or try the sample game that comes with Pelorim."),
                  QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("FirstStartBox"));
  QPushButton* choose = box.addButton(QStringLiteral("Choose Game Folder..."), QMessageBox::AcceptRole);
  QPushButton* trySample = box.addButton(QStringLiteral("Try the sample game"), QMessageBox::ActionRole);
  box.setDefaultButton(choose);
  box.setEscapeButton(choose);
  box.exec();
  if (box.clickedButton() != trySample) return false;
  // As the build's first settings have it: the sample's game and its shader list.
  ui->cbShaderList->addItem(QString::fromStdString(sample + "shaderlist/sample_list.shader"));
  RebuildShaderList();
  SetGameDir(sample + "game/");
  if (FGameDir.empty()) return false;
  LoadGameModel(kSampleModel);
  return true;
}
