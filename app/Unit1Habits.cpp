// The main window's habits of a desktop program: the standard shortcuts,
// File > Recent Files, the Help menu with its About box, View > "Models
// Upright", the window's size, place and page kept between runs, models
// dropped onto the window, and the rate box's checks.

#include "app/Unit1.h"

#include "app/uSettings.h"
#include "model/uMD3.h"
#include "ui_Unit1.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpressionValidator>
#include <QUrl>

#include <optional>

namespace {

enum class TDropKind { None, Model, Archive };

// What a dropped file is, by its extension in any letter case.
TDropKind DropKind(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("md3") || suffix == QLatin1String("mdc")) return TDropKind::Model;
  if (suffix == QLatin1String("pk3")) return TDropKind::Archive;
  return TDropKind::None;
}

// The one local file a drag carries, when it carries exactly one.
std::optional<QString> DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().first();
  if (!url.isLocalFile()) return std::nullopt;
  return url.toLocalFile();
}

} // namespace

void TForm1::SetUpHabits() {
  // Shortcuts every desktop program has, and the ones for the other loads.
  ui->actionFileLoad->setShortcut(QKeySequence::Open);
  ui->actionFileLoadfrompk3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  ui->actionFileLoadfrommappk3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  ui->actionFileSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  ui->actionFileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  ui->actionHelp->setShortcut(QKeySequence(Qt::Key_F1));
  for (QAction* action : {ui->actionFileLoad, ui->actionFileLoadfrompk3, ui->actionFileLoadfrommappk3,
                          ui->actionFileSaveAs, ui->actionFileExit, ui->actionHelp})
    action->setShortcutContext(Qt::ApplicationShortcut);

  // File > Recent Files, after the loads.
  menuFileRecent = new QMenu(QStringLiteral("&Recent Files"), this);
  menuFileRecent->setObjectName(QStringLiteral("menuFileRecent"));
  ui->menuFile->insertMenu(ui->actionFileSaveAs, menuFileRecent);

  // View > "Models Upright", on until the user turns it off.
  actionViewUpright = new QAction(QStringLiteral("Models &Upright"), this);
  actionViewUpright->setObjectName(QStringLiteral("actionViewUpright"));
  actionViewUpright->setCheckable(true);
  actionViewUpright->setChecked(true);
  ui->menuView->insertAction(ui->menuViewGamma->menuAction(), actionViewUpright);
  ConnectGuarded(actionViewUpright, &QAction::triggered, this, [this] { actionViewUprightExecute(); });

  // Help becomes a menu: the help page (F1) and About.
  auto* menuHelp = new QMenu(QStringLiteral("&Help"), this);
  menuHelp->setObjectName(QStringLiteral("menuHelp"));
  ui->MainMenu->insertMenu(ui->actionHelp, menuHelp);
  ui->MainMenu->removeAction(ui->actionHelp);
  menuHelp->addAction(ui->actionHelp);
  addAction(ui->actionHelp); // F1 works with the menu closed
  actionHelpAbout = menuHelp->addAction(QStringLiteral("&About Pelorim"));
  actionHelpAbout->setObjectName(QStringLiteral("actionHelpAbout"));
  actionHelpAbout->setMenuRole(QAction::AboutRole);
  ConnectGuarded(actionHelpAbout, &QAction::triggered, this, [this] { actionHelpAboutExecute(); });

  // The rate box takes digits (and a leading minus) only; the number is
  // checked when the box is left.
  ui->eFPS->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), ui->eFPS));
  ConnectGuarded(ui->eFPS, &QLineEdit::editingFinished, this, [this] { eFPSEditingFinished(); });

  setAcceptDrops(true);
}

// ---------------------------------------------------------------------------
// Recent files

void TForm1::AddRecentFile(const std::string& path) {
  const QString file = QString::fromStdString(path);
  FRecentFiles.removeAll(file);
  FRecentFiles.prepend(file);
  while (FRecentFiles.size() > kMaxRecentFiles) FRecentFiles.removeLast();
  FillRecentFilesMenu();
}

void TForm1::FillRecentFilesMenu() {
  menuFileRecent->clear();
  for (int i = 0; i < FRecentFiles.size(); ++i) {
    const QString file = FRecentFiles[i];
    QAction* entry = menuFileRecent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(file));
    entry->setObjectName(QStringLiteral("menuFileRecent%1").arg(i));
    ConnectGuarded(entry, &QAction::triggered, this, [this, file] { OpenModelFile(file.toStdString()); });
  }
  menuFileRecent->setEnabled(!FRecentFiles.isEmpty());
}

// ---------------------------------------------------------------------------
// Help > About

void TForm1::actionHelpAboutExecute() {
  QMessageBox box(QMessageBox::Information, QStringLiteral("About Pelorim"),
                  QStringLiteral("<b>Pelorim v1.00</b>"), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("AboutBox"));
  box.setInformativeText(QStringLiteral(
      "A viewer and small editor for MD3 models of Quake III engine games, set up for "
      "\"Wolfenstein - Enemy Territory\".\n\nBuilt with Qt %1, libzip and libjpeg-turbo.")
                             .arg(QString::fromLatin1(qVersion())));
  box.exec();
}

// ---------------------------------------------------------------------------
// The window as the user left it

void TForm1::RestoreWindowState(const std::string& geometry, int page) {
  if (!geometry.empty()) restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
  FRestorePage = page;
}

// ---------------------------------------------------------------------------
// Drag and drop: a model loads as from File, an archive opens the picker on it.

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  const std::optional<QString> file = DroppedFile(event->mimeData());
  if (file && DropKind(*file) != TDropKind::None) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<QString> file = DroppedFile(event->mimeData());
  if (!file) return;
  const TDropKind kind = DropKind(*file);
  if (kind == TDropKind::None) return;
  event->acceptProposedAction();
  const std::string path = QFile::encodeName(*file).toStdString();
  // After the drop has ended: the picker and message boxes run their own loops.
  QMetaObject::invokeMethod(
      this,
      [this, kind, path] {
        RunGuarded(this, [this, kind, path] {
          if (kind == TDropKind::Archive) {
            LoadFromMapArchive(path);
            return;
          }
          OpenModelFile(path);
        });
      },
      Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// The rate box

void TForm1::eFPSEditingFinished() {
  // Raises "'<text>' is not a valid integer value" for what is no number.
  TimerFPS.SetInterval(RateTextInterval(ui->eFPS->text().toStdString()));
}
