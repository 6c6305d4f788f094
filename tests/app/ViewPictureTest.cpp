// What the View shows besides the model and what leaves it: the overlays
// (wireframe, normals, bounding box), the background choices, and File >
// "Save Picture..." writing the View as a PNG, through the real window.
#include "tests/app/ViewTestSupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace {

const char* const kDownTheZAxis = "[View]\nUpright=0\n";

// A 40 by 40 square at z = 0 facing the camera, every vertex normal along +X
// (packed: latitude 0, longitude a quarter turn); the header's frame box
// from (-30, -30, 0) to (30, 30, 0), wider than the square.
TMd3Builder OverlayModel() {
  TMd3Builder model = SquareModel(20);
  model.Frames[0].MinBounds = {-30, -30, 0};
  model.Frames[0].MaxBounds = {30, 30, 0};
  for (TMD3Vertex& vertex : model.Surfaces[0].Vertices) vertex.Normal = 64;
  return model;
}

// The pixel showing model point (x, y, 0), the camera on the Z axis at
// distance: the view shows distance / 2 units above and below its middle.
QPoint ModelPoint(const QImage& frame, int distance, float x, float y) {
  const double perUnit = static_cast<double>(frame.height()) / distance;
  return QPoint(static_cast<int>(frame.width() / 2.0 + x * perUnit), static_cast<int>(frame.height() / 2.0 - y * perUnit));
}

// Whether a pixel within two of at has the colour: one-pixel lines land on
// either side of a point worked out in model units.
bool ColourNear(const QImage& frame, QPoint at, const std::array<uint8_t, 3>& colour) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (PixelIs(frame, at + QPoint(dx, dy), {colour[0], colour[1], colour[2]}, 8)) return true;
  return false;
}

std::unique_ptr<TForm1> ShownOnTheView(const TProgramFolder& program, const TMd3Builder& model,
                                       const std::string& settings = kDownTheZAxis) {
  auto window = OpenWindow(program, settings);
  LoadModel(*window, program, model);
  Child<QCheckBox>(window.get(), "cbLightingEnabled")->setChecked(false);
  ShowPage(*window, "tabView");
  return window;
}

} // namespace

TEST(ViewOverlays, EachOverlayDrawsItsLinesOverTheModelAndIsKept) {
  TProgramFolder program; // no sky images: black behind the model
  auto window = ShownOnTheView(program, OverlayModel());
  TGLPanel* panel = Panel(*window);
  const int distance = window->View().ZoomDistance;
  const struct {
    const char* Action;
    std::array<uint8_t, 3> Colour;
    std::vector<std::pair<float, float>> Points; // model points on its lines
    const char* Key;
  } overlays[] = {
      // The square's edge and the diagonal its two triangles share.
      {"actionViewWireframe", kWireframeColour, {{20, 0}, {0, 0}, {-10, 10}}, "Wireframe=1"},
      // From the right-hand corners outwards along +X: 8 % of the box's 60.
      {"actionViewNormals", kNormalsColour, {{22.4f, 20}, {22.4f, -20}}, "Normals=1"},
      // The header's box, not the square's.
      {"actionViewBoundingBox", kBoundingBoxColour, {{30, 0}, {0, -30}, {-30, 10}}, "BoundingBox=1"},
  };
  for (const auto& overlay : overlays) {
    SCOPED_TRACE(overlay.Action);
    QAction* entry = Child<QAction>(window.get(), overlay.Action);
    EXPECT_FALSE(entry->isChecked()); // off by default
    QImage frame = ShownFrame(panel);
    for (const auto& [x, y] : overlay.Points) EXPECT_FALSE(ColourNear(frame, ModelPoint(frame, distance, x, y), overlay.Colour));
    entry->trigger();
    frame = ShownFrame(panel);
    for (const auto& [x, y] : overlay.Points) EXPECT_TRUE(ColourNear(frame, ModelPoint(frame, distance, x, y), overlay.Colour)) << x << ", " << y;
    // Over the model, not instead of it.
    EXPECT_TRUE(PixelIs(frame, ModelPoint(frame, distance, 10, -5), kWhite));
  }
  window->close();
  const std::string settings = program.ReadSettings();
  for (const auto& overlay : overlays) EXPECT_NE(settings.find(overlay.Key), std::string::npos) << settings;
  window = ReopenWindow(program);
  for (const auto& overlay : overlays) EXPECT_TRUE(Child<QAction>(window.get(), overlay.Action)->isChecked());
}

