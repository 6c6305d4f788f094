#pragma once
// The Problems page: what the game will do with the shown model, one line per
// problem with its severity, code, place and sentence, as pelorim-cli check
// reports them. Its tab shows the count; choosing a line tells the window
// what the problem is about, so that it can show that surface, tag or frame.

#include "check/ModelCheck.h"

#include <QWidget>

#include <functional>
#include <vector>

class QTabWidget;
class QTreeWidget;

class TProblemsPage : public QWidget {
public:
  // The page is added to tabs right after the page after.
  TProblemsPage(QTabWidget& tabs, QWidget* after);

  // The list and the tab's caption with the count ("Problems (3)").
  void Show(std::vector<TProblem> problems);
  // No model: the list empty, the caption "Problems".
  void ShowNoModel();
  const std::vector<TProblem>& Problems() const { return FProblems; }
  QTreeWidget& List() { return *FList; }

  // Called with the problem of a line the user chose.
  std::function<void(const TProblem&)> OnChosen;

private:
  QTabWidget& FTabs;
  QTreeWidget* FList = nullptr;
  std::vector<TProblem> FProblems;
};
