/*
 * Shows one surface of the model on the form: its names and counts, the stages of its material,
 * the path by which its shader was found, and the chosen stage's texture. A surface choice runs
 * ShowSurface, which refills the lists and then calls ShowStageProperties for the first stage; a
 * stage choice calls just the latter. FMaterials is indexed by surface but may be shorter than the
 * surface list, so an index has to be checked before it is used there. The constructor also adds
 * widgets to the form and records the geometries from which Stretch derives the layout.
 */
#include "app/uSurfacesPage.h"

#include "app/uControls.h"
#include "gfx/uOpenGL.h"
#include "materials/uMaterialSummary.h"
#include "materials/uSkin.h"
#include "materials/uStageCodes.h"
#include "materials/uTextRules.h"
#include "model/NumberFormat.h"
#include "ui_Unit1.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include <QEvent>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace {

QString NameText(const std::string& bytes) {
  // fromStdString expects UTF-8, so the bytes are converted first; a lone byte 0xE9 would
  // otherwise be invalid and not show as its letter.
  return QString::fromStdString(Latin1ToUtf8(bytes));
}

bool Has(uint32_t bits, uint32_t bit) {
  return (bits & bit) != 0;
}

// The preview's picture before any texture was read: a small framed
// landscape, drawn here so that the program ships no image of anyone else.
QPixmap PreviewIcon() {
  QPixmap icon(32, 32);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setPen(QColor(96, 96, 96));
  painter.setBrush(QColor(200, 224, 248));
  painter.drawRect(2, 4, 27, 23);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(96, 160, 96));
  painter.drawPolygon(QPolygon({QPoint(3, 27), QPoint(12, 14), QPoint(19, 21), QPoint(23, 17), QPoint(29, 27)}));
  painter.setBrush(QColor(240, 200, 64));
  painter.drawEllipse(QPoint(22, 10), 3, 3);
  return icon;
}

} // namespace

TSurfacesPage::TSurfacesPage(Ui::TForm1& form, const TMD3& model, const TShaderFileObj& materials, const TSkin& skin)
    : ui(form), FModel(model), FMaterials(materials), FSkin(skin),
      FPathMarkers{ui.shapeShaderFile,       ui.shapeShaderlist,        ui.shapeTextureFile,
                   ui.shapeSkinFile,         ui.shapeSkinShader,        ui.shapeSkinShaderlist,
                   ui.shapeSkinTexture,      ui.shapeShaderlistIn,      ui.shapeShaderlistOut,
                   ui.shapeShaderlistShader, ui.shapeShaderlistTexture, ui.shapeShaderFileIn,
                   ui.shapeShaderFileOut,    ui.shapeShaderTexture,     ui.img3DView} {
  // Room beside the texture list for the mark of a missing image.
  const QRect list = ui.cbShaderTextures->geometry();
  // list keeps the geometry from before the narrowing. The combo box now ends at list.right() - 70
  // and the mark starts at list.right() - 62, which leaves seven pixels between them.
  ui.cbShaderTextures->setGeometry(list.x(), list.y(), list.width() - 70, list.height());
  FMissingMark = new QLabel(QStringLiteral("missing"), ui.gbTextures);
  FMissingMark->setObjectName(QStringLiteral("lTextureMissing"));
  FMissingMark->setGeometry(list.right() - 62, list.y(), 64, list.height());
  FMissingMark->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
  FMissingMark->setToolTip(QStringLiteral("No image of this name was found"));
  FMissingMark->hide();
  // Below the texture list, in its group: where the chosen stage's image
  // was read from.
  const QRect group = ui.gbTextures->geometry();
  constexpr int kSourceRow = 22;
  // The group grows by one row, and the new label and box take the places of the row above, moved
  // down by the same 22 pixels. The box uses the geometry from before the narrowing, so it also
  // runs below the mark.
  ui.gbTextures->setGeometry(group.adjusted(0, 0, 0, kSourceRow));
  auto* sourceLabel = new QLabel(QStringLiteral("Image from"), ui.gbTextures);
  sourceLabel->setGeometry(ui.lTextures->geometry().translated(0, kSourceRow));
  FImageSource = new QLineEdit(ui.gbTextures);
  FImageSource->setObjectName(QStringLiteral("leImageSource"));
  FImageSource->setReadOnly(true);
  FImageSource->setGeometry(list.translated(0, kSourceRow));
  sourceLabel->setBuddy(FImageSource);
  // Below the group: what the game would warn about in the shader.
  const QRect textures = ui.gbTextures->geometry();
  // textures was read after the group had grown, so the notes start below the added row. The label
  // gets the group's parent because these coordinates are relative to that parent.
  FNotes = new QLabel(ui.gbTextures->parentWidget());
  FNotes->setObjectName(QStringLiteral("lShaderNotes"));
  FNotes->setGeometry(textures.x(), textures.bottom() + 3, textures.width(), 30);
  FNotes->setWordWrap(true);
  FNotes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FNotes->setStyleSheet(QStringLiteral("color: #a05000"));
  FNotes->hide();
  ui.img3DView->setAlignment(Qt::AlignCenter);
  ui.img3DView->setPixmap(PreviewIcon());

  // QRect::right() is x + width - 1, so 1 is added to get the width that reaches the divider's
  // right edge. Stretch compares the tab's width with this one.
  FDesignWidth = ui.lDivider->geometry().right() + 1;
  using TWidgets = std::initializer_list<QWidget*>;
  // The geometries are recorded after the moves above, because Stretch sets widgets from these
  // records and would undo a later change. Widgets in this loop grow with the tab (true); those in
  // the next keep their size and move right (false).
  for (QWidget* widget : TWidgets{ui.cbNamesSurfaces, ui.cbNamesShaders, ui.lDivider, ui.gbSkinFile, ui.gbShaderList,
                                  ui.gbShaderFile, ui.gbTextures, ui.leSkinFile, ui.leSkin, ui.cbShaderList,
                                  ui.cbShaderFile, ui.cbShaderNameFound, ui.cbShaderTextures, FImageSource, FNotes})
    FStretched.push_back({widget, widget->geometry(), true});
  for (QWidget* widget : TWidgets{ui.bSkinFromGame, ui.bSkinFromFile, ui.bSkinClear, ui.bShaderListAdd, FMissingMark,
                                  ui.cbHasAlpha, ui.pShaderProps, ui.gbTexturePreview})
    FStretched.push_back({widget, widget->geometry(), false});
  ui.tabSurfaces->installEventFilter(this);
}

