#pragma once
// The MD3 model: the file's records, the one in-memory model TMD3 and the
// program-wide material and skin tables it empties.

#include "model/ModelControls.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// File records. Each is the file's bytes exactly; sections are read as blocks.

inline constexpr char kMD3Ident[4] = {'I', 'D', 'P', '3'};
// The version the game's MD3 files carry; a model read from another format is
// held, and written, as an MD3 of this version.
inline constexpr uint32_t kMD3Version = 15;

struct TMD3Vec3f {
  float x, y, z;
};
static_assert(sizeof(TMD3Vec3f) == 12);

struct TMD3Frame {
  TMD3Vec3f MinBounds;
  TMD3Vec3f MaxBounds;
  TMD3Vec3f LocalOrigin;
  float Radius;
  char Name[16];
};
static_assert(sizeof(TMD3Frame) == 56);

struct TMD3Tag {
  char Name[64];
  TMD3Vec3f Origin;
  TMD3Vec3f Axis[3];
};
static_assert(sizeof(TMD3Tag) == 112);

struct TMD3Shader {
  char Name[64];
  int32_t ShaderIndex;
};
static_assert(sizeof(TMD3Shader) == 68);

struct TMD3Triangle {
  int32_t Indexes[3];
};
static_assert(sizeof(TMD3Triangle) == 12);

struct TMD3TexCoord {
  float s, t; // t is held flipped in memory: 1 - t of the file
};
static_assert(sizeof(TMD3TexCoord) == 8);

struct TMD3Vertex {
  int16_t x, y, z; // units of 1/64
  uint16_t Normal; // high byte latitude, low byte longitude
};
static_assert(sizeof(TMD3Vertex) == 8);
// A stored vertex coordinate times this is the position in model units.
inline constexpr float kMD3VertexScale = 1.0f / 64.0f;

// The first 108 bytes of THeader / TSurface are the file headers.
struct TMD3FileHeader {
  char Ident[4];
  uint32_t Version;
  char Name[64];
  uint32_t Flags;
  uint32_t NumFrames;
  uint32_t NumTags;
  uint32_t NumSurfaces;
  uint32_t NumSkins;
  uint32_t OfsFrames;
  uint32_t OfsTags;
  uint32_t OfsSurfaces;
  uint32_t OfsEnd;
};
static_assert(sizeof(TMD3FileHeader) == 108);

struct TMD3SurfaceHeader {
  char Ident[4];
  char Name[64];
  uint32_t Flags;
  uint32_t NumFrames;
  uint32_t NumShaders;
  uint32_t NumVerts;
  uint32_t NumTriangles;
  uint32_t OfsTriangles;
  uint32_t OfsShaders;
  uint32_t OfsTexCoords;
  uint32_t OfsVertices;
  uint32_t OfsEnd;
};
static_assert(sizeof(TMD3SurfaceHeader) == 108);

struct TSurface : TMD3SurfaceHeader {
  std::vector<TMD3Shader> Shaders;
  std::vector<TMD3Triangle> Triangles;
  std::vector<TMD3TexCoord> TexCoords;
  std::vector<TMD3Vertex> Vertices; // frame-major: f * NumVerts + v
  // The t of each texture coordinate as the file stored it. In single
  // precision 1 - (1 - t) is not always t, so a save writes this value back
  // while TexCoords still holds 1 - it: an unedited model keeps its own bits.
  std::vector<float> TexCoordFileT;
};

// The texture coordinates of a surface as a file holds them: t flipped back,
// or the file's own t where the held t is still what loading made of it.
std::vector<TMD3TexCoord> FileTexCoords(const TSurface& surface);

struct THeader : TMD3FileHeader {
  std::vector<TMD3Frame> Frames;
  std::vector<TMD3Tag> Tags; // frame-major: f * NumTags + k
  std::vector<TSurface> Surfaces;
};

// A fixed-size name field read up to its first zero byte (or all of it).
// The bytes are kept as they are; FieldToDisplay shows them Latin-1 decoded.
std::string NameFromField(const char* field, std::size_t size);
template <std::size_t N>
std::string NameFromField(const char (&field)[N]) {
  return NameFromField(field, N);
}
// Latin-1 bytes -> UTF-8 text, one character per byte.
std::string Latin1ToUtf8(const std::string& bytes);

