/*
 * Builds the form for saving a picture and turns its widgets into a TPictureOptions on demand. The
 * constructor fills the widgets from the proposed options, and from then on the widgets hold the
 * state: Options() reads them afresh on each call, also for the check in accept(). Browse() merely
 * writes a path into the file box, so a chosen file and a typed one take the same way.
 */
#include "app/uPictureDialog.h"

#include "view/uPicture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

TPictureDialog::TPictureDialog(QWidget* parent, const TPictureOptions& proposed) : QDialog(parent) {
  setObjectName(QStringLiteral("SavePictureDialog"));
  setWindowTitle(QStringLiteral("Save Picture"));
  leFile = new QLineEdit(proposed.Path, this);
  leFile->setObjectName(QStringLiteral("leFile"));
  leFile->setMinimumWidth(360);
  auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
  browse->setObjectName(QStringLiteral("bBrowse"));
  connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
  auto* file = new QHBoxLayout;
  file->addWidget(leFile);
  file->addWidget(browse);

  const auto size = [this](const char* name, int value) {
    auto* box = new QSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    // The range is set before the value because QSpinBox clamps to its current range, which ends
    // at 99 by default: a proposed 1920 would become 99.
    box->setRange(1, kLargestPicture);
    box->setValue(value);
    box->setSuffix(QStringLiteral(" px"));
    return box;
  };
  sbWidth = size("sbWidth", proposed.Width);
  sbHeight = size("sbHeight", proposed.Height);
  cbTransparent = new QCheckBox(QStringLiteral("Transparent background"), this);
  cbTransparent->setObjectName(QStringLiteral("cbTransparent"));
  cbTransparent->setChecked(proposed.Transparent);
  cbTags = new QCheckBox(QStringLiteral("Tags"), this);
  cbTags->setObjectName(QStringLiteral("cbPictureTags"));
  // The toggle handler is connected below and does not see the setChecked above, so a dialog that
  // opens transparent has to clear the tags here.
  cbTags->setChecked(proposed.Tags && !proposed.Transparent);
  connect(cbTransparent, &QCheckBox::toggled, this, [this](bool transparent) {
    if (transparent) cbTags->setChecked(false);
  });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("File:"), file);
  form->addRow(QStringLiteral("Width:"), sbWidth);
  form->addRow(QStringLiteral("Height:"), sbHeight);
  form->addRow(cbTransparent);
  form->addRow(cbTags);
  form->addRow(buttons);
}

TPictureOptions TPictureDialog::Options() const {
  // Trimming makes a path of blanks count as empty in accept().
  return {leFile->text().trimmed(), sbWidth->value(), sbHeight->value(), cbTransparent->isChecked(),
          cbTags->isChecked()};
}

void TPictureDialog::accept() {
  if (Options().Path.isEmpty()) {
    leFile->setFocus();
    return;
  }
  QDialog::accept();
}

void TPictureDialog::Browse() {
  QFileDialog dialog(this, QStringLiteral("Save Picture As"));
  dialog.setObjectName(QStringLiteral("SaveDialogPicture"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("PNG image (*.png)"));
  // A name entered without an extension, such as shot, comes back as shot.png.
  dialog.setDefaultSuffix(QStringLiteral("png"));
  dialog.selectFile(leFile->text());
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    leFile->setText(dialog.selectedFiles().first());
}
