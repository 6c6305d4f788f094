#pragma once
// The 3D view's panel: shows the frames TOGL presents and reports the
// pointer and size events the window's navigation handlers need. It fills
// the group gbOGL; its size is the size of the drawing area. A click gives
// it the keyboard focus, and the keys pressed while it has it go to the
// window; while it shows no model a hint says how to get one.

#include "gfx/uOpenGL.h"

#include <QImage>
#include <QWidget>

#include <functional>

class TGLPanel : public QWidget, public IGLWindow {
public:
  explicit TGLPanel(QWidget* parent = nullptr);

  // IGLWindow
  void ShowFrame(const QImage& frame) override;

  // The hint written over the frame; empty for none.
  void SetHint(const QString& hint);
  const QString& Hint() const { return FHint; }

  // The frame shown last.
  const QImage& Frame() const { return FFrame; }
  // How many frames were presented: what a command costs in drawing.
  int FramesShown() const { return FFramesShown; }

  // Bound by the window. Every pointer movement over the panel, with or
  // without a button, reports the held buttons, the modifiers and the
  // position in the panel's pixels.
  std::function<void(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y)> OnMouseMove;
  std::function<void()> OnDoubleClick; // left button only
  std::function<void(int width, int height)> OnResize;
  // A key pressed while the panel has the focus: true when it was used.
  std::function<bool(int key)> OnKey;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QImage FFrame;
  QString FHint;
  int FFramesShown = 0;
};
