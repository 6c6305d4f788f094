/*
 * Paints two custom widgets and supplies the helpers that fill, pair and colour the form's input
 * boxes. The combo wrappers and SelectLine block the combo's signals while they change it, so
 * handlers of its change signals don't run for the program's own updates; SetBoxText blocks
 * nothing. The track bar keeps a selection of two positions, which its setters store and its
 * paintEvent turns into a coloured band. The wiring functions connect widgets once and leave the
 * rest to Qt's signals and an event filter.
 */
#include "app/uControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>

#include <algorithm>

TSingleLineCombo::TSingleLineCombo(QWidget* parent) : QComboBox(parent) {}

void TSingleLineCombo::showPopup() {
  // Only the edit part exists; the lines are reached with the arrow keys.
}

void TSingleLineCombo::paintEvent(QPaintEvent*) {
  // Drawn as an edit box: no arrow, since there is no list to open.
  QPainter painter(this);
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
  frame.midLineWidth = 0;
  frame.state |= QStyle::State_Sunken;
  if (!isEditable()) frame.state |= QStyle::State_ReadOnly;
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
  if (isEditable()) return; // the edit child draws the text
  const QRect text = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this).adjusted(2, 0, -2, 0);
  style()->drawItemText(&painter, text, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), currentText(),
                        QPalette::Text);
}

TTrackBar::TTrackBar(QWidget* parent) : QSlider(parent) {}

// The position is stored as given; clamping waits until painting, so the selection may be set
// before the range that holds it.
void TTrackBar::SetSelStart(int position) {
  FSelStart = position;
  update();
}

void TTrackBar::SetSelEnd(int position) {
  FSelEnd = position;
  update();
}

void TTrackBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionSlider option;
  initStyleOption(&option);
  // Asks the style where the handle would stand at a position, so the band's ends meet the
  // handle's centre whatever margins the style keeps.
  const auto handleCentre = [this, &option](int position) {
    QStyleOptionSlider at = option;
    at.sliderPosition = std::clamp(position, minimum(), maximum());
    return style()->subControlRect(QStyle::CC_Slider, &at, QStyle::SC_SliderHandle, this).center().x();
  };
  // The groove alone, drawn as at the minimum: styles that fill the groove up
  // to the handle would hide the selection otherwise.
  QStyleOptionSlider groove = option;
  groove.subControls = QStyle::SC_SliderGroove;
  groove.sliderPosition = groove.upsideDown ? maximum() : minimum();
  style()->drawComplexControl(QStyle::CC_Slider, &groove, &painter, this);
  // An end before the start means no band, while equal ends still give one a pixel wide. The min
  // and max below serve a reversed bar, where the larger position lies further left.
  if (FSelEnd >= FSelStart) {
    const QRect channel = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int left = handleCentre(FSelStart);
    const int right = handleCentre(FSelEnd);
    const QRect band(QPoint(std::min(left, right), channel.top() + 1), QPoint(std::max(left, right), channel.bottom() - 1));
    painter.fillRect(band, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight));
  }
  // The handle comes last so that the band doesn't cover it.
  option.subControls = QStyle::SC_SliderHandle;
  style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

// An index of -1 leaves no line selected.
void SelectLine(QComboBox* list, int index) {
  const QSignalBlocker quiet(list);
  list->setCurrentIndex(index);
}

// setText leaves the cursor at the end, which would scroll a long text to its tail; moving it to 0
// shows the beginning.
void SetBoxText(QLineEdit* box, const QString& text) {
  box->setText(text);
  box->setCursorPosition(0);
}

void TLineEditText::SetText(const std::string& text) {
  SetBoxText(FBox, QString::fromStdString(text));
}

void TComboList::Clear() {
  const QSignalBlocker quiet(FCombo);
  FCombo->clear();
}

// Qt selects the first line added to an empty combo by itself and, in an editable one, overwrites
// the typed text. Both are undone here: with "abc" typed, adding "x" to the empty list leaves
// index -1 and "abc" in the box.
void TComboList::AddLine(const std::string& line) {
  const QSignalBlocker quiet(FCombo);
  const bool first = FCombo->count() == 0;
  const QString editText = FCombo->currentText();
  FCombo->addItem(QString::fromStdString(line));
  if (first) {
    FCombo->setCurrentIndex(-1);
    if (FCombo->isEditable()) FCombo->setEditText(editText);
  }
}

void TComboList::Select(int index) {
  SelectLine(FCombo, index);
}

// In a list that can't be edited, a text matching no line gives -1 from findText and so clears the
// selection.
void TComboList::SetEditText(const std::string& text) {
  const QSignalBlocker quiet(FCombo);
  const QString value = QString::fromStdString(text);
  if (FCombo->isEditable())
    FCombo->setEditText(value);
  else
    FCombo->setCurrentIndex(FCombo->findText(value));
}

void TComboList::SetEnabled(bool enabled) {
  FCombo->setEnabled(enabled);
}

int TComboList::Count() const {
  return FCombo->count();
}

int TComboList::SelectedIndex() const {
  return FCombo->currentIndex();
}

void BindButtonToAction(QAbstractButton* button, QAction* action) {
  QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
  QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
  // enabledChanged reports later changes only, so the present state is copied once.
  button->setEnabled(action->isEnabled());
}

namespace {

// Up and Down in the edit box step its up-down, as its arrows would.
class TUpDownKeys : public QObject {
public:
  // The edit box owns the filter, which therefore needs no delete and ends with the box.
  TUpDownKeys(QLineEdit* edit, QSpinBox* upDown) : QObject(edit), FUpDown(upDown) { edit->installEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        FUpDown->stepBy(key == Qt::Key_Up ? 1 : -1);
        // Returning true consumes the key, so the edit box doesn't handle it as well.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QSpinBox* FUpDown;
};

} // namespace

// Steps travel to the text through setText, which doesn't raise textEdited, so they don't come
// back.
void AttachUpDown(QLineEdit* edit, QSpinBox* upDown) {
  new TUpDownKeys(edit, upDown);
  QObject::connect(upDown, &QSpinBox::valueChanged, edit,
                   [edit](int position) { edit->setText(QString::number(position)); });
  QObject::connect(edit, &QLineEdit::textEdited, upDown, [upDown](const QString& text) {
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    // Unfinished or out-of-range typing leaves the up-down at its last value.
    if (!isNumber || value < upDown->minimum() || value > upDown->maximum()) return;
    // Without the blocker the new value would rewrite the text under the user's cursor: typing
    // "007" sets 7, if that is in range, and the box still reads "007".
    const QSignalBlocker quiet(upDown);
    upDown->setValue(value);
  });
}

namespace {
void UseWindowColour(QWidget* box) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  box->setPalette(palette);
}
} // namespace

// Searches all depths below root, judging each box as it is now; one that becomes read-only later
// isn't recoloured until another call.
void ShowReadOnlyInWindowColour(QWidget* root) {
  for (QLineEdit* box : root->findChildren<QLineEdit*>())
    if (box->isReadOnly()) UseWindowColour(box);
  for (QPlainTextEdit* box : root->findChildren<QPlainTextEdit*>())
    if (box->isReadOnly()) UseWindowColour(box);
  for (TSingleLineCombo* box : root->findChildren<TSingleLineCombo*>())
    if (!box->isEditable()) UseWindowColour(box);
}
