#pragma once
// The 3D view of a shown main window: a model loaded through the window's own
// "&Load MD3 From File..." command, the pages, the picture on the view's
// panel, and pointer and wheel events sent to the panel as the toolkit
// delivers them.

#include "app/GLPanel.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pixels.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMouseEvent>
#include <QTabWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// A square from -half to half in x and y at z = 0 whose front faces the
// camera (clockwise on the screen), the same in each of frames frames.
inline TMd3Builder SquareModel(float half, int frames = 1) {
  TMd3Builder model;
  model.AddFrames(frames);
  model.AddSurface("square")
      .AddVertex({-half, half, 0}, 0, 0)
      .AddVertex({half, half, 0}, 1, 0)
      .AddVertex({half, -half, 0}, 1, 1)
      .AddVertex({-half, -half, 0}, 0, 1)
      .AddTriangle(0, 1, 2)
      .AddTriangle(0, 2, 3);
  return model;
}

// Writes model into the program folder and loads it through the open dialog.
inline void LoadModel(TForm1& window, const TProgramFolder& program, const TMd3Builder& model) {
  const std::string path = program.WriteFile("models/model.md3", model.Build());
  TModalAnswer<QFileDialog> dialog([&path](QFileDialog* open) { Choose(open, path); });
  Child<QAction>(&window, "actionFileLoad")->trigger();
  ASSERT_TRUE(dialog.Answered());
}

// Makes page the active page as a click on its tab would.
inline void ShowPage(TForm1& window, const char* page) {
  Child<QTabWidget>(&window, "pcTabs")->setCurrentWidget(Child<QWidget>(&window, page));
}

inline TGLPanel* Panel(TForm1& window) { return Child<TGLPanel>(&window, "glPanel"); }

// Commands ask for a frame and the event loop draws it when it comes round.
// This lets that turn come (the queued calls only, no timer), so the panel
// and the context hold what the commands before left.
inline void DrawRequestedFrame() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }
inline const QImage& ShownFrame(TGLPanel* panel) {
  DrawRequestedFrame();
  return panel->Frame();
}

// A pointer movement over the panel to (x, y) with buttons held.
inline void MovePointer(TGLPanel* panel, int x, int y, Qt::MouseButtons buttons = Qt::NoButton,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF local(x, y);
  QMouseEvent event(QEvent::MouseMove, local, panel->mapToGlobal(local), Qt::NoButton, buttons, modifiers);
  QApplication::sendEvent(panel, &event);
}

inline void DoubleClick(TGLPanel* panel) {
  const QPointF local(10, 10);
  QMouseEvent event(QEvent::MouseButtonDblClick, local, panel->mapToGlobal(local), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(panel, &event);
}

// The wheel turned by angle (120 is one notch; positive turns away from the
// user) with the pointer in the middle of widget. (Qt hands a wheel event the
// controls below the pointer leave alone on to their parents only when it
// comes from the window system; a test gives the main window its own.)
inline void TurnWheel(QWidget* widget, int angle) {
  const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

