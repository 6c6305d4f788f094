// The main window's Problems page: what the game will do with the shown
// model, checked as pelorim-cli check checks it, each time the model or its
// materials change; choosing a problem shows what it is about.

#include "app/Unit1.h"

#include "app/uProblemsPage.h"
#include "app/uSurfacesPage.h"
#include "check/ModelProblems.h"
#include "gfx/ImageDecoders.h"
#include "model/uMD3.h"
#include "ui_Unit1.h"

#include <QTreeWidget>

#include <algorithm>
#include <cstdint>

void TForm1::SetUpProblemsPage() {
  FProblemsPage = new TProblemsPage(*ui->pcTabs, ui->tabSurfaces);
  FProblemsPage->OnChosen = [this](const TProblem& problem) {
    RunGuarded(this, [this, &problem] { ShowProblemPlace(problem); });
  };
}

void TForm1::ShowProblems() {
  // Save As is offered exactly while a model is loaded.
  if (!ui->actionFileSaveAs->isEnabled()) return FProblemsPage->ShowNoModel();
  const TModelOrigin& origin = FSession->Resolver().Origin;
  const TModelCheckInput input{
      .Engine = FSession->Engine(),
      .File = ModelFileOf(Model),
      .LookedUp = !FSession->Game().Empty() || ui->cbShaderList->count() != 0 || origin.FromMap,
      .Place = CheckedPlace(),
      .Skin = &Skin,
      .Images = FMeasuredTextures.StageSizes(Materials),
      .Resolutions = FSession->Resolver().Resolutions()};
  FProblemsPage->Show(CheckModel(Model.Header, Materials, input));
}

// A surface on the Surfaces page, a tag on the Tags page, a frame on the
// Animation page and in the view; a frame's problem about one of its
// surfaces chooses that surface too.
void TForm1::ShowProblemPlace(const TProblem& problem) {
  if (problem.Surface >= 0 && problem.Surface < ui->cbNamesSurfaces->count()) {
    SelectLine(ui->cbNamesSurfaces, problem.Surface);
    FSurfacesPage->ShowSurface(problem.Surface);
    if (problem.Frame < 0) SelectPage(ui->tabSurfaces);
  }
  if (problem.Frame >= 0 && problem.Frame < ui->cbNamesFrames->count()) {
    SelectFrameLine(problem.Frame);
    GoToFrame(problem.Frame);
    if (problem.Tag < 0) SelectPage(ui->tabAnimation);
  }
  if (problem.Tag >= 0 && problem.Tag < ui->cbNamesTags->count()) {
    SelectTagLine(static_cast<int>(std::max(problem.Frame, 0) * int64_t{Model.Header.NumTags} + problem.Tag));
    SelectPage(ui->tabTags);
  }
}
