// The main window's editing: adding tags from a tag file or by hand (the
// "Adding Tags" group of the Tags page, hidden), renaming a surface's shader
// in the shader-name box of the Surfaces page, and Save As, which writes any
// loaded model as an MD3 or as the game's compressed form (MDC), converting
// it where it was read in the other.
//
// Names typed into the window are stored one byte per character (Latin-1),
// as the pages show the names of a file.

#include "app/Unit1.h"

#include "app/uControls.h"
#include "check/SaveWarnings.h"
#include "model/NumberFormat.h"
#include "model/uMD3.h"
#include "model/uMDC.h"
#include "ui_Unit1.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

// A name typed into the window as the bytes of its field.
std::string FieldBytes(const QString& text) {
  return text.toLatin1().toStdString();
}

const QString kMD3Filter = QStringLiteral("Quake 3 model (*.MD3)");
const QString kMDCFilter = QStringLiteral("Compressed Quake 3 model (*.MDC)");

// The save dialog: it asks before an existing file is replaced, and takes a
// file name only in a folder that exists. The filter chosen gives the
// suffix a name without one gets.
class TSaveModelDialog : public QFileDialog {
public:
  explicit TSaveModelDialog(QWidget* parent) : QFileDialog(parent, QStringLiteral("Select a model to save")) {
    setObjectName(QStringLiteral("SaveDialogModel"));
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilters({kMD3Filter, kMDCFilter});
    setDefaultSuffix(QStringLiteral("MD3"));
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
      setDefaultSuffix(filter == kMDCFilter ? QStringLiteral("MDC") : QStringLiteral("MD3"));
    });
  }

  // The extension of the name decides; a name with another one is written
  // in the format of the filter.
  TModelFormat Format() const {
    const QString suffix = QFileInfo(selectedFiles().value(0)).suffix().toLower();
    if (suffix == QStringLiteral("md3")) return TModelFormat::MD3;
    if (suffix == QStringLiteral("mdc")) return TModelFormat::MDC;
    return selectedNameFilter() == kMDCFilter ? TModelFormat::MDC : TModelFormat::MD3;
  }

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !QFileInfo(files.first()).dir().exists()) {
      QMessageBox::warning(this, windowTitle(),
                           files.first() + QStringLiteral("\nPath does not exist.\nCheck the path and try again."));
      return;
    }
    QFileDialog::accept();
  }
};

} // namespace

void TForm1::ConnectEditHandlers() {
  const auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
    ConnectGuarded(sender, signal, this, [this, handler] { (this->*handler)(); });
  };
  on(ui->actionFileSaveAs, &QAction::triggered, &TForm1::actionFileSaveAsExecute);
  on(ui->bTagFilename, &QPushButton::clicked, &TForm1::bTagFilenameClick);
  on(ui->bTagAddManually, &QPushButton::clicked, &TForm1::bTagAddManuallyClick);
  // The box applies exactly what the user typed: no completion from its lines.
  ui->cbNamesShaders->setCompleter(nullptr);
  // The file's 64-byte field holds 63 bytes and its closing zero.
  ui->cbNamesShaders->lineEdit()->setMaxLength(static_cast<int>(TMD3::MaxNameBytes));
  QLineEdit* shaderName = ui->cbNamesShaders->lineEdit();
  on(shaderName, &QLineEdit::returnPressed, &TForm1::cbNamesShadersKeyDown);
  // The user's changes only: typing, and stepping to another line with the
  // arrow keys. Filling the box for a newly chosen surface is neither.
  on(shaderName, &QLineEdit::textEdited, &TForm1::cbNamesShadersChange);
  on(ui->cbNamesShaders, &QComboBox::activated, &TForm1::cbNamesShadersChange);
}

bool TForm1::LoadModelRecords(const std::string& path) {
  // The loader empties the model before anything else, even when it fails.
  EnableModelCommands(false);
  const bool loaded = Model.LoadFromFile(path);
  FModelFile = loaded ? path : std::string();
  EnableModelCommands(loaded);
  return loaded;
}

