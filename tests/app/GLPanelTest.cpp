// The 3D view's panel: it shows the frames TOGL presents and reports the
// pointer and size events the window's navigation handlers need.
#include "app/GLPanel.h"
#include "gfx/uOpenGL.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

TEST(GLPanel, ShowsPresentedFramesAndReportsPointerEvents) {
  TGLPanel panel;
  panel.resize(120, 90);
  std::vector<std::tuple<Qt::MouseButtons, Qt::KeyboardModifiers, int, int>> moves;
  int doubleClicks = 0;
  QSize resized;
  panel.OnMouseMove = [&](Qt::MouseButtons b, Qt::KeyboardModifiers m, int x, int y) { moves.emplace_back(b, m, x, y); };
  panel.OnDoubleClick = [&] { ++doubleClicks; };
  panel.OnResize = [&](int w, int h) { resized = QSize(w, h); };
  panel.show();
  EXPECT_EQ(resized, QSize(120, 90));

  TOGL ogl;
  ogl.Resize(panel.width(), panel.height());
  ogl.InitContext(&panel);
  ASSERT_TRUE(ogl.IsReady());
  // The default state presents its cleared frame at once.
  EXPECT_EQ(panel.Frame().size(), QSize(120, 90));
  EXPECT_EQ(panel.Frame().pixel(60, 45) & 0xffffff, 0u);

  QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), QPointF(30, 40), Qt::NoButton, Qt::RightButton,
                   Qt::ShiftModifier);
  QCoreApplication::sendEvent(&panel, &move);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], std::make_tuple(Qt::MouseButtons(Qt::RightButton), Qt::KeyboardModifiers(Qt::ShiftModifier), 30, 40));
  // Only the left button double-clicks; the right one turns the model.
  for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::LeftButton}) {
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &dbl);
  }
  EXPECT_EQ(doubleClicks, 1);
  panel.resize(200, 150);
  EXPECT_EQ(resized, QSize(200, 150));
}
