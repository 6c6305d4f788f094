// The information pages' companion lists, driven with the keyboard as a user
// does, and the Help page.
#include "tests/app/AppTestSupport.h"
#include "tests/support/Md3Builder.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Loads a model of frames x tags straight through the model, which writes
// into the window's bound lists, and shows page.
void Load(TForm1& window, const TProgramFolder& program, int frames, int tags, const char* page) {
  // The builder makes the file in memory, so each test picks its own numbers. With 3 frames and 0
  // tags the frame lists get entries 0 to 2 and the tag lists stay empty.
  TMd3Builder model;
  model.AddFrames(frames);
  // The names count from tag0, so an index in the names list is also the number in the tag's name.
  for (int k = 0; k < tags; ++k) model.AddTag("tag" + std::to_string(k));
  // ASSERT_TRUE returns from the function it stands in, which must therefore be void. Model is a
  // global here, not a member of the window passed in.
  ASSERT_TRUE(Model.LoadFromFile(program.WriteFile("m.md3", model.Build())));
  // The page is shown only after the load, so the keys that follow go to lists that are filled and
  // on the current page.
  auto* tabs = Child<QTabWidget>(&window, "pcTabs");
  tabs->setCurrentWidget(Child<QWidget>(&window, page));
}

// The user steps through a list with the arrow keys.
void Step(TForm1& window, const char* list, Qt::Key key, int times = 1) {
  auto* combo = Child<QComboBox>(&window, list);
  // A key press on a closed combo box moves its selection and emits activated, as a user's choice
  // does. setCurrentIndex emits only the index change, so stepping by code would not exercise the
  // handling of user choices. A step past the last entry leaves the selection where it is.
  for (int i = 0; i < times; ++i) QTest::keyClick(combo, key);
}

// Gives the current index of each named list, in the order of the names, so that one comparison
// checks a whole group of companions. A list with nothing selected gives -1.
std::vector<int> Selected(const TForm1& window, std::initializer_list<const char*> lists) {
  std::vector<int> lines;
  for (const char* list : lists) lines.push_back(Child<QComboBox>(&window, list)->currentIndex());
  return lines;
}

// The order fixes the places in the expected vectors: cbBBMaxFrames is third, so a change to it
// alone shows up at index 2.
const std::initializer_list<const char*> kFrameLists = {"cbNamesFrames", "cbBBMinFrames", "cbBBMaxFrames",
                                                        "cbOriginFrames", "cbRadiusFrames"};
// The expected vectors read as tag, frame, row, row. The names list has one entry per tag and the
// frame list one per frame, while origins and axes have one per tag of each frame, at row = frame
// x tags + tag. With 3 tags, tag 1 of frame 1 is row 1 x 3 + 1 = 4.
const std::initializer_list<const char*> kTagLists = {"cbNamesTags", "cbTagFrameNr", "cbTagOrigins", "cbTagAxis"};

