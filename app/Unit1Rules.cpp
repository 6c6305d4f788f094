// The main window's choice of the engine whose rules a model is drawn and
// judged by: Settings > "Game Rules", and where the window says which.

#include "app/Unit1.h"
#include "ui_Unit1.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

// Each menu entry carries an engine, or nullopt to leave the engine to the game folder. Choosing
// one stores it in the session, reloads what depends on it and then refreshes the labels, limits
// and problems. The check marks and both labels are set from the session's state, and they must be
// created here before ShowGameRules first runs, as it uses them untested.
void TForm1::SetUpGameRules() {
  QMenu* menu = new QMenu(QStringLiteral("Game &Rules"), this);
  menu->setObjectName(QStringLiteral("menuSettingsGameRules"));
  ui->menuSettings->insertMenu(ui->actionSettingsConfirmchanges, menu);
  // Inserted before the same action as the menu, so the separator lands between the two.
  ui->menuSettings->insertSeparator(ui->actionSettingsConfirmchanges);
  auto* group = new QActionGroup(this);
  const auto entry = [&](const QString& name, const QString& caption, const TEngineChoice& choice) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setCheckable(true);
    group->addAction(action);
    // The choice is captured by value, because the reference ends with this call while the
    // connection lives on.
    ConnectGuarded(action, &QAction::triggered, this, [this, choice] { ChooseGameRules(choice); });
    FGameRulesEntries.emplace_back(action, choice);
  };
  entry(QStringLiteral("actionSettingsRulesFromGame"), QStringLiteral("From the game folder"), std::nullopt);
  menu->addSeparator();
  for (TEngine engine : Engines()) {
    const TEngineRules& rules = RulesOf(engine);
    entry(QStringLiteral("actionSettingsRules_") + QString::fromLatin1(rules.Id.data(), rules.Id.size()),
          QString::fromLatin1(rules.Title.data(), rules.Title.size()), engine);
  }
  lGameRules = new QLabel(ui->tabGeneral);
  lGameRules->setObjectName(QStringLiteral("lGameRules"));
  ui->layoutGeneral->insertWidget(ui->layoutGeneral->indexOf(ui->gbHeader) + 1, lGameRules);
  lGameRulesStatus = new QLabel(this);
  lGameRulesStatus->setObjectName(QStringLiteral("lGameRulesStatus"));
  // A permanent widget is not covered by the status bar's temporary messages.
  ui->StatusBar->addPermanentWidget(lGameRulesStatus);
}

void TForm1::ChooseGameRules(const TEngineChoice& choice) {
  // Stored first, since the reload and the refreshes below read the engine from the session.
  FSession->SetEngineChoice(choice);
  const TBusyCursor busy;
  // The search path is ordered by the engine: the game is read again.
  if (!FGameDir.empty())
    SetGameDir(FGameDir);
  else
    UpdateMaterials();
  ShowGameRules();
  ShowGameLimits();
  if (ui->actionFileSaveAs->isEnabled()) ShowProblems();
  SetStatusText(QStringLiteral("Game rules: ") + QString::fromLatin1(FSession->Rules().Title.data(), FSession->Rules().Title.size()));
}

void TForm1::ShowGameRules() {
  const TEngineRules& rules = FSession->Rules();
  const QString title = QString::fromLatin1(rules.Title.data(), rules.Title.size());
  // An empty choice equals only the nullopt entry. The exclusive group unchecks the previous
  // entry, and setChecked does not emit triggered, so ChooseGameRules is not entered again.
  for (const auto& [action, choice] : FGameRulesEntries)
    if (choice == FSession->EngineChoice()) action->setChecked(true);
  lGameRules->setText(QStringLiteral("Drawn and judged by the rules of ") + title +
                      (FSession->EngineChoice() ? QStringLiteral(" (chosen in Settings > Game Rules)")
                                                : QStringLiteral(" (from the game folder)")));
  lGameRulesStatus->setText(QStringLiteral("Rules: ") + title);
}
