#pragma once
// TdlgPK3: the modal dialog in which the user picks one entry — a model, a
// skin or a player folder of the game's whole search path (each file once,
// the copy the game reads, beside it the archive it comes from and what it
// replaces), or a model from a map archive that the dialog first asks for. It
// lists the matching entries as a tree grouped by stored folder; the command
// that showed it reads the chosen node, FMapArchive and FEntryFolder after it
// closes.
//
// Showing: exec() builds the tree (FormShow) before the dialog appears and
// only then runs the modal event loop. Archive errors (missing or unreadable
// archive) are therefore raised straight out of exec() to the caller, with the
// archive closed again, and never pass through the toolkit's own frames. A
// dialog with nothing to list closes itself with Cancel as soon as it is
// shown, so the caller sees Cancel.

#include <QDialog>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QTreeWidgetItem;
class TGameSearchPath;
namespace Ui {
class TdlgPK3;
}

// What the picker needs of the main window, read each time it is shown.
class IPK3PickerHost {
public:
  virtual ~IPK3PickerHost() = default;
  // The game's search path (Empty() when no game is set).
  virtual TGameSearchPath& GamePath() = 0;
  // The shown model's stored name in its archive ("models/players/head.md3"),
  // or its file name when it came from a loose file; empty with no model.
  // The skin picker puts what fits it first.
  virtual std::string ModelEntry() const { return {}; }
};

// The picker's modes (its Tag).
enum TPK3PickerMode : int {
  pmGameModel = 0, // "*.MD3" and "*.MDC" of the game's search path
  pmGameSkin = 1,  // "*.skin" of the game's search path
  pmMapModel = 3,  // "*.MD3" and "*.MDC" from a map archive the dialog asks for
  pmGamePlayer = 4, // the player folders (models/players/NAME/ with a lower.md3) of the game
};

// The tree's selected node as the callers test it.
struct TPK3Node {
  bool Exists = false;
  bool HasParent = false;
  bool HasChildren = false;
  std::string ParentText;
  std::string Text;

  // Callers accept a selection only when it is a file node.
  bool IsFileNode() const { return Exists && HasParent && !HasChildren; }
  // A file node's parent text and own text: the entry's full stored name
  // (a player folder's stored name, "/"-terminated, in pmGamePlayer).
  std::string Entry() const { return ParentText + Text; }
};

class TdlgPK3 : public QDialog {
  Q_OBJECT

public:
  explicit TdlgPK3(IPK3PickerHost& host, QWidget* parent = nullptr);
  ~TdlgPK3() override;

  int Tag = pmGameModel;    // set by the caller before showing
  std::string FMapArchive;  // the map archive chosen in pmMapModel; empty otherwise
  std::string FEntryFolder; // stored folder of the file node last clicked with the mouse
  // pmMapModel: the archive to list without asking (a dropped file); the
  // dialog forgets it once it has listed it.
  std::string FGivenArchive;

  // Shows the dialog modally: FormShow, then the modal event loop. Raises
  // archive errors before the dialog appears. Returns Accepted or Rejected.
  int exec() override;

  TPK3Node SelectedNode() const;
  // Whether the last showing listed anything to pick (it closes by itself
  // when it did not: no archive chosen, or one without a matching entry).
  bool Listed() const { return FListed; }

  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormShow();
  // The map archive the user picks in OpenDialogPK3; empty when cancelled.
  std::string ChooseMapArchive();
  void AddListedEntries(QTreeWidgetItem* root, const std::string& archive, const std::vector<std::string>& masks);
  // The game's files matching masks, each with its archive in the second column.
  void AddGameEntries(QTreeWidgetItem* root, const std::vector<std::string>& masks);
  // The player folders as the nodes to pick, under one "models/players/" node.
  void AddPlayerFolders(QTreeWidgetItem* root);
  // The skin picker: the shown model's folder first, its part's skins on top.
  void PutModelSkinsFirst(QTreeWidgetItem* root);
  // Shows the file nodes whose full stored name holds text (any letter case),
  // and the folders that hold one.
  void FilterTree(const QString& text);
  // Enter: a folder opens, a file is taken (false: the default button's);
  // in the filter box, the first file the filter left is chosen.
  bool EnterPressed(bool inFilter);
  // The folder last taken from this archive, selected again.
  void SelectLastFolder(QTreeWidgetItem* root);
  void tvPK3Click();
  void tvPK3DblClick();
  // Selecting a node expands it and collapses every node that is not on its path.
  void tvPK3AutoExpand(QTreeWidgetItem* selected);
  void CollapseOffPath();
  // Stands in for the first paint: with nothing listed, close with Cancel
  // once the event loop runs.
  void CloseWhenNothingListed();

  std::unique_ptr<Ui::TdlgPK3> ui;
  IPK3PickerHost& FHost;
  bool FListed = false;
  std::string FArchive; // the archive listed now
  // The folder of the entry last taken, per archive and mode.
  std::map<std::string, std::string> FLastFolder;
};
