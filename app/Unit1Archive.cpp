// The main window's commands that load out of the game or a PK3 archive: a
// model of the game's search path or of a map archive, a player's folder of
// the game, each picked in the PK3 picker. An archive's entry is extracted
// under the extraction folder and loaded from there; a loose file of the game
// is loaded where it lies.
//
// Archive errors (a missing or unreadable archive, while listing or while
// extracting) are not caught here: they reach the command's error guard, and
// the busy cursor goes back on the way out.

#include "app/Unit1.h"

#include "app/uErrorGuard.h"
#include "materials/uTextRules.h"
#include "model/uMD3.h"

#include <optional>
#include <stdexcept>

namespace {

// Shows the picker modally in mode, forgetting the map archive it chose
// before. The full stored name of the node the user accepted, or nothing when
// the picker was not closed with OK or the node is not a file (the root or a
// folder node).
std::optional<std::string> PickArchiveEntry(TdlgPK3& picker, TPK3PickerMode mode,
                                            const std::string& archive = {}) {
  picker.Tag = mode;
  picker.FMapArchive.clear();
  picker.FGivenArchive = archive;
  if (picker.exec() != QDialog::Accepted) return std::nullopt;
  const TPK3Node node = picker.SelectedNode();
  if (!node.IsFileNode()) return std::nullopt;
  return node.Entry();
}

// The game's copy of a picked entry, as a file to read.
std::string TakeGameEntry(TGameSearchPath& game, const std::string& entry, const std::string& tmpDir) {
  const TSearchEntry* found = game.Find(entry);
  if (!found) throw std::runtime_error(entry + " is not in the game");
  return game.Extract(*found, tmpDir);
}

} // namespace

void TForm1::actionFileLoadfrompk3Execute() {
  if (!MayDiscardChanges()) return;
  // 1.
  FSession->ForgetMap();
  // 2.
  if (FGameDir.empty()) return;
  // 3-5.
  const std::optional<std::string> entry = PickArchiveEntry(*dlgPK3, pmGameModel);
  if (!entry) return;
  LoadGameModel(*entry);
}

void TForm1::LoadGameModel(const std::string& entry) {
  // 6.
  const TBusyCursor busy;
  repaint();
  // 7-10. The session records where the model came from.
  LoadRequest({TLoadRequest::FromGame, entry, {}}, FileNamePart(entry));
}

void TForm1::actionFileLoadfrommappk3Execute() {
  LoadFromMapArchive();
}

void TForm1::LoadFromMapArchive(const std::string& archive) {
  if (!MayDiscardChanges()) return;
  // 1.
  FSession->ForgetMap();
  // 2. The map command needs the game folder too.
  if (FGameDir.empty()) return;
  // 3-5.
  const std::optional<std::string> entry = PickArchiveEntry(*dlgPK3, pmMapModel, archive);
  // An archive was chosen, but the picker had nothing to offer.
  if (!dlgPK3->FMapArchive.empty() && !dlgPK3->Listed()) {
    SetStatusText(QString::fromStdString(dlgPK3->FMapArchive) + QStringLiteral(" holds no model (.md3 or .mdc)"));
    return;
  }
  if (!entry || dlgPK3->FMapArchive.empty()) return;
  // 6.
  const TBusyCursor busy;
  repaint();
  // 7-11. The map's shader scripts first, then the model.
  LoadRequest({TLoadRequest::FromMap, *entry, dlgPK3->FMapArchive}, FileNamePart(*entry));
}

void TForm1::LoadPlayerFromGame() {
  if (FGameDir.empty()) return;
  const std::optional<std::string> entry = PickArchiveEntry(*dlgPK3, pmGamePlayer);
  if (!entry) return;
  const TBusyCursor busy;
  repaint();
  LoadPlayer(PlayerFolderFromGame(*entry, FSession->Game(), FTmpDir));
}

void TForm1::actionFileSelectSkinfrompk3Execute() {
  // 1.
  if (FGameDir.empty()) return;
  // 2, 3.
  const std::optional<std::string> entry = PickArchiveEntry(*dlgPK3, pmGameSkin);
  if (!entry) return;
  // 4.
  const TBusyCursor busy;
  repaint();
  const std::string file = TakeGameEntry(FSession->Game(), *entry, FTmpDir);
  // 5.
  LoadSkin(file);
}