// ---------------------------------------------------------------------------
// Material and skin records: the outcome of material resolution.

// The cull codes of a stage record: which faces it leaves out.
enum : uint8_t {
  kCullNone = 0,  // both sides drawn
  kCullFront = 3, // front faces left out: the back sides drawn
  kCullBack = 4,  // back faces left out: the front sides drawn, as by default
};

// The blend factors of a stage record, OpenGL's own numbers.
enum : int32_t {
  kBlendZero = 0,
  kBlendOne = 1,
  kBlendSrcColor = 0x0300,
  kBlendOneMinusSrcColor = 0x0301,
  kBlendSrcAlpha = 0x0302,
  kBlendOneMinusSrcAlpha = 0x0303,
  kBlendDstAlpha = 0x0304,
  kBlendOneMinusDstAlpha = 0x0305,
  kBlendDstColor = 0x0306,
  kBlendOneMinusDstColor = 0x0307,
  kBlendSrcAlphaSaturate = 0x0308,
};

// The alpha test codes of a stage record.
enum : uint8_t { kAlphaFuncNone = 0, kAlphaFuncGT0 = 1, kAlphaFuncLT128 = 2, kAlphaFuncGE128 = 3 };

struct TShaderTexture {
  std::string Name;
  uint8_t Cull = kCullBack;
  bool EnvironmentMap = false;
  // Both zero in a fresh record, as a shader stage starts: a stage whose
  // factors are both still zero gets them from its image's alpha channel.
  int32_t BlendSrc = kBlendZero;
  int32_t BlendDst = kBlendZero;
  uint8_t AlphaFunc = kAlphaFuncNone;
  bool Clamp = false;
  bool AnimMap = false;
  bool VideoMap = false;
  bool LightMap = false;
  bool WhiteImage = false;
  uint32_t TextureId = 0;
  bool HasAlpha = false;
};

// Source bits of a material (and names of the catalogues when indexing).
enum : uint32_t {
  sfGame = 1,
  sfShader = 2,
  sfTexture = 4,
  sfSurfaceName = 8,
  sfSkin = 16,
  sfShaderList = 32,
  sfArchive = 64,
};

struct TShaderObj {
  uint32_t Source = 0;
  std::vector<TShaderTexture> Textures;
  // What the game would warn about while reading the shader (an unknown
  // blend factor, a cull word it does not know), in the order met.
  std::vector<std::string> Notes;
  // Why the engine refused the surface's shader ("unknown keyword
  // 'diffusemap'", an image it cannot load); empty when it did not. A
  // refused shader is drawn as the engine draws it: one stage of its
  // default image ("*default").
  std::string Failure;
};
using TShaderFileObj = std::vector<TShaderObj>;

struct TSkinRec {
  std::string Surface;
  std::string Shader;
};
using TSkin = std::vector<TSkinRec>;

// ---------------------------------------------------------------------------

struct TMD3Normal {
  float x, y, z;
};

class TMD3Reader; // the open file while LoadFromFile or ImportTags runs
struct TMDCFileHeader;
struct TMDCStored;

// The formats a model is written in: MD3, or the game's compressed form.
enum class TModelFormat { MD3, MDC };

class TMD3 {
public:
  // The twenty controls in their fixed order: seven text boxes, then thirteen lists.
  struct TControls {
    IMD3TextBox* leName = nullptr;
    IMD3TextBox* leNumFrames = nullptr;
    IMD3TextBox* leNumTags = nullptr;
    IMD3TextBox* leNumSurfaces = nullptr;
    IMD3TextBox* leNumShaders = nullptr;
    IMD3TextBox* leNumVerts = nullptr;
    IMD3TextBox* leNumTriangles = nullptr;
    IMD3List* cbNamesFrames = nullptr;
    IMD3List* cbNamesTags = nullptr;
    IMD3List* cbNamesSurfaces = nullptr;
    IMD3List* cbNamesShaders = nullptr;
    IMD3List* cbTagOrigins = nullptr;
    IMD3List* cbTagAxis = nullptr;
    IMD3List* cbTagFrameNr = nullptr;
    IMD3List* cbBBMinFrames = nullptr;
    IMD3List* cbBBMaxFrames = nullptr;
    IMD3List* cbOriginFrames = nullptr;
    IMD3List* cbRadiusFrames = nullptr;
    IMD3List* cbShaderTextures = nullptr;
    IMD3List* cbTagPivots = nullptr;
  };

