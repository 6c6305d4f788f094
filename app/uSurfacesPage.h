#pragma once
// The Surfaces page: for the surface chosen in its surface list, the
// surface's numbers from the MD3 file and everything material resolution
// found for it — the skin entry, the shader file and name, the stages'
// texture names, where the chosen stage's image was read from, its render
// properties, a picture of its texture read back from OpenGL, and the
// marker lines that trace where the material came from.

#include "materials/uMaterials.h"
#include "model/uMD3.h"

#include <QObject>
#include <QRect>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;
class TOGL;
namespace Ui {
class TForm1;
}

class TSurfacesPage : public QObject {
public:
  // ogl: the view's OpenGL object, whose textures the preview reads; it may
  // be made later (SetOGL) and may not be ready.
  TSurfacesPage(Ui::TForm1& ui, const TMD3& model, const TShaderFileObj& materials, const TSkin& skin);

  void SetOGL(TOGL* ogl) { FOGL = ogl; }
  // Where each stage's image was found (the resolver's records), for the
  // marks of an image the game refuses or finds only by the bare name.
  void SetResolutions(const std::vector<TSurfaceResolution>* resolutions) { FResolutions = resolutions; }

  void ShowSurface(int surface);
  void ShowStageProperties(int surface, int stage);
  void ShowMaterialSource(uint32_t bits);
  void ShowTexturePreview(int surface, int stage);
  // The archive and entry, or the loose file, the stage's image was read
  // from, as pelorim-cli materials names it.
  void ShowImageSource(int surface, int stage);
  // The mark beside the texture list for the chosen stage's image.
  void ShowImageMark(bool missing, const TStageImageSource* image);
  // The game's warnings about the surface's shader, below the texture list;
  // hidden when there are none.
  void ShowNotes(const std::vector<std::string>& notes);
  // No model: the lists, the report lines, the markers, the preview (back to
  // its icon) and the missing mark all empty.
  void ShowEmpty();

  // The user's choices in the surface list and in the texture list.
  void cbNamesSurfacesChange();
  void cbShaderTexturesChange();

private:
  Ui::TForm1& ui;
  const TMD3& FModel;
  const TShaderFileObj& FMaterials;
  const TSkin& FSkin;
  TOGL* FOGL = nullptr;
  const std::vector<TSurfaceResolution>* FResolutions = nullptr;
  QLineEdit* FImageSource = nullptr;
  // "missing" beside the texture list while the chosen stage's image was not
  // found; "refused" when the engine refuses its size; "beside" when it was
  // found only by its bare file name, where the game does not look.
  QLabel* FMissingMark = nullptr;
  QLabel* FNotes = nullptr;

  // The page keeps its marker lines at fixed places; what the window gains
  // in width goes to the boxes and lists right of them, and the column at
  // the right edge moves along.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Stretch(int width);
  struct TStretched {
    QWidget* Widget;
    QRect Design;
    bool Widen; // false: moves right instead
  };
  std::vector<TStretched> FStretched;
  int FDesignWidth = 0;
  // The markers ShowMaterialSource hides before showing those of a source:
  // all but shapeSurfaceShader, and the preview.
  std::array<QWidget*, 15> FPathMarkers;
};
