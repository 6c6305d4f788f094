#pragma once
// Material resolution: for every surface of the model, the shader name that
// applies, the shader's stages (or one stage for an image found without a
// shader), and a texture for every stage's image.

#include "archive/PK3Directory.h"
#include "materials/uReporting.h"
#include "materials/uShaderCatalogue.h"
#include "materials/uShaderEffects.h"
#include "model/uMD3.h"
#include "rules/EngineRules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How one image is made into a texture, as the engine in force makes it.
struct TImageRequest {
  float Gamma = 1.0f;
  bool Mipmaps = true;       // false for the images of a shader that says "nomipmaps"
  int Picmip = 0;            // halvings (View > "Texture Detail"); 0 for "nopicmip"
  bool RefuseNonPowerOfTwo = false; // TEngineRules::RefusesNonPowerOfTwo
  uint32_t MinFilter = 0;    // TEngineRules::TextureMinFilter
};

// What the store made of an image.
struct TImageAnswer {
  uint32_t Id = 0;      // 0 when it could not make a texture
  bool Refused = false; // the request refused the image's size
};

// The texture store as resolution uses it; the window and pelorim-cli adapt
// gfx's TObjTexture (with the OpenGL context current) to it (view's
// TGLTextureStore).
class ITextureStore {
public:
  virtual ~ITextureStore() = default;
  // May raise.
  virtual TImageAnswer LoadTexture(const std::string& path, const TImageRequest& request) = 0;
  // The engine's own image of that name ("*white", "*default" drawn as
  // defaultImage); 0 when the store does not make it.
  virtual uint32_t EngineImage(const std::string& name, const TDefaultImage& defaultImage) = 0;
  virtual bool TextureHasAlpha(uint32_t id) = 0;
  virtual void FreeTexture(uint32_t id) = 0;
};

// Where the image of one stage was found.
struct TStageImageSource {
  enum class EKind {
    None,        // not found, or not looked for ($lightmap)
    ModelFolder, // by its bare file name beside the loose model (only when asked for)
    GameFolder,  // by its bare file name in the game's base folder (only when asked for)
    MapArchive,  // in the map archive of the load, extracted
    GameFiles,   // on the game's search path: in Archive, or a loose file of the base or mod folder
    Engine,      // one of the engine's own images ("*white"), made, not read
  };
  EKind Kind = EKind::None;
  // GameFiles: the archive as the search path shows it ("pak0.pk3",
  // "mymod/z.pk3"); empty for a loose file.
  std::string Archive;
  std::string Name;   // the name as it was looked up
  std::string Stored; // the file or entry as it is stored (its own letter case and extension)
  // Found only by a lookup the engine does not make (ModelFolder,
  // GameFolder): the game itself does not find it and draws its default image.
  bool HiddenFromGame = false;
  // Found, and refused by the engine for its size (a side not a power of two).
  bool Refused = false;
  bool operator==(const TStageImageSource&) const = default;
};

// What the resolution found for one surface.
struct TSurfaceResolution {
  // The shader name the surface resolved to (the skin's entry over the
  // model's name); empty for a surface that names not exactly one shader.
  std::string ChosenName;
  std::string SkinEntry;  // the skin's shader for the surface; empty without one
  std::string ShaderFile; // the script file that defines the shader; empty when none does
  // Where each stage's image was found, aligned with the material's stages;
  // filled when the textures are created.
  std::vector<TStageImageSource> Images;
};

// How a stage's image source is shown: "" (not found), "engine:" + name for
// the engine's own image, "model:" + name,
// "game:" + name (the game's base folder), "map:" + entry, then the game's
// copy of the entry: "<archive less .pk3>:" + entry ("pak0:", "mymod/z:"),
// or "game:" + entry for a loose file of the base or mod folder.
std::string StageImageText(const TStageImageSource& image);

// Where the shown model came from, recorded by the load command when it
// loads the model (not read from the picker's later state), so that a
// cancelled pick or a skin taken from the game archive does not change where
// the next update looks for this model's images.
struct TModelOrigin {
  bool FromFile = false, FromGame = false, FromMap = false;
  std::string ModelDir;            // FModelDir, ending with "/"
  std::string ModelDialogFileName; // the model open dialog's file name (empty after an archive load)
  std::string MapArchive;          // the map archive of the load; empty when none
  std::string EntryFolder;         // the picked entry's folder ("models/x/"); empty when none
};