  // The tables the model empties: Materials on FreeData, Skin on every load.
  TMD3(TShaderFileObj& materials, TSkin& skin);
  ~TMD3();
  TMD3(const TMD3&) = delete;
  TMD3& operator=(const TMD3&) = delete;

  // A control left null is skipped. The five frame lists and cbTagFrameNr are
  // filled only while cbNamesFrames is bound, the tag origin and axis lists
  // only while cbNamesTags is bound; "origin" goes to cbTagPivots regardless.
  void SetControls(const TControls& controls);
  void FreeData();
  void Clear();
  bool IsMD3() const;
  // Reads an MD3 file, or the game's compressed form of one ("IDPC", see
  // uMDC.h), chosen by the file's ident; a compressed model is decoded into
  // the MD3 it stands for, so Header always holds an MD3.
  // Raises std::runtime_error("Cannot open file \"path\". reason") when the
  // file cannot be opened (after the model and controls were cleared); false
  // for any other failure, with the model and controls empty as after Clear.
  // Every count and offset is checked against the file's size before an array
  // is sized, and the sections together may take no more bytes than the file
  // holds, so loading an MD3 never allocates more than the file could fill
  // (decoding a compressed one, at most kMDCMaxExpansion times as much).
  bool LoadFromFile(const std::string& path);
  // Why the last load returned false, in words for the user ("the surfaces do
  // not fit in the file"); empty after a load that succeeded.
  const std::string& LoadError() const { return FLoadError; }
  static TMD3Normal DecodeNormal(uint16_t packed);
  // The packed normal nearest to a unit vector: the inverse of DecodeNormal,
  // each angle taken to the nearest of its 255 steps per turn.
  static uint16_t EncodeNormal(const TMD3Normal& normal);

  // Editing. The records must match their counts, as after a load.

  // The longest name a 64-byte field holds with its closing zero byte.
  static constexpr std::size_t MaxNameBytes = 63;
  // Copies the first min(length, 64) bytes of text into destination and
  // fills the rest of the field with zero bytes.
  static void CopyToName64(const std::string& text, char (&destination)[64]);
  // Replaces the name of the first shader entry of surface index; nothing
  // happens when there is no such surface or it has no shader entry.
  void SetShaderName(int index, const std::string& text);
  // Appends the tags of a tag file ("TAG3", 12 bytes not read, then whole
  // 112-byte records) to every frame's block of Tags, each frame getting the
  // same records, so Tags stays NumFrames x NumTags records, frame-major.
  // Raises the open error when the file cannot be opened; false, with
  // nothing changed, when it does not start with "TAG3". Records the file
  // turns out to hold fewer bytes for are zero-filled. When Tags cannot be
  // enlarged to hold them for every frame (out of memory, or more than 2^32
  // tags), nothing changes and std::runtime_error says so.
  bool ImportTags(const std::string& path);
  // Appends one tag to every frame's block of Tags, as ImportTags does, and
  // raises the same error when it cannot.
  void AddTag(const TMD3Tag& tag);
  // The tag a user types in: its name through CopyToName64, its origin, and
  // the standard X, Y and Z axes as its directions.
  static TMD3Tag StandardTag(const std::string& name, const TMD3Vec3f& origin);

  // Writing. A model is written as header, frames, tags (frame-major), then
  // each surface: its header followed by its four sections without gaps, in
  // the order of its offsets; sections with equal offsets, or empty ones, as
  // described at UpdateOffsets.