// Each element is one line of the Help text. Literals that follow each other without a comma join
// into one line, so a comma added or lost shifts every line after it. The empty strings are blank
// lines of the text and count in the comparison.
const char* const kHelpLines[] = {
    "Loading and displaying an MD3-model is straightforward.. Texturing the model is more complicated, "
    "because all needed textures have to be found.",
    "Textures can come from several locations: the game (every archive and loose file of the game folder, "
    "and of the mod), a map's PK3 or a local directory..",
    "Like in the game, textures can also be replaced by shaders (if such a shader should exist).. In this "
    "case, the replacement-shader has to be found first.",
    "Shaders can also come from different locations: the game, any custom pk3, a local directory "
    "(Model-directory, a skin-file or from the \"ShaderList\").",
    "Pelorim searches for all needed files.. If it cannot find what it needs, the surface gets the game's "
    "default image, as in the game.",
    "Game Rules (Settings): a model is drawn and checked by the rules of one engine: Enemy Territory "
    "2.60 for an etmain game and a model opened without a game folder, ET: Legacy for a game folder "
    "with a legacy folder or an etl executable, Quake III (ioquake3) for baseq3, baseoa, missionpack "
    "and main. \"From the game folder\" (the default) chooses so; the other entries choose one engine. "
    "The engines differ in the shader keywords they know, the images they refuse (Enemy Territory "
    "2.60 refuses sides that are not powers of two), the order of archives and loose files, their "
    "default image and their light. The General page and the status bar name the rules in force.",
    "Texture Detail (View): 0 (full, the default) to 3 halves every image that many times, as "
    "players with lower detail see it.",
    "Find Images Beside the Model (View, off by default): also look for a stage's image by its bare "
    "file name beside the model and in the base folder. No engine looks there; an image found only "
    "so is marked \"beside\" on the Surfaces page.",
    "Lighting (checked by default) is the engine's light on a model: in Enemy Territory an ambient "
    "(96, 96, 128) plus (255, 232, 224) times how squarely each vertex faces the light from (-1, 1, "
    "1.25), in 16 steps (64 in ET: Legacy); in Quake III an ambient level 182, plus 150 times how "
    "squarely each vertex faces the light, which comes from (0.45, 0.3, 0.9). Both stand in the "
    "model's own axes. Turning the model with the mouse turns it under this fixed light. It lights "
    "the stages with \"rgbGen lightingDiffuse\", images found without a shader and white surfaces; "
    "unchecked, they are drawn as their images are. Tags and the origin are never lit.",
    "View > Overbright (off by default) draws as the game does full-screen: its light halved and the "
    "finished picture doubled.",
    "pelorim-cli shot, player and thumbnail take --lighting on|off, --ambient A, --directed D, "
    "--light-dir X,Y,Z and --overbright 0|1; shot and player also the game's camera: --camera X,Y,Z "
    "--angles PITCH,YAW,ROLL --fov-x F, or --view testmodel, or --view testgun --gun X,Y,Z. Their "
    "pictures show tags only with --tags on. pelorim-cli --help lists every command's options.",
    "",
    "",
    "An MD3-surface has a shadername assigned..",
    "If that shadername is empty (the game's default image), the surface needs a skinfile (containing a "
    "shadername per surface)..",
    "If a shadername is known for a surface, the \"shader\" has to be found..",
    "The search-order for finding shaders is: Skin, ShaderList, PK3 (if model was loaded from a PK3), "
    "local ModelDir on harddisk, the game (every archive of the game folder)..",
    "The Surfaces page says where each image was read from: an archive and its entry, or a loose file..",
    "Examples:",
    "If You load a model from any PK3, You can overrule any original model-shader by adding a shaderfile "
    "(containing a relevant shader) to the ShaderList.",
    "If You want to see an existing model with Your own textures, You could make a copy of the model in a "
    "local directory, and store Your own textures along in that ",
    "same local directory..(or You could make a skin-file for the model, and load it)..",
    "",
    "",
    "Keys and mouse",
    "Left button + drag: turn the model.. Right button + drag: turn it left/right and roll it (up/down)..",
    "Shift + left drag: move the model.. Ctrl + left drag: move the camera around the model..",
    "Mouse wheel: zoom in & out.. Double-click: reset the view (the model fitted again)..",
    "While the pointer is over the View, the status bar says this in short..",
    "Space: play / pause.. Left / Right arrow: a frame back / on (playback stops).. Home / End: the first "
    "/ last frame.. + / −: frames per second up / down..",
    "1 to 5: camera Front, Back, Left, Right, Top.. 0: Three-Quarter (the view a load shows)..",
    "F5: reload the model and its files.. F1: Help; F1 again, or a click on Help, goes back to the page "
    "You were on..",
    "Ctrl+O: a model from a file.. Ctrl+G: from the game.. Ctrl+P: from a map's PK3.. Ctrl+S: Save As.. "
    "Ctrl+Shift+S: Save Picture.. Ctrl+Q: exit..",
    "The model's origin and any existing tag in the model can act as a pivot-point.. The model's origin "
    "is represented as a tiny yellow dot.",
    "",
    "",
    "Shaders are drawn stage by stage as the game draws them.. Supported are blendFunc, alphaFunc, "
    "depthWrite, depthFunc, sort, rgbGen, alphaGen, tcGen, tcMod, animMap and deformVertexes (View > "
    "Animate Shaders freezes their movement)..",
    "Compressed models (.mdc) open as MD3-models do; Save As writes a model as MD3 or MDC, by the name's "
    "extension or the filter chosen..",
    "File > Load Player... assembles a player (lower, upper and head on their tags) from the game or a "
    "folder: the Player group picks the part the pages show, the skin, the torso and legs animations and "
    "a weapon..",
};

} // namespace

// Covers both directions of the rule: a key press in one list carries the other four along, while
// an index set by code changes that list alone.
TEST(Pages, FrameListsMoveTogetherOnUserSelectionsOnly) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  Load(*window, program, 3, 0, "tabAnimation");
  // A load leaves all five lists on frame 0, the start from which the steps below are counted.
  EXPECT_EQ(Selected(*window, kFrameLists), std::vector<int>(5, 0));

  // The steps start from a different list each time, so the lists are shown to lead one another
  // and not to follow a single master.
  Step(*window, "cbRadiusFrames", Qt::Key_Down, 2);
  EXPECT_EQ(Selected(*window, kFrameLists), std::vector<int>(5, 2));
  // The text is checked as well as the index, because equal indexes alone would not show that the
  // entry holds the third frame's bounds.
  EXPECT_EQ(Child<QComboBox>(window.get(), "cbBBMinFrames")->currentText(), "-3  -3  -3");
  Step(*window, "cbNamesFrames", Qt::Key_Up);
  EXPECT_EQ(Selected(*window, kFrameLists), std::vector<int>(5, 1));
  // End jumps to the last entry, index 2 of 3 frames, so the others must follow a jump from 1 as
  // well as a single step.
  Step(*window, "cbOriginFrames", Qt::Key_End);
  EXPECT_EQ(Selected(*window, kFrameLists), std::vector<int>(5, 2));

  // A selection the program makes moves nothing else.
  Child<QComboBox>(window.get(), "cbBBMaxFrames")->setCurrentIndex(0);
  // Only the third place, cbBBMaxFrames, has gone to 0; the other four keep frame 2 from the End
  // key.
  EXPECT_EQ(Selected(*window, kFrameLists), std::vector<int>({2, 2, 0, 2, 2}));
}

