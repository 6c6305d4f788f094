/*
 * Fills a tab with one tree line per problem and reports the user's choice through OnChosen.
 * Show() keeps the problems in FProblems and adds the lines in the same order, so a line's index
 * is also the index of its problem. The choice handler relies on that match; sorting the tree
 * alone would break it.
 */
#include "app/uProblemsPage.h"

#include <QHeaderView>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string>

namespace {

// A negative index means that the part does not apply. Surface 2 and frame 5 without a tag give
// "surface 2, frame 5"; with none of the three the place is "model".
QString Where(const TProblem& p) {
  QStringList parts;
  if (p.Surface >= 0) parts << QStringLiteral("surface %1").arg(p.Surface);
  if (p.Tag >= 0) parts << QStringLiteral("tag %1").arg(p.Tag);
  if (p.Frame >= 0) parts << QStringLiteral("frame %1").arg(p.Frame);
  return parts.isEmpty() ? QStringLiteral("model") : parts.join(QStringLiteral(", "));
}

QStyle::StandardPixmap SeverityIcon(ESeverity severity) {
  switch (severity) {
  case ESeverity::Error:
    return QStyle::SP_MessageBoxCritical;
  case ESeverity::Warning:
    return QStyle::SP_MessageBoxWarning;
  case ESeverity::Note:
    break;
  }
  return QStyle::SP_MessageBoxInformation;
}

} // namespace

TProblemsPage::TProblemsPage(QTabWidget& tabs, QWidget* after) : QWidget(&tabs), FTabs(tabs) {
  setObjectName(QStringLiteral("tabProblems"));
  FList = new QTreeWidget(this);
  FList->setObjectName(QStringLiteral("twProblems"));
  FList->setColumnCount(4);
  FList->setHeaderLabels({QStringLiteral("Severity"), QStringLiteral("Code"), QStringLiteral("Where"),
                          QStringLiteral("Problem")});
  FList->setRootIsDecorated(false);
  FList->setWordWrap(true);
  FList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  FList->header()->setStretchLastSection(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FList);
  // If after is not among the tabs, indexOf gives -1 and the page is put first.
  tabs.insertTab(tabs.indexOf(after) + 1, this, QStringLiteral("Problems"));
  const auto chosen = [this](QTreeWidgetItem* item) {
    const int line = FList->indexOfTopLevelItem(item);
    // Calling an empty std::function throws, so OnChosen is tested along with the index.
    if (line >= 0 && static_cast<std::size_t>(line) < FProblems.size() && OnChosen) OnChosen(FProblems[line]);
  };
  connect(FList, &QTreeWidget::itemClicked, this, chosen);
  // Activation adds the keyboard. A double click can report the same problem more than once, so
  // OnChosen has to bear repeats.
  connect(FList, &QTreeWidget::itemActivated, this, chosen);
}

void TProblemsPage::Show(std::vector<TProblem> problems) {
  FProblems = std::move(problems);
  FList->clear();
  for (const TProblem& p : FProblems) {
    auto* item = new QTreeWidgetItem(FList);
    item->setIcon(0, style()->standardIcon(SeverityIcon(p.Severity)));
    item->setText(0, QString::fromLatin1(SeverityName(p.Severity).data(),
                                         static_cast<qsizetype>(SeverityName(p.Severity).size())));
    item->setText(1, QString::fromStdString(p.Code));
    item->setText(2, Where(p));
    // Names in messages are the model's bytes, read as the game's Latin-1.
    item->setText(3, QString::fromStdString(Latin1ToUtf8(p.Message)));
    item->setToolTip(3, item->text(3));
  }
  FTabs.setTabText(FTabs.indexOf(this), QStringLiteral("Problems (%1)").arg(FProblems.size()));
}

void TProblemsPage::ShowNoModel() {
  FProblems.clear();
  FList->clear();
  FTabs.setTabText(FTabs.indexOf(this), QStringLiteral("Problems"));
}
