#include "archive/Unit2.h"

#include "archive/GameSearchPath.h"
#include "archive/PK3Archive.h"
#include "archive/PK3Tree.h"
#include "ui_Unit2.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

QString PathToQt(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace

TdlgPK3::TdlgPK3(IPK3PickerHost& host, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TdlgPK3>()), FHost(host) {
  ui->setupUi(this);
  // The buttons in the order of the platform's dialogs.
  ui->bbButtons->addButton(ui->OKBtn, QDialogButtonBox::AcceptRole);
  ui->bbButtons->addButton(ui->CancelBtn, QDialogButtonBox::RejectRole);
  resize(733, 481);
  connect(ui->eFilter, &QLineEdit::textChanged, this, [this](const QString& text) { FilterTree(text); });
  ui->tvPK3->installEventFilter(this);
  ui->eFilter->installEventFilter(this);

  connect(ui->tvPK3, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { tvPK3AutoExpand(current); });
  connect(ui->tvPK3, &QTreeWidget::itemClicked, this, [this] { tvPK3Click(); });
  connect(ui->tvPK3, &QTreeWidget::itemDoubleClicked, this, [this] { tvPK3DblClick(); });
}

TdlgPK3::~TdlgPK3() = default;

int TdlgPK3::exec() {
  FormShow();
  return QDialog::exec();
}

void TdlgPK3::FormShow() {
  // 1. Start from nothing: this showing forgets the previous archive and folder.
  FListed = true;
  ui->tvPK3->clear();
  FMapArchive.clear();
  FEntryFolder.clear();
  ui->eFilter->clear();
  const std::string givenArchive = std::move(FGivenArchive);
  FGivenArchive.clear();

  // 2. The listing only finds entries and writes nothing, so it needs no
  //    extraction folder.

  // 3. By mode.
  std::vector<std::string> masks;
  std::string archive;
  QString rootText;
  // The game's modes list its whole search path, named by its base and mod.
  const auto game = [&](const char* title) {
    TGameSearchPath& path = FHost.GamePath();
    path.Refresh();
    const TGameFolders& folders = path.Folders();
    archive = folders.GameDir + folders.Base + "/" + folders.Mod;
    rootText = QString::fromStdString(folders.Base + (folders.Mod.empty() ? "" : " + " + folders.Mod));
    setWindowTitle(QString(title) + " (" + rootText + ")");
  };
  switch (Tag) {
  case pmGameModel:
    masks = kModelMasks;
    game("Select an MD3-model from the game");
    break;
  case pmGameSkin:
    masks = {"*.skin"};
    game("Select a skin from the game");
    break;
  case pmGamePlayer:
    game("Select a player from the game");
    break;
  case pmMapModel:
    masks = kModelMasks;
    setWindowTitle("Select a .PK3");
    archive = givenArchive.empty() ? ChooseMapArchive() : givenArchive;
    if (archive.empty()) {
      FListed = false;
      return;
    }
    FMapArchive = archive;
    rootText = QFileInfo(PathToQt(archive)).fileName();
    break;
  default: // no such mode: nothing to list
    FListed = false;
    return;
  }

  // 4. The root node, expanded; the game's files show their archive beside them.
  ui->tvPK3->setColumnCount(Tag == pmMapModel ? 1 : 2);
  auto* root = new QTreeWidgetItem(ui->tvPK3, QStringList(rootText));
  ui->tvPK3->scrollToItem(root);
  root->setExpanded(true);

  // 5. and 6. The listing closes the archive on every way out, errors
  //    included; the tree view repaints itself whenever its items change.
  FArchive = archive + '\n' + std::to_string(Tag);
  if (Tag == pmGamePlayer)
    AddPlayerFolders(root);
  else if (Tag == pmMapModel)
    AddListedEntries(root, archive, masks);
  else
    AddGameEntries(root, masks);
  ui->tvPK3->resizeColumnToContents(0);
  SelectLastFolder(root);
  if (Tag == pmGameSkin) PutModelSkinsFirst(root);
  ui->eFilter->setFocus();
}

void TdlgPK3::PutModelSkinsFirst(QTreeWidgetItem* root) {
  const std::string model = FHost.ModelEntry();
  const std::size_t slash = model.rfind('/');
  const QString folder = QString::fromStdString(slash == std::string::npos ? std::string() : model.substr(0, slash + 1));
  QString part = QString::fromStdString(model.substr(slash == std::string::npos ? 0 : slash + 1));
  part = part.left(part.lastIndexOf('.')).toLower();
  if (model.empty()) return;
  for (int f = 0; f < root->childCount(); ++f) {
    QTreeWidgetItem* node = root->child(f);
    if (node->text(0).compare(folder, Qt::CaseInsensitive) != 0) continue;
    root->insertChild(0, root->takeChild(f));
    // The part's own skins ("head.skin", "head_red.skin") on top, in their order.
    QList<QTreeWidgetItem*> files = node->takeChildren();
    std::stable_partition(files.begin(), files.end(),
                          [&part](const QTreeWidgetItem* file) { return file->text(0).toLower().startsWith(part); });
    node->addChildren(files);
    node->setExpanded(true);
    ui->tvPK3->setCurrentItem(node->childCount() > 0 ? node->child(0) : node);
    return;
  }
}

void TdlgPK3::SelectLastFolder(QTreeWidgetItem* root) {
  const auto last = FLastFolder.find(FArchive);
  if (last == FLastFolder.end()) return;
  for (int f = 0; f < root->childCount(); ++f)
    if (root->child(f)->text(0).toStdString() == last->second) {
      ui->tvPK3->setCurrentItem(root->child(f));
      ui->tvPK3->scrollToItem(root->child(f));
      return;
    }
}

void TdlgPK3::FilterTree(const QString& text) {
  const QString wanted = text.trimmed();
  for (int r = 0; r < ui->tvPK3->topLevelItemCount(); ++r) {
    QTreeWidgetItem* root = ui->tvPK3->topLevelItem(r);
    for (int f = 0; f < root->childCount(); ++f) {
      QTreeWidgetItem* folder = root->child(f);
      bool any = false;
      for (int i = 0; i < folder->childCount(); ++i) {
        QTreeWidgetItem* file = folder->child(i);
        const bool shown = (folder->text(0) + file->text(0)).contains(wanted, Qt::CaseInsensitive);
        file->setHidden(!shown);
        any = any || shown;
      }
      folder->setHidden(!any);
      // While filtering, every folder that holds a match shows it.
      if (!wanted.isEmpty() && any) folder->setExpanded(true);
    }
  }
}

bool TdlgPK3::EnterPressed(bool inFilter) {
  QTreeWidgetItem* current = ui->tvPK3->currentItem();
  if (inFilter || current == nullptr || current->isHidden()) {
    // The first file the filter left.
    for (QTreeWidgetItemIterator it(ui->tvPK3, QTreeWidgetItemIterator::NotHidden); *it; ++it)
      if ((*it)->parent() != nullptr && (*it)->childCount() == 0) {
        ui->tvPK3->setCurrentItem(*it);
        ui->tvPK3->setFocus();
        return true;
      }
    return inFilter;
  }
  if (current->childCount() == 0) return false; // a file node: the default button takes it
  current->setExpanded(true);
  for (int i = 0; i < current->childCount(); ++i)
    if (!current->child(i)->isHidden()) {
      ui->tvPK3->setCurrentItem(current->child(i));
      break;
    }
  return true;
}

bool TdlgPK3::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == ui->tvPK3 || watched == ui->eFilter) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && EnterPressed(watched == ui->eFilter)) return true;
    // Down from the filter box goes on into the tree.
    if (watched == ui->eFilter && key == Qt::Key_Down) {
      ui->tvPK3->setFocus();
      return false;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TdlgPK3::accept() {
  const TPK3Node node = SelectedNode();
  if (node.IsFileNode()) FLastFolder[FArchive] = node.ParentText;
  QDialog::accept();
}

std::string TdlgPK3::ChooseMapArchive() {
  // A new dialog on every showing, so that it starts with an empty file name
  // and nothing selected (the toolkit's dialog keeps both between showings,
  // and selectFile ignores an empty name). Placed over the main window: the
  // picker itself is not on screen yet while the map archive is chosen.
  QFileDialog OpenDialogPK3(parentWidget() != nullptr ? parentWidget() : this, "Select a map.pk3");
  OpenDialogPK3.setObjectName("OpenDialogPK3");
  // The toolkit's own dialog, so that it can be found and answered like any other window.
  OpenDialogPK3.setOption(QFileDialog::DontUseNativeDialog);
  OpenDialogPK3.setNameFilter("Map  (.PK3) (*.PK3 *.pk3)");
  OpenDialogPK3.setDefaultSuffix("PK3");
  OpenDialogPK3.setFileMode(QFileDialog::ExistingFile);
  OpenDialogPK3.setAcceptMode(QFileDialog::AcceptOpen);
  const std::string baseDir = FHost.GamePath().BaseDir();
  if (!baseDir.empty()) OpenDialogPK3.setDirectory(PathToQt(baseDir));
  if (OpenDialogPK3.exec() != QDialog::Accepted) return {};
  const QStringList chosen = OpenDialogPK3.selectedFiles();
  return chosen.isEmpty() ? std::string() : PathFromQt(chosen.front());
}

void TdlgPK3::AddListedEntries(QTreeWidgetItem* root, const std::string& archive,
                               const std::vector<std::string>& masks) {
  const std::vector<TPK3FolderNode> tree = ListArchiveTree(archive, masks);
  if (tree.empty()) FListed = false;
  for (const TPK3FolderNode& folder : tree) {
    auto* folderNode = new QTreeWidgetItem(root, QStringList(QString::fromStdString(folder.Folder)));
    for (const std::string& file : folder.Files)
      new QTreeWidgetItem(folderNode, QStringList(QString::fromStdString(file)));
  }
}

void TdlgPK3::AddGameEntries(QTreeWidgetItem* root, const std::vector<std::string>& masks) {
  const std::vector<TSearchFolderNode> tree = FHost.GamePath().ListTree(masks);
  if (tree.empty()) FListed = false;
  for (const TSearchFolderNode& folder : tree) {
    auto* folderNode = new QTreeWidgetItem(root, QStringList(QString::fromStdString(folder.Folder)));
    for (const TSearchEntry* entry : folder.Files) {
      const QString name = QString::fromStdString(entry->Name.substr(folder.Folder.size()));
      QString source = QString::fromStdString(entry->Source);
      if (!entry->Replaced.empty()) source += QString::fromStdString(" (replaces " + entry->Replaced + ")");
      auto* file = new QTreeWidgetItem(folderNode, QStringList{name, source});
      file->setToolTip(0, QString::fromStdString(entry->Shown()));
      file->setToolTip(1, source);
    }
  }
}

void TdlgPK3::AddPlayerFolders(QTreeWidgetItem* root) {
  const std::string players = "models/players/";
  QTreeWidgetItem* playersNode = nullptr;
  for (const TSearchEntry* lower : FHost.GamePath().List({players + "*/lower.md3"})) {
    // Only the folders right under models/players/ hold a player.
    const std::string folder = lower->Name.substr(0, lower->Name.rfind('/') + 1);
    const std::string name = folder.substr(std::min(players.size(), folder.size()));
    if (name.empty() || name.find('/') != name.size() - 1) continue;
    if (playersNode == nullptr) {
      const QString stored = QString::fromStdString(folder.substr(0, players.size()));
      playersNode = new QTreeWidgetItem(root, QStringList(stored));
    }
    auto* node = new QTreeWidgetItem(playersNode, QStringList{QString::fromStdString(name),
                                                              QString::fromStdString(lower->Source)});
    node->setToolTip(0, QString::fromStdString(lower->Shown()));
  }
  FListed = playersNode != nullptr;
  // One folder of players: it is open from the start.
  if (playersNode != nullptr) playersNode->setExpanded(true);
}

TPK3Node TdlgPK3::SelectedNode() const {
  TPK3Node node;
  const QList<QTreeWidgetItem*> selected = ui->tvPK3->selectedItems();
  if (selected.isEmpty()) return node;
  const QTreeWidgetItem* item = selected.front();
  node.Exists = true;
  node.HasChildren = item->childCount() > 0;
  node.Text = item->text(0).toStdString();
  if (const QTreeWidgetItem* parent = item->parent()) {
    node.HasParent = true;
    node.ParentText = parent->text(0).toStdString();
  }
  return node;
}

void TdlgPK3::tvPK3Click() {
  const TPK3Node node = SelectedNode();
  if (node.IsFileNode()) FEntryFolder = node.ParentText;
}

void TdlgPK3::tvPK3DblClick() {
  const TPK3Node node = SelectedNode();
  if (!node.IsFileNode()) return;
  FEntryFolder = node.ParentText;
  accept();
}

void TdlgPK3::tvPK3AutoExpand(QTreeWidgetItem* selected) {
  if (selected == nullptr) return;
  selected->setExpanded(true);
  // The others collapse once the click that chose this node is over: folding
  // a folder above it at once would move another node under the pointer
  // before the button is released.
  QMetaObject::invokeMethod(this, [this] { CollapseOffPath(); }, Qt::QueuedConnection);
}

void TdlgPK3::CollapseOffPath() {
  const QTreeWidgetItem* selected = ui->tvPK3->currentItem();
  if (selected == nullptr) return;
  for (QTreeWidgetItemIterator it(ui->tvPK3); *it; ++it) {
    QTreeWidgetItem* item = *it;
    if (!item->isExpanded()) continue;
    bool onPath = false;
    for (const QTreeWidgetItem* step = selected; step != nullptr && !onPath; step = step->parent())
      onPath = step == item;
    // While filtering, every folder with a match stays open.
    if (!onPath && ui->eFilter->text().trimmed().isEmpty()) item->setExpanded(false);
  }
}

void TdlgPK3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CloseWhenNothingListed();
}

void TdlgPK3::CloseWhenNothingListed() {
  if (!FListed) QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
}
