#include "app/GLPanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

TGLPanel::TGLPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("glPanel"));
  // Every movement counts, not only drags; the frame covers the whole panel.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
}

void TGLPanel::SetHint(const QString& hint) {
  if (hint == FHint) return;
  FHint = hint;
  update();
}

void TGLPanel::ShowFrame(const QImage& frame) {
  FFrame = frame;
  ++FFramesShown;
  update();
}

void TGLPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Until the first frame of the current size arrives, what the frame does
  // not cover is the clear colour.
  painter.fillRect(rect(), Qt::black);
  painter.drawImage(QPoint(0, 0), FFrame);
  if (FHint.isEmpty()) return;
  painter.setPen(Qt::white);
  painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, FHint);
}

void TGLPanel::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) {
    const QPoint position = event->position().toPoint();
    OnMouseMove(event->buttons(), event->modifiers(), position.x(), position.y());
  }
}

void TGLPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click is one of the left button; quick clicks of the right
  // button while turning the model are no double click.
  if (event->button() == Qt::LeftButton && OnDoubleClick) OnDoubleClick();
}

void TGLPanel::keyPressEvent(QKeyEvent* event) {
  if (OnKey && OnKey(event->key())) return event->accept();
  QWidget::keyPressEvent(event);
}

void TGLPanel::resizeEvent(QResizeEvent* event) {
  if (OnResize) OnResize(event->size().width(), event->size().height());
}