// The filter only listens: returning false lets the tab handle its own resize as usual.
bool TSurfacesPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui.tabSurfaces && event->type() == QEvent::Resize) Stretch(ui.tabSurfaces->width());
  return false;
}

void TSurfacesPage::Stretch(int width) {
  // Working from the recorded design, not from the present geometry, keeps repeated resizes from
  // adding up. With a design width of 600, a tab of 650 gives an extra of 50, and a tab of 500
  // gives 0, the design layout.
  const int extra = std::max(0, width - FDesignWidth);
  for (const TStretched& s : FStretched)
    s.Widget->setGeometry(s.Widen ? s.Design.adjusted(0, 0, extra, 0) : s.Design.translated(extra, 0));
}

// Refills what depends on surface i. The two lists and the notes are cleared before the range
// check, so an index outside the model still leaves them empty. Selections go through SelectLine,
// which runs no user handler, so whatever follows from a selection has to be called here
// explicitly.
void TSurfacesPage::ShowSurface(int i) {
  // 1.
  ui.cbNamesShaders->clear();
  ui.cbShaderTextures->clear();
  ShowNotes({});
  // 2.
  const std::vector<TSurface>& surfaces = FModel.Header.Surfaces;
  if (surfaces.empty() || i < 0 || static_cast<std::size_t>(i) >= surfaces.size()) return;
  const TSurface& surface = surfaces[static_cast<std::size_t>(i)];
  // 3.
  SetBoxText(ui.leSurfaceFlags, QString::fromStdString(FormatFlags(surface.Flags)));
  // 4. Only surfaces with exactly one shader entry have stages, so each
  //    stage is listed once.
  const bool haveMaterials = !FMaterials.empty();
  // Differs from haveMaterials: materials may exist but have fewer entries than the model has
  // surfaces. Such a surface lists its shader names but no stages.
  const bool haveEntry = static_cast<std::size_t>(i) < FMaterials.size();
  for (const TMD3Shader& shader : surface.Shaders) {
    ui.cbNamesShaders->addItem(NameText(NameFromField(shader.Name)));
    if (haveMaterials && haveEntry)
      for (const TShaderTexture& stage : FMaterials[static_cast<std::size_t>(i)].Textures)
        ui.cbShaderTextures->addItem(NameText(stage.Name));
  }
  // 5.
  SelectLine(ui.cbNamesShaders, 0);
  SelectLine(ui.cbShaderTextures, 0);
  // Without stages currentIndex() is -1, which ShowStageProperties takes as no valid stage.
  ShowStageProperties(i, ui.cbShaderTextures->currentIndex());
  // 6.
  if (haveMaterials) {
    // Line i of this list goes with surface i; when the list is shorter, its selection is left
    // alone.
    if (i < ui.cbShaderNameFound->count()) SelectLine(ui.cbShaderNameFound, i);
    // A surface without an entry passes 0, which hides the whole path.
    ShowMaterialSource(haveEntry ? FMaterials[static_cast<std::size_t>(i)].Source : 0);
  }
  // 7.
  SetBoxText(ui.leNumShaders, QString::number(surface.NumShaders));
  SetBoxText(ui.leNumVerts, QString::number(surface.NumVerts));
  SetBoxText(ui.leNumTriangles, QString::number(surface.NumTriangles));
  // 8.
  SelectLine(ui.cbShaderFile, ui.cbNamesSurfaces->currentIndex());
  // 9.
  ui.lNumTextures->setText(QString::number(ui.cbShaderTextures->count()));
  SelectLine(ui.cbShaderTextures, 0);
  // 10.
  const TSkinRec* skin = FindSkinEntry(FSkin, LowerCase(NameFromField(surface.Name)));
  // The box is written in either case, so that the previous surface's shader does not stay when
  // the skin has no entry for this one.
  SetBoxText(ui.leSkin, skin ? NameText(skin->Shader) : QString());
  std::vector<std::string> notes;
  if (haveEntry) {
    notes = FMaterials[static_cast<std::size_t>(i)].Notes;
    // notes is a copy, so the refusal can be appended without touching the material's own list. An
    // empty RefusalLine adds nothing.
    if (const std::string refused = RefusalLine(FMaterials[static_cast<std::size_t>(i)]); !refused.empty())
      notes.push_back(refused);
  }
  ShowNotes(notes);
}