// With 2 frames of 3 tags the origin and axis lists have 6 rows. A row picked there must be split
// into a tag and a frame, and a tag or frame picked must be joined with the other one into a row.
TEST(Pages, TagListsShowOneTagOfOneFrameBothWays) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  Load(*window, program, 2, 3, "tabTags");
  EXPECT_TRUE(Child<QComboBox>(window.get(), "cbTagFrameNr")->isEnabled());

  Step(*window, "cbTagOrigins", Qt::Key_Down, 4); // tag 1 of frame 1
  // Row 4 splits into frame 4 / 3 = 1 and tag 4 % 3 = 1.
  EXPECT_EQ(Selected(*window, kTagLists), std::vector<int>({1, 1, 4, 4}));
  Step(*window, "cbTagAxis", Qt::Key_Up); // tag 0 of frame 1
  // Row 3 is the first row of frame 1, so the tag falls to 0 while the frame stays: 3 / 3 = 1, 3 %
  // 3 = 0.
  EXPECT_EQ(Selected(*window, kTagLists), std::vector<int>({0, 1, 3, 3}));
  Step(*window, "cbNamesTags", Qt::Key_Down, 2); // tag 2, frame 1 stays
  // The names list goes from 0 to 2 and the row is built anew from the frame kept: 1 x 3 + 2 = 5.
  EXPECT_EQ(Selected(*window, kTagLists), std::vector<int>({2, 1, 5, 5}));
  Step(*window, "cbTagFrameNr", Qt::Key_Up); // frame 0, tag 2 stays
  // One frame back takes the row back by the number of tags: 0 x 3 + 2 = 2.
  EXPECT_EQ(Selected(*window, kTagLists), std::vector<int>({2, 0, 2, 2}));
}

TEST(Pages, TagListsOfOneFrameFollowTheNamesWithTheFrameListShut) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  Load(*window, program, 1, 2, "tabTags");
  auto* frames = Child<QComboBox>(window.get(), "cbTagFrameNr");
  EXPECT_EQ(frames->count(), 1);
  // With a single frame there is nothing to choose, so the list keeps its one entry but takes no
  // input.
  EXPECT_FALSE(frames->isEnabled());
  Step(*window, "cbNamesTags", Qt::Key_Down);
  // The disabled frame list still supplies frame 0 to the row: 0 x 2 + 1 = 1.
  EXPECT_EQ(Selected(*window, kTagLists), std::vector<int>({1, 0, 1, 1}));
}

TEST(Pages, ModelWithoutTagsLeavesTheTagListsEmpty) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  Load(*window, program, 2, 0, "tabTags");
  EXPECT_EQ(Child<QLineEdit>(window.get(), "leNumTags")->text(), "0");
  for (const char* list : {"cbNamesTags", "cbTagOrigins", "cbTagAxis"})
    EXPECT_EQ(Child<QComboBox>(window.get(), list)->count(), 0) << list;
  // The frame list is filled from the frames, so it can still be stepped without any tags. The
  // step must not select a row in the lists that have none.
  Step(*window, "cbTagFrameNr", Qt::Key_Down);
  // An empty combo box reports -1, so only the frame list, in second place, shows a real index.
  EXPECT_EQ(Selected(*window, kTagLists), std::vector<int>({-1, 1, -1, -1}));
}