class TMaterialResolver {
public:
  // effects is filled beside materials: one entry per surface, the stages
  // of each aligned with the material's stages.
  TMaterialResolver(const TMD3& model, TShaderFileObj& materials, const TSkin& skin,
                    TShaderCatalogue& catalogue, ITextureStore& store, const TEngineRules& rules,
                    TMaterialEffects& effects = MaterialEffects);

  // Any may be null (skipped); the lists are cbShaderNameFound and cbShaderFile.
  // Bind the catalogue to the same three: its look-ups write the lines of the
  // surfaces whose shader it finds.
  void SetReporting(IStatusLine* status, IMD3List* shaderNameFound, IMD3List* shaderFile);

  TModelOrigin Origin;
  float Gamma = 1.0f; // FGamma
  int Picmip = 0;     // View > "Texture Detail": halvings of every image that allows them
  // View > "Find Images Beside the Model": also look for a stage's image by
  // its bare file name beside a loose model and in the game's base folder,
  // where neither engine looks.
  bool ImagesBesideModel = false;
  // The engine whose image rules the next update follows.
  void SetRules(const TEngineRules& rules) { FRules = &rules; }
  const TEngineRules& Rules() const { return *FRules; }

  // Rebuilds materials, the two report lists (one line per surface in each)
  // and every stage's texture. Nothing is resolved without a game catalogue.
  // Raises the file-open error of a shader file, archive errors and the
  // texture store's errors; the update ends there. True when the textures
  // were created (a game catalogue and a surface), so that the caller shows
  // the new materials.
  bool UpdateMaterials();
  // Finds, extracts and loads the image of every stage.
  void CreateTextures();
  // Frees every stage's texture and sets its TextureId to 0, and the
  // textures of the animMap frames.
  void FreeMaterialTextures();
  // An image named like a shader that does not exist, under the names the
  // engine asks for it (an implicit shader): beside the model (only when
  // asked for, and for names carrying the model's folder), in the map
  // archive, in the game archive. ORs the bits of where it was found into materials[surface].Source.
  // foundName is the name as it was looked for (an archive may store another
  // spelling; the stage's image is extracted by the stored one later).
  bool FindTextureFile(int surface, const std::string& name, std::string& foundName);
  // Appends a stage showing foundName, with the filter factors (GL_DST_COLOR, GL_ZERO).
  void AddDirectTexture(int surface, const std::string& foundName);

  // What the last update found, one record per surface.
  const std::vector<TSurfaceResolution>& Resolutions() const { return FResolutions; }
  // Every image file the last texture creation read (extracted ones included).
  const std::vector<std::string>& ImageFiles() const { return FImageFiles; }

private:
  // UpdateMaterials step 4 for one surface.
  void ResolveSurface(int surface);
  // CreateTextures step 2 for one stage; image says where its image was found.
  void CreateStageTexture(TShaderTexture& stage, TStageImageSource& image, const TImageRequest& request);
  // CreateTextures steps 3 to 7 for one image name: the engine's own image,
  // or the file found, extracted when it is in an archive, and loaded.
  // nullopt when it is not found; else the store's answer.
  std::optional<TImageAnswer> LoadImageNamed(const std::string& name, TStageImageSource& image,
                                             const TImageRequest& request);
  // The textures of an animMap stage's frames after its first; false when
  // one of them is missing or refused.
  bool CreateAnimMapTextures(const TShaderTexture& stage, TStageEffects& effects, const TImageRequest& request);
  // The shader of surface i fails on stage image (tr_shader.c ParseStage):
  // why, kept in the material, which the game then draws with its default image.
  void FailShader(std::size_t i, const std::string& image, bool refused);
  // An archive entry found by one of several relative paths: the path that
  // matched and the entry's name as stored.
  struct TArchiveEntry {
    std::string Lookup, Stored;
  };
  // The first entry of archive matching the first of lookups that matches any.
  std::optional<TArchiveEntry> FindFirstEntry(const std::string& archive, const std::vector<std::string>& lookups);

  const TMD3& FModel;
  TShaderFileObj& FMaterials;
  TMaterialEffects& FEffects;
  const TSkin& FSkin;
  TShaderCatalogue& FCatalogue;
  ITextureStore& FStore;
  const TEngineRules* FRules;
  IStatusLine* FStatus = nullptr;
  IMD3List* FShaderNameFound = nullptr;
  IMD3List* FShaderFile = nullptr;
  std::vector<TSurfaceResolution> FResolutions;
  std::vector<std::string> FImageFiles;
  // The directories of the archives the last update looked in, kept (with
  // the archives open) while their files are unchanged: reading a large
  // archive's directory costs more than its images.
  TPK3DirectoryCache FArchives;
};