// An empty list hides the label. The tooltip repeats the text because the label is 30 pixels high
// and cuts off longer notes.
void TSurfacesPage::ShowNotes(const std::vector<std::string>& notes) {
  QStringList lines;
  for (const std::string& note : notes) lines << QStringLiteral("Note: ") + NameText(note);
  FNotes->setText(lines.join(QLatin1Char('\n')));
  FNotes->setToolTip(FNotes->text());
  FNotes->setVisible(!lines.isEmpty());
}

// Shows stage j of surface i's material. Visibility is gathered in locals that start out as hidden
// and is applied at the end, so an i without a material hides the controls and the mark without a
// branch of its own. A j outside the stages, such as -1, hides the alpha box and the mark, but the
// shader panel still follows the material.
void TSurfacesPage::ShowStageProperties(int i, int j) {
  // 1.
  bool alphaVisible = false;
  bool propertiesVisible = false;
  bool missing = false;
  const TStageImageSource* image = nullptr;
  // 2.
  if (i >= 0 && static_cast<std::size_t>(i) < FMaterials.size()) {
    const TShaderObj& material = FMaterials[static_cast<std::size_t>(i)];
    const bool stageValid = j >= 0 && static_cast<std::size_t>(j) < material.Textures.size();
    if (stageValid) {
      ui.cbHasAlpha->setChecked(material.Textures[static_cast<std::size_t>(j)].HasAlpha);
      // ShowTexturePreview uses both indices unchecked, so this call must stay inside the
      // stageValid test.
      ShowTexturePreview(i, j);
      alphaVisible = true;
      missing = StageImageMissing(material.Textures[static_cast<std::size_t>(j)]);
      // FResolutions may be null and need not match the materials in size, so the pointer and both
      // indices are tested before the address is taken. Otherwise image stays null.
      if (FResolutions != nullptr && static_cast<std::size_t>(i) < FResolutions->size() &&
          static_cast<std::size_t>(j) < (*FResolutions)[static_cast<std::size_t>(i)].Images.size())
        image = &(*FResolutions)[static_cast<std::size_t>(i)].Images[static_cast<std::size_t>(j)];
    }
    // The panel's visibility depends on the material's source alone; its boxes are filled from a
    // stage, and so need a valid one.
    if (Has(material.Source, sfShader)) {
      propertiesVisible = true;
      if (stageValid) {
        const TShaderTexture& stage = material.Textures[static_cast<std::size_t>(j)];
        ui.cbAlphaFunc->setChecked(stage.AlphaFunc != 0);
        ui.cbEnvironmentMap->setChecked(stage.EnvironmentMap);
        ui.cbClamped->setChecked(stage.Clamp);
        if (const char* word = CullWord(stage.Cull)) ui.leCull->setText(QString::fromLatin1(word));
        ui.cbAnimMap->setChecked(stage.AnimMap);
        ui.cbVideoMap->setChecked(stage.VideoMap);
      }
    }
  }
  // May be called with any indices, as it does its own range checks.
  ShowImageSource(i, j);
  // 3.
  ui.cbHasAlpha->setVisible(alphaVisible);
  ui.pShaderProps->setVisible(propertiesVisible);
  ShowImageMark(missing, image);
}