TEST(ViewBackground, SkyColourAndCheckerboardAreChosenFromTheViewMenuAndKept) {
  TProgramFolder program;
  auto window = ShownOnTheView(program, SquareModel(5));
  TGLPanel* panel = Panel(*window);
  EXPECT_TRUE(Child<QAction>(window.get(), "actionViewBackgroundSky")->isChecked());
  EXPECT_TRUE(PixelIs(ShownFrame(panel), 2, 2, kBlack)); // the sky's images are missing here

  // Squares of 16 pixels: two neighbours in a row differ, light and dark.
  Child<QAction>(window.get(), "actionViewBackgroundCheckerboard")->trigger();
  QImage frame = ShownFrame(panel);
  const TRgb light{kCheckerLight, kCheckerLight, kCheckerLight}, dark{kCheckerDark, kCheckerDark, kCheckerDark};
  EXPECT_TRUE(PixelIs(frame, 8, 8, light) || PixelIs(frame, 8, 8, dark));
  EXPECT_NE(frame.pixel(8, 8), frame.pixel(8 + kCheckerSquare, 8));
  EXPECT_EQ(frame.pixel(8, 8), frame.pixel(8 + 2 * kCheckerSquare, 8));

  // "Colour...": the colour dialog's choice; cancelled, the background stays.
  QAction* colour = Child<QAction>(window.get(), "actionViewBackgroundColour");
  {
    TModalAnswer<QColorDialog> dialog([](QColorDialog* box) { box->reject(); });
    colour->trigger();
    ASSERT_TRUE(dialog.Answered());
  }
  EXPECT_TRUE(Child<QAction>(window.get(), "actionViewBackgroundCheckerboard")->isChecked());
  EXPECT_EQ(ShownFrame(panel).pixel(8, 8), frame.pixel(8, 8));
  {
    TModalAnswer<QColorDialog> dialog([](QColorDialog* box) {
      box->setCurrentColor(QColor(10, 120, 200));
      box->accept();
    });
    colour->trigger();
    ASSERT_TRUE(dialog.Answered());
  }
  EXPECT_TRUE(colour->isChecked());
  EXPECT_TRUE(PixelIs(ShownFrame(panel), 2, 2, {10, 120, 200}));

  window->close();
  EXPECT_NE(program.ReadSettings().find("Background=#0a78c8"), std::string::npos) << program.ReadSettings();
  window = ReopenWindow(program);
  EXPECT_TRUE(Child<QAction>(window.get(), "actionViewBackgroundColour")->isChecked());
  LoadModel(*window, program, SquareModel(5));
  EXPECT_TRUE(PixelIs(ShownFrame(Panel(*window)), 2, 2, {10, 120, 200}));
  Child<QAction>(window.get(), "actionViewBackgroundSky")->trigger();
  EXPECT_TRUE(PixelIs(ShownFrame(Panel(*window)), 2, 2, kBlack));
}