  // The header offsets as written: 108; 108 + 56 x NumFrames; that plus
  // 112 x NumFrames x NumTags; and the length of the written file.
  uint32_t FramesOffset() const;
  uint32_t TagsOffset() const;
  uint32_t SurfacesOffset() const;
  uint32_t EndOffset() const;
  // Stores the four header offsets, and recomputes each surface's offsets to
  // describe its sections written without gaps: the sections keep the order
  // their offsets give; at equal offsets an empty section comes before a
  // non-empty one, and otherwise shaders, triangles, texture coordinates,
  // vertices. A surface's OfsEnd becomes its written size. Offsets of a file
  // without gaps come out as they were read.
  void UpdateOffsets();
  // UpdateOffsets, then writes the model through TMD3Writer (MD3Files.h):
  // as `cp` writes a file, the old one kept whole until the new bytes are.
  // Raises std::runtime_error "Cannot create file "path". reason" when path
  // cannot be written, and "Cannot write file "path". reason" when writing
  // it or putting it in place fails (or the model would need offsets past
  // 4 GiB); an existing file at path is then left as it was. The format is
  // that of the name (FormatOfName).
  void SaveToFile(const std::string& path);
  // The format of a name: MDC for a name ending in ".mdc" in any letter
  // case, else MD3.
  static TModelFormat FormatOfName(const std::string& path);
  // Saves in either format. An MDC holds every frame compressed against the
  // nearest earlier base frame where all its vertices lie within the
  // compressed range, else as a base frame (uMDC.cpp); a model read from an
  // MDC keeps the frames and tags it was read with while they are unchanged.
  // A model the game would not read as an MDC (no frames, too many vertices,
  // triangles or tags, a tag beyond the compressed range) is refused with
  // the write error saying why, and nothing is written.
  void SaveToFile(const std::string& path, TModelFormat format);

  THeader Header{};
  // The ident and version of the file the last successful load read, as the
  // General page shows them: those of Header for an MD3, "IDPC" and its own
  // version for a compressed model. Like Header's, kept by Clear.
  char FileIdent[4] = {};
  uint32_t FileVersion = 0;

private:
  // The steps of LoadFromFile, in the order it runs them; each reading step
  // returns false when the file does not hold what the header claims.
  bool ReadHeader(TMD3Reader& file);
  void ShowHeaderCounts();
  bool ReadFrames(TMD3Reader& file);
  void ListFrames();
  bool ReadTags(TMD3Reader& file);
  void ListTags();
  void ListTagsOfFrame(uint32_t frame);
  void AddOriginPivot();
  bool ReadSurfaces(TMD3Reader& file);
  bool ReadSurface(TMD3Reader& file, TSurface& surface, uint64_t start);
  // The shaders, triangles and texture coordinates of a surface whose header
  // holds their counts and offsets, with the two counts the page shows.
  bool ReadSurfaceElements(TMD3Reader& file, TSurface& surface, uint64_t start);
  void ListSurfaces();
  bool ReadModel(TMD3Reader& file);
  // The compressed form (uMDC.cpp). decodedLeft: the bytes decoding may
  // still allocate beyond what it reads.
  bool ReadCompressedModel(TMD3Reader& file);
  bool ReadCompressedHeader(TMD3Reader& file, TMDCFileHeader& header);
  bool ReadCompressedTags(TMD3Reader& file, const TMDCFileHeader& header, uint64_t& decodedLeft);
  bool ReadCompressedSurfaces(TMD3Reader& file, uint64_t first, uint64_t& decodedLeft);
  bool ReadCompressedSurface(TMD3Reader& file, TSurface& surface, uint64_t start, uint64_t& decodedLeft,
                             uint64_t& next);
  void SaveCompressedToFile(const std::string& path);
  void AppendTagsToEveryFrame(const std::vector<TMD3Tag>& added);
  // Keeps the first reason a load gives for failing; returns false.
  bool Refuse(const std::string& reason);
  // The reason a section of the file gives: what it holds does not fit.
  bool RefuseSection(const std::string& what);
  std::string SurfaceName(const TSurface& surface) const;

  TControls FControls;
  std::string FLoadError;
  TShaderFileObj& FMaterials;
  TSkin& FSkin;
  // What the last load read of a compressed model (uMDC.h); none after an MD3.
  std::shared_ptr<TMDCStored> FStoredMDC;
};

// The program-wide instances.
extern TShaderFileObj Materials;
extern TSkin Skin;
extern TMD3 Model;