// Text and tooltip choose in the same order, refused before hidden before missing, and must be
// kept in step. A null image counts as neither refused nor hidden and gets the wording for
// missing.
void TSurfacesPage::ShowImageMark(bool missing, const TStageImageSource* image) {
  const bool refused = image != nullptr && image->Refused;
  const bool hidden = image != nullptr && image->HiddenFromGame;
  FMissingMark->setText(refused ? QStringLiteral("refused") : hidden ? QStringLiteral("beside") : QStringLiteral("missing"));
  FMissingMark->setToolTip(refused  ? QStringLiteral("The game refuses this image: a side is not a power of two; "
                                                     "it draws its default image")
                           : hidden ? QStringLiteral("Found only by its file name beside the model or in the base "
                                                     "folder, where the game does not look")
                                    : QStringLiteral("No image of this name was found"));
  FMissingMark->setVisible(missing || hidden);
}

// Takes the first that applies: the recorded source of the image, the sentence for a missing
// image, or nothing. Indices out of range also give an empty box, so the previous stage's source
// does not stay.
void TSurfacesPage::ShowImageSource(int i, int j) {
  QString text;
  if (i >= 0 && j >= 0 && static_cast<std::size_t>(i) < FMaterials.size() &&
      static_cast<std::size_t>(j) < FMaterials[static_cast<std::size_t>(i)].Textures.size()) {
    const TShaderTexture& stage = FMaterials[static_cast<std::size_t>(i)].Textures[static_cast<std::size_t>(j)];
    // Null covers both no resolutions and a surface beyond their end, so the next step needs one
    // test for the two.
    const std::vector<TStageImageSource>* images =
        FResolutions != nullptr && static_cast<std::size_t>(i) < FResolutions->size()
            ? &(*FResolutions)[static_cast<std::size_t>(i)].Images
            : nullptr;
    const std::string source =
        images != nullptr && static_cast<std::size_t>(j) < images->size() ? StageImageText((*images)[static_cast<std::size_t>(j)])
                                                                           : std::string();
    if (!source.empty())
      text = NameText(source);
    else if (StageImageMissing(stage))
      text = QStringLiteral("not found: the game's default image");
  }
  SetBoxText(FImageSource, text);
}

// Shows the path from the surface to its texture as the source bits describe it: skin, then shader
// list, then shader file or plain texture. The markers of the last path are hidden first, since
// the branches below only show. For example, sfSkin with sfShader and no sfShaderList shows
// shapeSkinFile, shapeSkinShader and the four widgets of throughShaderFile.
void TSurfacesPage::ShowMaterialSource(uint32_t bits) {
  // 1.
  ui.shapeSurfaceShader->setVisible(Has(bits, sfSurfaceName));
  // 2. The fourteen other markers and the preview.
  for (QWidget* marker : FPathMarkers) marker->hide();
  // 3. The first matching row of each group.
  const auto show = [](std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) widget->show();
  };
  const bool skin = Has(bits, sfSkin);
  const bool list = Has(bits, sfShaderList);
  const bool shader = Has(bits, sfShader);
  const bool texture = Has(bits, sfTexture);
  // The preview is itself among FPathMarkers and was hidden above, so it comes back just where the
  // path ends in a shader or a texture.
  const auto throughShaderFile = [&] {
    show({ui.shapeShaderFileIn, ui.shapeShaderFileOut, ui.shapeShaderTexture, ui.img3DView});
  };
  // Both bits are tested before either alone, or the skin branch would take this case and drop the
  // shader list. Within each branch shader goes before texture, so with both set the path runs
  // through the shader file.
  if (skin && list) {
    show({ui.shapeSkinFile, ui.shapeSkinShaderlist, ui.shapeShaderlistIn, ui.shapeShaderlistOut});
    if (shader) {
      show({ui.shapeShaderlistShader});
      throughShaderFile();
    } else if (texture) {
      show({ui.shapeShaderlistTexture, ui.img3DView});
    }
  } else if (skin) {
    show({ui.shapeSkinFile});
    if (shader) {
      show({ui.shapeSkinShader});
      throughShaderFile();
    } else if (texture) {
      show({ui.shapeSkinTexture, ui.img3DView});
    }
  } else if (list) {
    show({ui.shapeShaderlist, ui.shapeShaderlistIn, ui.shapeShaderlistOut});
    if (shader) {
      show({ui.shapeShaderlistShader});
      throughShaderFile();
    } else if (texture) {
      show({ui.shapeShaderlistTexture, ui.img3DView});
    }
  } else if (shader) {
    show({ui.shapeShaderFile});
    throughShaderFile();
  } else if (texture) {
    show({ui.shapeTextureFile, ui.img3DView});
  }
}