TEST(Pages, HelpHoldsItsTextAndTakesTurnsWithTheModelPages) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  auto* memo = Child<QPlainTextEdit>(window.get(), "MemoHelp");
  QStringList expected;
  // The text holds characters outside ASCII, such as the minus sign in the key list, so it is read
  // as UTF-8.
  for (const char* line : kHelpLines) expected << QString::fromUtf8(line);
  // Comparing lists of lines makes the count and the order of the lines part of the check, blank
  // ones included.
  EXPECT_EQ(memo->toPlainText().split('\n'), expected);
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
  // With the same colour behind the text as around it, and no frame, the memo looks like part of
  // the page.
  EXPECT_EQ(memo->palette().color(QPalette::Base), memo->palette().color(QPalette::Window));

  auto* tabs = Child<QTabWidget>(window.get(), "pcTabs");
  // Reads the tab bar anew at each call and gives the object names of the visible pages from left
  // to right. Hidden pages stay in the tab widget, so count() alone would not tell the two states
  // apart.
  const auto visible = [tabs] {
    QStringList pages;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i)) pages << tabs->widget(i)->objectName();
    return pages;
  };
  const QStringList modelPages = {"tabGeneral", "tabAnimation", "tabTags", "tabSurfaces", "tabProblems", "tabView"};
  auto* help = Child<QAction>(window.get(), "actionHelp");
  // Tags is chosen because it is not the first page: a return that merely showed the first one
  // would fail.
  tabs->setCurrentWidget(Child<QWidget>(window.get(), "tabTags"));

  help->trigger();
  EXPECT_EQ(visible(), QStringList({"tabHelp"}));
  EXPECT_EQ(tabs->currentWidget()->objectName(), "tabHelp");
  // F1 again, or a click that closes Help, returns to the page the user was on.
  help->trigger();
  EXPECT_EQ(visible(), modelPages);
  EXPECT_EQ(tabs->currentWidget()->objectName(), "tabTags");

  // A different page from the first round, so that a remembered page left over from that round
  // would be noticed.
  tabs->setCurrentWidget(Child<QWidget>(window.get(), "tabSurfaces"));
  window->activateWindow();
  // A shortcut is matched only in the active window, and activation comes from the window system
  // some time after the request. Without the wait the F1 press could be lost.
  ASSERT_TRUE(WaitUntil([&window] { return window->isActiveWindow(); }));
  QTest::keyClick(window.get(), Qt::Key_F1);
  EXPECT_EQ(tabs->currentWidget()->objectName(), "tabHelp");
  // In a scroll area such as QPlainTextEdit the viewport receives the mouse events, so the click
  // goes there. The point counts from the viewport's top left corner.
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(200, 100));
  EXPECT_EQ(visible(), modelPages);
  EXPECT_EQ(tabs->currentWidget()->objectName(), "tabSurfaces");
}

TEST(Pages, SurfacesBoxesStretchWithTheWindowAndTheMarkersStay) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  // A tab widget lays out its current page, so the page is made current before its boxes are
  // measured.
  Child<QTabWidget>(window.get(), "pcTabs")->setCurrentWidget(Child<QWidget>(window.get(), "tabSurfaces"));
  // Geometry is relative to the parent widget, so a box that moves together with its parent would
  // show no change here.
  const auto geometry = [&window](const char* name) { return Child<QWidget>(window.get(), name)->geometry(); };
  const QRect file = geometry("cbShaderFile"), preview = geometry("gbTexturePreview"), marker = geometry("shapeShaderFile");
  window->resize(window->width() + 200, window->height());
  // The layout may follow the resize later, so the test waits until the file list has taken up the
  // whole 200 pixels. The checks after it then read settled positions.
  ASSERT_TRUE(WaitUntil([&] { return geometry("cbShaderFile").width() == file.width() + 200; }));
  // translated() keeps the size, so the preview must move right by 200 without growing.
  EXPECT_EQ(geometry("gbTexturePreview"), preview.translated(200, 0));
  EXPECT_EQ(geometry("shapeShaderFile"), marker);
}

TEST(Pages, SurfacesMarkersStandWhereTheyLeadIntoTheirGroups) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  // The positions are pixels inside each widget's own parent, not inside the window.
  const struct {
    const char* Name;
    int X, Top;
  } markers[] = {
      {"shapeSurfaceShader", 147, 41}, {"shapeShaderFile", 147, 89},    {"shapeSkinFile", 148, 187},
      {"shapeSkinShader", 147, 199},   {"shapeShaderlistIn", 148, 254}, {"shapeShaderlistOut", 148, 265},
      {"shapeShaderlistShader", 147, 277}, {"shapeShaderFileIn", 148, 305}, {"shapeShaderFileOut", 148, 316},
      {"shapeShaderTexture", 147, 328}, {"shapeMD3Shader", 96, 41},     {"shapeMD3Texture", 96, 138},
      {"shapeMD3TextureIn", 108, 393}, {"lDivider", 0, 152},            {"lDividerMD3", 16, 168},
      {"lDividerExternal", 16, 179},
  };
  for (const auto& m : markers) {
    const QRect at = Child<QWidget>(window.get(), m.Name)->geometry();
    // Only the corner is compared, not the size. EXPECT lets the loop go on, so one run names
    // every marker that is out of place.
    EXPECT_EQ(at.topLeft(), QPoint(m.X, m.Top)) << m.Name;
  }
}
