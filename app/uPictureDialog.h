#pragma once
// File > "Save Picture...": the dialog that asks where the picture of the
// View goes, its size, whether its background is transparent and whether
// the tags show in it.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QSpinBox;

// What the picture is to be: a PNG file, its width and height in pixels (1 to
// kLargestPicture), alpha 0 where nothing is drawn when transparent, the
// tags' axes and the origin drawn over the model or not.
struct TPictureOptions {
  QString Path;
  int Width = 0;
  int Height = 0;
  bool Transparent = false;
  bool Tags = false;
};

class TPictureDialog : public QDialog {
public:
  // Opens with proposed: its path, the View's size, its transparency and
  // tags. A transparent picture is one to put elsewhere: choosing it turns
  // the tags off, and the user may turn them on again.
  TPictureDialog(QWidget* parent, const TPictureOptions& proposed);

  TPictureOptions Options() const;

  // Save without a file name keeps the dialog open, the file box focused.
  void accept() override;

private:
  void Browse();

  QLineEdit* leFile;
  QSpinBox* sbWidth;
  QSpinBox* sbHeight;
  QCheckBox* cbTransparent;
  QCheckBox* cbTags;
};
