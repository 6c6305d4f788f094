// The habits of a desktop program in the real window: shortcuts, recent
// files, the window kept as it was left, About, files dropped onto the
// window, and a rate box that takes numbers only.
#include "app/uProblemsPage.h"
#include "archive/Unit2.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Pk3Builder.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

QString Text(const TForm1& window, const char* box) { return Child<QLineEdit>(&window, box)->text(); }

// A drag of one local file entering the window and, when accepted, dropped.
bool Drop(TForm1& window, const std::string& path) {
  // The drag events keep only a pointer to this data, so it has to outlive both of them.
  // sendEvent() delivers at once, which makes a local object enough.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  const QPoint at(window.width() / 2, window.height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  // Qt delivers a drop only where the drag was accepted on entering, so a refusal here ends the
  // attempt. The result is false whether the window refused the drag or the drop.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  return drop.isAccepted();
}

} // namespace

TEST(Habits, ShortcutsReachTheirCommands) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  const struct {
    const char* Action;
    QKeySequence Keys;
  } shortcuts[] = {{"actionFileLoad", QKeySequence(Qt::CTRL | Qt::Key_O)},
                   {"actionFileLoadfrompk3", QKeySequence(Qt::CTRL | Qt::Key_G)},
                   {"actionFileLoadfrommappk3", QKeySequence(Qt::CTRL | Qt::Key_P)},
                   {"actionFileSaveAs", QKeySequence(Qt::CTRL | Qt::Key_S)},
                   {"actionFileExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                   {"actionHelp", QKeySequence(Qt::Key_F1)}};
  for (const auto& s : shortcuts) EXPECT_EQ(Child<QAction>(window.get(), s.Action)->shortcut(), s.Keys) << s.Action;

  // Pressed on the window: Ctrl+O opens the model dialog, F1 the help page.
  window->activateWindow();
  // Shortcuts fire only in the active window, and activation may take the window system a moment;
  // keys sent earlier would be lost.
  ASSERT_TRUE(WaitUntil([&window] { return window->isActiveWindow(); }));
  TModalAnswer<QFileDialog> open([](QFileDialog* dialog) { dialog->reject(); });
  QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
  // Waited for, so the test does not depend on the dialog having opened and closed by the time
  // keyClick() returns.
  EXPECT_TRUE(WaitUntil([&open] { return open.Answered(); }));
  QTest::keyClick(window.get(), Qt::Key_F1);
  EXPECT_EQ(Child<QTabWidget>(window.get(), "pcTabs")->currentWidget()->objectName(), "tabHelp");
}

TEST(Habits, RecentFilesKeepTheLastEightAndReopenThem) {
  TProgramFolder program;
  // Declared outside the block because the paths are needed again after the first window is gone.
  std::vector<std::string> files;
  {
    const auto window = OpenWindow(program);
    // Nine different files for a list of eight, so the first one, m0, has to fall out.
    for (int i = 0; i < 9; ++i) {
      files.push_back(WriteBoxModel(program, "m" + std::to_string(i) + ".md3"));
      TModalAnswer<QFileDialog> dialog([&files](QFileDialog* open) { Choose(open, files.back()); });
      Child<QAction>(window.get(), "actionFileLoad")->trigger();
      ASSERT_TRUE(dialog.Answered());
    }
    // Loading one again moves it to the top rather than listing it twice.
    TModalAnswer<QFileDialog> again([&files](QFileDialog* open) { Choose(open, files[4]); });
    Child<QAction>(window.get(), "actionFileLoad")->trigger();
    ASSERT_TRUE(again.Answered());
    window->close();
  }
  const std::string settings = program.ReadSettings();
  // After nine loads the list runs 8, 7, 6, 5, 4, 3, 2, 1. Loading number 4 again makes it 4, 8,
  // 7, 6, 5, 3, 2, 1, so File1 is 8, File2 is 7 and the last entry, File7, is 1.
  EXPECT_NE(settings.find("[Recent]\nFile0=" + files[4] + "\nFile1=" + files[8] + "\nFile2=" + files[7] + "\n"),
            std::string::npos)
      << settings;
  EXPECT_NE(settings.find("File7=" + files[1] + "\n"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("File8"), std::string::npos);

  const auto window = ReopenWindow(program);
  auto* recent = Child<QMenu>(window.get(), "menuFileRecent");
  ASSERT_EQ(recent->actions().size(), 8);
  // Menu entries count from 1 while the settings count from 0, so File1 appears as "&2", with the
  // digit as its access key.
  EXPECT_EQ(recent->actions()[1]->text().toStdString(), "&2 " + files[8]);
  // No file dialog is answered here: the entry loads its path directly.
  recent->actions()[1]->trigger();
  EXPECT_EQ(Text(*window, "leName").toStdString(), files[8]);
}

TEST(Habits, TheWindowKeepsItsSizeAndPage) {
  TProgramFolder program;
  {
    const auto window = OpenWindow(program);
    window->resize(900, 700);
    Child<QTabWidget>(window.get(), "pcTabs")->setCurrentWidget(Child<QWidget>(window.get(), "tabTags"));
    window->close();
  }
  // Opened on the settings the closed window left, so the size and page can only match if they
  // were both written and read back.
  const auto window = ReopenWindow(program);
  EXPECT_EQ(window->size(), QSize(900, 700));
  EXPECT_EQ(Child<QTabWidget>(window.get(), "pcTabs")->currentWidget()->objectName(), "tabTags");
}

TEST(Habits, PagesKeepTheirNumbersInTheSettingsWhereverTheProblemsPageStands) {
  TProgramFolder program;
  {
    // Written before there was a Problems page: 4 was the View.
    const auto window = OpenWindow(program, "[Window]\nPage=4\n");
    // The stored number 4 must keep meaning the View page, so old settings still open where the
    // user left off.
    EXPECT_EQ(Child<QTabWidget>(window.get(), "pcTabs")->currentWidget()->objectName(), "tabView");
    Child<QTabWidget>(window.get(), "pcTabs")->setCurrentWidget(&window->ProblemsPage());
    window->close();
  }
  const auto window = ReopenWindow(program);
  // The round trip shows that the Problems page has a number of its own, one that is not mistaken
  // for another page when read back.
  EXPECT_EQ(Child<QTabWidget>(window.get(), "pcTabs")->currentWidget(), &window->ProblemsPage());
}

TEST(Habits, DroppedModelsLoadAndADroppedArchiveOpensThePicker) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  // The extension is in capitals on purpose: a dropped file must be recognised whatever the case
  // of its extension.
  const std::string model = WriteBoxModel(program, "dropped.MD3");
  ASSERT_TRUE(Drop(*window, model));
  // The load may follow after the drop event has returned, so the result is waited for.
  EXPECT_TRUE(WaitUntil([&] { return Text(*window, "leName").toStdString() == model; }));

  EXPECT_FALSE(Drop(*window, program.WriteFile("notes.txt", "text")));

  const std::string archive = program.Dir() + "dropped.pk3";
  TPk3Builder().Add("models/z/zed.md3", "z").Write(archive);
  QString root;
  // Rejecting the picker loads nothing; the test only needs the tree's top entry, which shows the
  // archive's file name without its folder.
  TModalAnswer<TdlgPK3> picker([&root](TdlgPK3* dialog) {
    root = dialog->findChild<QTreeWidget*>("tvPK3")->topLevelItem(0)->text(0);
    dialog->reject();
  });
  ASSERT_TRUE(Drop(*window, archive));
  EXPECT_TRUE(WaitUntil([&picker] { return picker.Answered(); }));
  EXPECT_EQ(root, "dropped.pk3");
}

TEST(Habits, RateBoxRefusesLettersAndChecksTheNumberWhenLeft) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  auto* rate = Child<QLineEdit>(window.get(), "eFPS");
  rate->setFocus();
  QTest::keyClicks(rate, "x5");
  // The box starts at 20. The x is refused and the 5 is added at the end, which gives 205.
  EXPECT_EQ(rate->text(), "205");

  // An empty box is no number: said when the box is left, not while typing.
  QString shown;
  TModalAnswer<QMessageBox> box([&shown](QMessageBox* message) {
    shown = message->text();
    message->accept();
  });
  rate->clear();
  // Emptying the box changes its text but does not finish the edit, so no message may have come
  // yet.
  EXPECT_FALSE(box.Answered());
  // Emitting the signal by hand stands for leaving the box, without another widget having to take
  // the focus.
  emit rate->editingFinished();
  ASSERT_TRUE(box.Answered());
  // The quotes enclose the box's text, which is empty here.
  EXPECT_EQ(shown, "'' is not a valid integer value");
}

TEST(Habits, AboutNamesTheProgram) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  QString title;
  // The title is copied while the box is open, since the box may be gone once trigger() returns.
  TModalAnswer<QMessageBox> about([&title](QMessageBox* box) {
    title = box->windowTitle();
    box->accept();
  });
  Child<QAction>(window.get(), "actionHelpAbout")->trigger();
  ASSERT_TRUE(about.Answered());
  EXPECT_EQ(title, "About Pelorim");
}
