#include "archive/Unit2.h"

#include "archive/PK3Archive.h"
#include "archive/PK3Tree.h"
#include "ui_Unit2.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeWidgetItemIterator>

namespace {

QString PathToQt(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace

TdlgPK3::TdlgPK3(IPK3PickerHost& host, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TdlgPK3>()), FHost(host) {
  ui->setupUi(this);
  setFixedSize(733, 481);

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

  // 2. The listing only finds entries and writes nothing, so it needs no
  //    extraction folder.

  // 3. By mode.
  std::vector<std::string> masks;
  std::string archive;
  QString rootText;
  switch (Tag) {
  case pmGameModel:
    masks = kModelMasks;
    setWindowTitle("Select an MD3-model from the game (pak0.PK3)");
    archive = GameArchivePath(FHost.GameDir());
    rootText = "pak0.pk3";
    break;
  case pmGameSkin:
    masks = {"*.skin"};
    setWindowTitle("Select a skin from the game (pak0.PK3)");
    archive = GameArchivePath(FHost.GameDir());
    rootText = "pak0.pk3";
    break;
  case pmMapModel:
    masks = kModelMasks;
    setWindowTitle("Select a .PK3");
    archive = ChooseMapArchive();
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

  // 4. The root node, expanded.
  auto* root = new QTreeWidgetItem(ui->tvPK3, QStringList(rootText));
  ui->tvPK3->scrollToItem(root);
  root->setExpanded(true);

  // 5. and 6. The listing closes the archive on every way out, errors
  //    included; the tree view repaints itself whenever its items change.
  AddListedEntries(root, archive, masks);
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
  const std::string gameDir = FHost.GameDir();
  if (!gameDir.empty()) OpenDialogPK3.setDirectory(PathToQt(gameDir + "etmain/"));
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
  for (QTreeWidgetItemIterator it(ui->tvPK3); *it; ++it) {
    QTreeWidgetItem* item = *it;
    if (!item->isExpanded()) continue;
    bool onPath = false;
    for (const QTreeWidgetItem* step = selected; step != nullptr && !onPath; step = step->parent())
      onPath = step == item;
    if (!onPath) item->setExpanded(false);
  }
  selected->setExpanded(true);
}

void TdlgPK3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CloseWhenNothingListed();
}

void TdlgPK3::CloseWhenNothingListed() {
  if (!FListed) QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
}