TEST(ViewPicture, SavePictureWritesTheViewAsPngWithOrWithoutTransparency) {
  TProgramFolder program;
  auto window = ShownOnTheView(program, SquareModel(20), std::string(kDownTheZAxis) + "Background=#204060\n");
  TGLPanel* panel = Panel(*window);
  const std::string first = program.Dir() + "pictures/first.png";
  std::filesystem::create_directories(program.Dir() + "pictures");

  // Through the dialog: it proposes the model's name with the frame, in
  // the model's folder, at the View's size; a size and transparency typed.
  TModalAnswer<QDialog> dialog(
      [&](QDialog* save) {
        auto* file = Child<QLineEdit>(save, "leFile");
        EXPECT_EQ(file->text().toStdString(), program.Dir() + "models/model_frame0.png");
        EXPECT_EQ(Child<QSpinBox>(save, "sbWidth")->value(), panel->width());
        EXPECT_EQ(Child<QSpinBox>(save, "sbHeight")->value(), panel->height());
        EXPECT_EQ(Child<QSpinBox>(save, "sbWidth")->maximum(), 4096);
        file->setText(QString::fromStdString(first));
        Child<QSpinBox>(save, "sbWidth")->setValue(120);
        Child<QSpinBox>(save, "sbHeight")->setValue(90);
        Child<QCheckBox>(save, "cbTransparent")->setChecked(true);
        save->accept();
      },
      10000, [](QDialog* d) { return d->objectName() == "SavePictureDialog"; });
  QAction* save = Child<QAction>(window.get(), "actionFileSavePicture");
  EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  save->trigger();
  ASSERT_TRUE(dialog.Answered());
  QImage picture(QString::fromStdString(first));
  ASSERT_EQ(picture.size(), QSize(120, 90));
  ASSERT_TRUE(picture.hasAlphaChannel());
  EXPECT_EQ(qAlpha(picture.pixel(2, 2)), 0); // nothing drawn there
  EXPECT_EQ(picture.pixel(60, 45), qRgba(255, 255, 255, 255));
  // The view itself is back at its size, with its background.
  EXPECT_EQ(ShownFrame(panel).size(), panel->size());
  EXPECT_TRUE(PixelIs(ShownFrame(panel), 2, 2, {0x20, 0x40, 0x60}));

  // Without transparency the background is in the picture, opaque.
  const std::string second = program.Dir() + "pictures/second.png";
  window->SavePicture({QString::fromStdString(second), 64, 64, false});
  picture = QImage(QString::fromStdString(second));
  ASSERT_EQ(picture.size(), QSize(64, 64));
  EXPECT_EQ(picture.pixel(2, 2), qRgba(0x20, 0x40, 0x60, 255));
  EXPECT_EQ(picture.pixel(32, 32), qRgba(255, 255, 255, 255));
}

namespace {

// How many pixels of the picture are the first tag axis' pure red.
int RedPixels(const QImage& picture) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) & 0xffffff) == 0xff0000) ++count;
  return count;
}

} // namespace

// "Show Tags" stays on in the window; a transparent picture is one to put
// elsewhere, so its tags are off unless the user ticks them again.
TEST(ViewPicture, ATransparentPictureLeavesTheTagsOffUnlessAsked) {
  TProgramFolder program;
  TMd3Builder model = SquareModel(20);
  model.AddTag("tag_weapon", {{5, 5, 0}});
  auto window = ShownOnTheView(program, model);
  ASSERT_TRUE(Child<QCheckBox>(window.get(), "cbShowTags")->isChecked());
  EXPECT_GT(RedPixels(ShownFrame(Panel(*window))), 0);
  const std::string path = program.Dir() + "models/picture.png";

  const struct {
    const char* Name;
    bool Transparent, TagsAgain;
    bool Red;
  } cases[] = {
      {"opaque, tags as the View shows them", false, false, true},
      {"transparent", true, false, false},
      {"transparent, tags asked for", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(path);
    TModalAnswer<QDialog> dialog(
        [&](QDialog* save) {
          QCheckBox* tags = Child<QCheckBox>(save, "cbPictureTags");
          EXPECT_TRUE(tags->isChecked());
          Child<QLineEdit>(save, "leFile")->setText(QString::fromStdString(path));
          Child<QCheckBox>(save, "cbTransparent")->setChecked(c.Transparent);
          EXPECT_EQ(tags->isChecked(), !c.Transparent);
          if (c.TagsAgain) tags->setChecked(true);
          save->accept();
        },
        10000, [](QDialog* d) { return d->objectName() == "SavePictureDialog"; });
    Child<QAction>(window.get(), "actionFileSavePicture")->trigger();
    ASSERT_TRUE(dialog.Answered());
    const QImage picture(QString::fromStdString(path));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(RedPixels(picture) > 0, c.Red);
  }
}