void TForm1::actionFileSaveAsExecute() {
  TSaveModelDialog dialog(this);
  // The model's own name in its folder; a compressed model is offered as an
  // MD3, its name with that extension.
  dialog.setDirectory(SaveFolder());
  const std::filesystem::path name = std::filesystem::path(FModelEntry).filename();
  const bool compressed = std::equal(Model.FileIdent, Model.FileIdent + sizeof Model.FileIdent, kMDCIdent);
  dialog.selectFile(QString::fromStdString(compressed ? name.stem().string() + ".md3" : name.string()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = dialog.selectedFiles().first().toStdString();
  if (!ConfirmSaveWarnings(path, dialog.Format())) return;
  Model.SaveToFile(path, dialog.Format());
  ModelSaved(path);
}

// What the engine of the game the file lands in (else the session's) will
// refuse, and what the format loses, asked about before writing: true to
// write.
bool TForm1::ConfirmSaveWarnings(const std::string& path, TModelFormat format) {
  const TEngineRules& rules = RulesOf(EngineOfSavedPath(path).value_or(FSession->Engine()));
  const std::vector<std::string> warnings = SaveWarnings(Model.Header, format, rules);
  if (warnings.empty()) return true;
  QString text = QStringLiteral("Checked for %1:").arg(QString::fromUtf8(rules.Title.data(), rules.Title.size()));
  for (const std::string& warning : warnings) text += QStringLiteral("\n- ") + QString::fromStdString(Latin1ToUtf8(warning));
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Save As"), text + QStringLiteral("\n\nSave anyway?"),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("SaveWarningsBox"));
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

// ---------------------------------------------------------------------------
// Adding tags

void TForm1::bTagFilenameClick() {
  // 1.
  const QString path = ExecuteOpenDialog({.Title = QStringLiteral("Select model-tags to import"),
                                          .Name = QStringLiteral("OpenDialogTags"),
                                          .Filter = QStringLiteral("Quake 3 model Tags  (*.tag)"),
                                          .Suffix = QStringLiteral("TAG")});
  if (path.isEmpty()) return;
  // 2.
  SetBoxText(ui->leTagFilename, QFileInfo(path).fileName());
  // 3. A file that cannot be opened ends the command here, with its error.
  Model.ImportTags(path.toStdString());
  // 4. Also when the file held no tags.
  MarkModelEdited();
  SetStatusText(QStringLiteral("Tags added from ") + path);
}

void TForm1::bTagAddManuallyClick() {
  // 1.
  SetStatusText(QString());
  // 2.
  const std::optional<float> x = ParseDecimal(ui->leTagOriginX->text().toStdString());
  const std::optional<float> y = ParseDecimal(ui->leTagOriginY->text().toStdString());
  const std::optional<float> z = ParseDecimal(ui->leTagOriginZ->text().toStdString());
  // 3. The boxes keep what was typed.
  if (!x || !y || !z) {
    SetStatusText(QStringLiteral("Error converting user-input data"));
    return;
  }
  // 4.
  Model.AddTag(TMD3::StandardTag(FieldBytes(ui->leTagName->text()), {*x, *y, *z}));
  // 5. The tag lists are not filled again; the view uses the tag when it next draws.
  MarkModelEdited();
  for (QLineEdit* box : {ui->leTagName, ui->leTagOriginX, ui->leTagOriginY, ui->leTagOriginZ}) box->clear();
  SetStatusText(QStringLiteral("New tag added"));
}

// Until the next load or save, the caption says that the model holds more
// than its file.
void TForm1::MarkModelEdited() {
  ui->gbMD3->setTitle(ui->gbMD3->title() + QStringLiteral("*"));
  SetModified(true);
  ShowProblems();
}

// ---------------------------------------------------------------------------
// Renaming a surface's shader: the materials are resolved again at once, so
// that the Surfaces page, the View and the Problems page show what the new
// name gives; the status bar confirms it and the title marks the model
// unsaved.

void TForm1::cbNamesShadersKeyDown() {
  if (ui->cbConfirmChanges->isChecked()) RenameSelectedShader();
}

void TForm1::cbNamesShadersChange() {
  if (!ui->cbConfirmChanges->isChecked()) RenameSelectedShader();
}

void TForm1::RenameSelectedShader() {
  const int surface = ui->cbNamesSurfaces->currentIndex();
  if (surface < 0) return;
  const QString name = ui->cbNamesShaders->currentText();
  Model.SetShaderName(surface, FieldBytes(name));
  SetModified(true);
  // The page is filled again from the model; the box keeps what the user
  // is typing, and where.
  QLineEdit* box = ui->cbNamesShaders->lineEdit();
  const int cursor = box->cursorPosition();
  UpdateMaterials();
  ui->cbNamesShaders->setEditText(name);
  box->setCursorPosition(cursor);
  Confirm(QStringLiteral("Shader of surface %1 renamed to \"%2\"").arg(ui->cbNamesSurfaces->currentText(), name));
}