// Reads the stage's texture back from OpenGL and puts it in the preview. Both indices must be
// valid; nothing here checks them.
void TSurfacesPage::ShowTexturePreview(int i, int j) {
  // 1. No texture: a blank picture, not the previous stage's.
  const uint32_t texture = FMaterials[static_cast<std::size_t>(i)].Textures[static_cast<std::size_t>(j)].TextureId;
  if (texture == 0) {
    ui.img3DView->setPixmap(QPixmap());
    return;
  }
  // Without a ready context there is nothing to read from, and the picture is left as it is.
  if (FOGL == nullptr || !FOGL->IsReady()) return;
  // OpenGL calls act on the current context, so this has to come before the texture is bound.
  FOGL->MakeCurrent();
  // 2.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Both start at 0, so a size query that fails skips the reading below.
  GLint width = 0;
  GLint height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  // Empties the error queue, so that the check after glGetTexImage does not trip over an earlier
  // error.
  while (glGetError() != GL_NO_ERROR) {
  }
  // 3. Rows tightly packed, so the buffer holds every width.
  if (width > 0 && height > 0) {
    // Three bytes per pixel; the factors are widened first, so that the product is not computed in
    // int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // The default alignment is 4: rows of 5 pixels would start 16 bytes apart instead of 15, and
    // the last would run past the end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // 4. Row 0 of the texture is the picture's top row.
    if (glGetError() == GL_NO_ERROR) {
      // The line length is given because QImage otherwise expects lines padded to 4 bytes.
      const QImage image(pixels.data(), width, height, width * 3, QImage::Format_RGB888);
      // image only refers to the vector's memory, which goes at the end of this block; copy()
      // gives the picture data of its own.
      QPixmap picture = QPixmap::fromImage(image.copy());
      const QSize room = ui.img3DView->contentsRect().size();
      // Only shrinks, so a small texture keeps its size. A 512 x 256 texture in a room of 128 x
      // 128 becomes 128 x 64.
      if (picture.width() > room.width() || picture.height() > room.height())
        picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      ui.img3DView->setPixmap(picture);
    }
  }
  // 5.
  glDisable(GL_TEXTURE_2D);
}

void TSurfacesPage::ShowEmpty() {
  for (QComboBox* list : std::initializer_list<QComboBox*>{ui.cbNamesShaders, ui.cbShaderTextures, ui.cbShaderFile,
                                                          ui.cbShaderNameFound})
    list->clear();
  ui.leSkin->clear();
  FImageSource->clear();
  ui.lNumTextures->setText(QStringLiteral("0"));
  // With no bit set, the surface marker and the path markers are hidden.
  ShowMaterialSource(0);
  ui.cbHasAlpha->hide();
  ui.pShaderProps->hide();
  FMissingMark->hide();
  FNotes->hide();
  ui.img3DView->setPixmap(PreviewIcon());
}

void TSurfacesPage::cbNamesSurfacesChange() {
  const int line = ui.cbNamesSurfaces->currentIndex();
  // The line's index is the surface's index. An empty list gives -1, and the page is then left
  // alone.
  if (line >= 0) ShowSurface(line);
}

void TSurfacesPage::cbShaderTexturesChange() {
  const int surface = ui.cbNamesSurfaces->currentIndex();
  const int texture = ui.cbShaderTextures->currentIndex();
  // The stage index counts within the chosen surface, so it means nothing without a surface, and
  // both must be valid.
  if (surface >= 0 && texture >= 0) ShowStageProperties(surface, texture);
}
