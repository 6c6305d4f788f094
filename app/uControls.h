#pragma once
// The window's kinds of control, mapped onto Qt widgets, and the adapters
// through which the model writes into them.

#include "model/ModelControls.h"

#include <QComboBox>
#include <QSlider>

class QAbstractButton;
class QAction;
class QLineEdit;
class QSpinBox;

// The single-line combo box: only its edit part shows, and the arrow keys (or
// the mouse wheel) step through its lines, each step a user selection
// (QComboBox::activated). It never opens a list. Read-only unless made
// editable.
class TSingleLineCombo : public QComboBox {
  Q_OBJECT

public:
  explicit TSingleLineCombo(QWidget* parent = nullptr);

  void showPopup() override;

protected:
  void paintEvent(QPaintEvent* event) override;
};

// The track bar: a slider that can show a range of its positions as a
// highlighted band in its groove, its selection (the current-frame bar shows
// the animation's start-end range that way). A selection whose end lies before
// its start shows no band.
class TTrackBar : public QSlider {
  Q_OBJECT

public:
  explicit TTrackBar(QWidget* parent = nullptr);

  void SetSelStart(int position);
  void SetSelEnd(int position);
  int SelStart() const { return FSelStart; }
  int SelEnd() const { return FSelEnd; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int FSelStart = 0;
  int FSelEnd = 0;
};

// Selects line index (-1: none) as the program does: no user-selection
// handler runs.
void SelectLine(QComboBox* list, int index);

// A labelled edit box's text, shown from its first character.
void SetBoxText(QLineEdit* box, const QString& text);

// The model's text box over a QLineEdit.
class TLineEditText : public IMD3TextBox {
public:
  explicit TLineEditText(QLineEdit* box) : FBox(box) {}
  void SetText(const std::string& text) override;

private:
  QLineEdit* FBox;
};

// The model's list over a QComboBox. Nothing the program does to the list
// emits the combo box's signals: handlers connected to them run on the user's
// selections only, as the window's selection handlers must.
class TComboList : public IMD3List {
public:
  explicit TComboList(QComboBox* combo) : FCombo(combo) {}
  void Clear() override;
  // Appending selects nothing (Qt would select the first line added).
  void AddLine(const std::string& line) override;
  void Select(int index) override;
  // The edit part's text; a list without one selects the line of that text.
  void SetEditText(const std::string& text) override;
  void SetEnabled(bool enabled) override;
  int Count() const override;
  int SelectedIndex() const override;

private:
  QComboBox* FCombo;
};

// A button bound to a command: clicking runs the command, and the button is
// enabled exactly when the command is. The button keeps its own caption.
void BindButtonToAction(QAbstractButton* button, QAction* action);

// An edit box with its attached up-down control: a step of the up-down writes
// its position into the box, and a typed integer within the up-down's range
// becomes its position, so that the next step starts from the typed value.
// The Up and Down keys in the box step the up-down.
void AttachUpDown(QLineEdit* edit, QSpinBox* upDown);

// Read-only boxes (line edits, text boxes, single-line combos) below root
// take the window colour as their background.
void ShowReadOnlyInWindowColour(QWidget* root);
