#include "model/uMD3.h"

#include "model/MD3Files.h"
#include "model/NumberFormat.h"
#include "model/uMDC.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <stdexcept>

// The records are the file's bytes; reading them as blocks needs the file's byte order.
static_assert(std::endian::native == std::endian::little);

TShaderFileObj Materials;
TSkin Skin;
TMD3 Model(Materials, Skin);

// ---------------------------------------------------------------------------
// Names

std::string NameFromField(const char* field, std::size_t size) {
  std::size_t length = 0;
  while (length < size && field[length] != '\0') ++length;
  return std::string(field, length);
}

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

// ---------------------------------------------------------------------------
// Control writes. Every write is skipped when its control is not bound.

namespace {

void SetText(IMD3TextBox* box, const std::string& text) {
  if (box) box->SetText(text);
}

void AddLine(IMD3List* list, const std::string& line) {
  if (list) list->AddLine(line);
}

void Select(IMD3List* list, int index) {
  if (list) list->Select(index);
}

void ClearList(IMD3List* list) {
  if (!list) return;
  list->Clear();
  list->SetEditText("");
}

// The list lines of the information pages.

std::string FrameLine(uint32_t index, const TMD3Frame& frame) {
  return std::to_string(index) + ": " + Latin1ToUtf8(NameFromField(frame.Name));
}

std::string VectorLine(const TMD3Vec3f& v) {
  return FormatGeneral(v.x) + "  " + FormatGeneral(v.y) + "  " + FormatGeneral(v.z);
}

std::string NumberLine(float value) {
  return FormatGeneral(value);
}

std::string AxisLine(const TMD3Vec3f (&axis)[3]) {
  return "(" + VectorLine(axis[0]) + ")    (" + VectorLine(axis[1]) + ")    (" + VectorLine(axis[2]) + ")";
}

constexpr uint64_t kSurfaceHeaderSize = sizeof(TMD3SurfaceHeader);

// Gives the array's memory back, not only its elements.
template <typename T>
void Release(std::vector<T>& records) {
  std::vector<T>().swap(records);
}

} // namespace

// ---------------------------------------------------------------------------

TMD3::TMD3(TShaderFileObj& materials, TSkin& skin) : FMaterials(materials), FSkin(skin) {
  FreeData();
}

TMD3::~TMD3() {
  FreeData();
}

void TMD3::SetControls(const TControls& controls) {
  FControls = controls;
}

void TMD3::FreeData() {
  Release(Header.Frames);
  Release(Header.Tags);
  Release(Header.Surfaces); // each surface releases its own arrays first
  Header.NumFrames = 0;
  Header.NumTags = 0;
  Header.NumSurfaces = 0;
  Header.NumSkins = 0;
  FStoredMDC.reset();
  FMaterials.clear();
}

void TMD3::Clear() {
  FreeData();
  const TControls& c = FControls;
  SetText(c.leName, "");
  for (IMD3TextBox* box : {c.leNumFrames, c.leNumTags, c.leNumSurfaces, c.leNumShaders, c.leNumVerts,
                           c.leNumTriangles})
    SetText(box, "0");
  for (IMD3List* list : {c.cbNamesFrames, c.cbNamesTags, c.cbNamesSurfaces, c.cbNamesShaders, c.cbTagOrigins,
                         c.cbTagAxis, c.cbTagFrameNr, c.cbBBMinFrames, c.cbBBMaxFrames, c.cbOriginFrames,
                         c.cbRadiusFrames, c.cbShaderTextures, c.cbTagPivots})
    ClearList(list);
}

bool TMD3::IsMD3() const {
  return Header.Ident[0] == kMD3Ident[0] && Header.Ident[1] == kMD3Ident[1] && Header.Ident[2] == kMD3Ident[2] &&
         Header.Ident[3] == kMD3Ident[3];
}

namespace {

// The sine and cosine of each of the 256 angles a packed normal byte names.
// The angles are worked out in extended precision and kept as floats, the
// divisor being 255, and their sines and cosines in extended precision again:
// the normals come out exactly as the models were made for.
struct TNormalAngles {
  long double Sin[256];
  long double Cos[256];
};

const TNormalAngles& NormalAngles() {
  static const TNormalAngles angles = [] {
    constexpr long double kPi = std::numbers::pi_v<long double>;
    TNormalAngles made{};
    for (int step = 0; step < 256; ++step) {
      const float angle = static_cast<float>(step * 2.0L * kPi / 255.0L);
      made.Sin[step] = std::sin(static_cast<long double>(angle));
      made.Cos[step] = std::cos(static_cast<long double>(angle));
    }
    return made;
  }();
  return angles;
}

} // namespace

TMD3Normal TMD3::DecodeNormal(uint16_t packed) {
  // The renderer decodes every vertex of every frame it draws, so all 65,536
  // packed values are worked out once, on first use, from the 256 angles
  // each byte can name (the high byte the latitude, the low the longitude).
  static const std::vector<TMD3Normal> table = [] {
    const TNormalAngles& a = NormalAngles();
    std::vector<TMD3Normal> normals(65536);
    for (std::size_t lat = 0; lat < 256; ++lat)
      for (std::size_t lng = 0; lng < 256; ++lng)
        normals[lat << 8 | lng] = {static_cast<float>(a.Cos[lat] * a.Sin[lng]),
                                   static_cast<float>(a.Sin[lat] * a.Sin[lng]), static_cast<float>(a.Cos[lng])};
    return normals;
  }();
  return table[packed];
}

uint16_t TMD3::EncodeNormal(const TMD3Normal& normal) {
  // DecodeNormal's two angles back: the longitude is the angle from +Z, the
  // latitude the direction in the XY plane; 255 steps make a whole turn.
  constexpr double kTurn = 2.0 * std::numbers::pi;
  constexpr double kStepsPerRadian = 255.0 / kTurn;
  if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z)) return 0;
  const double lng = std::acos(std::clamp(static_cast<double>(normal.z), -1.0, 1.0));
  double lat = std::atan2(static_cast<double>(normal.y), static_cast<double>(normal.x));
  if (lat < 0) lat += kTurn;
  const long lngSteps = std::lround(lng * kStepsPerRadian);        // 0 .. 128
  const long latSteps = std::lround(lat * kStepsPerRadian) % 255; // 255 steps are 0 again
  return static_cast<uint16_t>((latSteps << 8) | lngSteps);
}

// ---------------------------------------------------------------------------
// Loading

bool TMD3::LoadFromFile(const std::string& path) {
  // 1. Start from an empty model, empty lists and no skin.
  Clear();
  FSkin.clear();
  // 2. Open the file; an open error goes to the caller.
  FLoadError.clear();
  TMD3Reader file(path);
  bool loaded = false;
  try {
    loaded = ReadModel(file);
  } catch (const std::bad_alloc&) {
    loaded = Refuse("there is not enough memory to hold it");
  } catch (const std::length_error&) {
    loaded = Refuse("there is not enough memory to hold it");
  }
  if (!loaded) Clear();
  return loaded; // 12. the file closes as it goes out of scope
}

namespace {
const char* const kNotAModel = "it does not start with \"IDP3\" (nor \"IDPC\", a compressed model)";
} // namespace

bool TMD3::Refuse(const std::string& reason) {
  if (FLoadError.empty()) FLoadError = reason;
  return false;
}

bool TMD3::RefuseSection(const std::string& what) {
  return Refuse(what + " do not fit in the file");
}

std::string TMD3::SurfaceName(const TSurface& surface) const {
  return "surface " + std::to_string(&surface - Header.Surfaces.data());
}

bool TMD3::ReadModel(TMD3Reader& file) {
  char ident[sizeof kMD3Ident] = {};
  if (!file.ReadAt(0, ident, sizeof ident)) return Refuse("the file is too short to be a model");
  if (std::equal(ident, ident + sizeof ident, kMDCIdent)) return ReadCompressedModel(file);
  // A file of another kind says so, however short it is.
  if (!std::equal(ident, ident + sizeof ident, kMD3Ident)) return Refuse(kNotAModel);
  if (!ReadHeader(file)) return false; // 3, 4
  ShowHeaderCounts();                  // 5
  if (!ReadFrames(file)) return RefuseSection("the frames"); // 6
  ListFrames();                        // 7
  if (!ReadTags(file)) return RefuseSection("the tags");     // 8
  AddOriginPivot();                    // 9
  if (!ReadSurfaces(file)) return RefuseSection("the surfaces"); // 10
  ListSurfaces();                      // 11
  return true;
}

// 3, 4. The 108-byte header, and its ident; the version is not checked.
bool TMD3::ReadHeader(TMD3Reader& file) {
  TMD3FileHeader& header = Header;
  if (!file.Claim(0, 1, sizeof header) || !file.ReadAt(0, &header, sizeof header))
    return Refuse("the file is shorter than a model header");
  if (!IsMD3()) return Refuse(kNotAModel);
  std::copy_n(header.Ident, sizeof header.Ident, FileIdent);
  FileVersion = header.Version;
  return true;
}

// 5. The model's name and counts; the load commands later put the path into leName.
void TMD3::ShowHeaderCounts() {
  SetText(FControls.leName, Latin1ToUtf8(NameFromField(Header.Name)));
  SetText(FControls.leNumFrames, std::to_string(Header.NumFrames));
  SetText(FControls.leNumTags, std::to_string(Header.NumTags));
  SetText(FControls.leNumSurfaces, std::to_string(Header.NumSurfaces));
}

// 6. All frames in one block.
bool TMD3::ReadFrames(TMD3Reader& file) {
  return file.ReadBlock(Header.OfsFrames, Header.NumFrames, Header.Frames);
}

// 7. One line per frame in the five frame lists and the tag page's frame list.
void TMD3::ListFrames() {
  const TControls& c = FControls;
  if (!c.cbNamesFrames) return;
  for (uint32_t i = 0; i < Header.Frames.size(); ++i) {
    const TMD3Frame& frame = Header.Frames[i];
    const std::string line = FrameLine(i, frame);
    c.cbNamesFrames->AddLine(line);
    AddLine(c.cbTagFrameNr, line);
    AddLine(c.cbBBMinFrames, VectorLine(frame.MinBounds));
    AddLine(c.cbBBMaxFrames, VectorLine(frame.MaxBounds));
    AddLine(c.cbOriginFrames, VectorLine(frame.LocalOrigin));
    AddLine(c.cbRadiusFrames, NumberLine(frame.Radius));
  }
  for (IMD3List* list : {c.cbNamesFrames, c.cbBBMinFrames, c.cbBBMaxFrames, c.cbOriginFrames, c.cbRadiusFrames})
    Select(list, 0);
  if (c.cbTagFrameNr) {
    c.cbTagFrameNr->Select(0);
    c.cbTagFrameNr->SetEnabled(Header.NumFrames > 1);
  }
}

// 8. The tags, one block per frame, frame-major.
bool TMD3::ReadTags(TMD3Reader& file) {
  if (Header.NumTags == 0) return true;
  const uint64_t perFrame = Header.NumTags;
  if (!file.Claim(Header.OfsTags, Header.NumFrames * perFrame, sizeof(TMD3Tag))) return false;
  Header.Tags.resize(static_cast<std::size_t>(Header.NumFrames * perFrame));
  for (uint32_t f = 0; f < Header.NumFrames; ++f) {
    const uint64_t first = f * perFrame;
    if (!file.ReadAt(Header.OfsTags + first * sizeof(TMD3Tag), &Header.Tags[first], perFrame * sizeof(TMD3Tag)))
      return false;
  }
  ListTags();
  return true;
}

// 8. The tag lines, frame after frame; nothing for a model without tags.
void TMD3::ListTags() {
  if (Header.NumTags == 0) return;
  for (uint32_t f = 0; f < Header.NumFrames; ++f) ListTagsOfFrame(f);
  const TControls& c = FControls;
  if (c.cbNamesTags) {
    for (IMD3List* list : {c.cbNamesTags, c.cbTagOrigins, c.cbTagAxis}) Select(list, 0);
  }
}

// The names (frame 0 only), origin lines and axis lines of one frame's tags.
void TMD3::ListTagsOfFrame(uint32_t frame) {
  const TControls& c = FControls;
  if (!c.cbNamesTags) return;
  const std::size_t first = std::size_t{frame} * Header.NumTags;
  for (std::size_t k = first; k < first + Header.NumTags; ++k) {
    const TMD3Tag& tag = Header.Tags[k];
    if (frame == 0) {
      const std::string name = Latin1ToUtf8(NameFromField(tag.Name));
      c.cbNamesTags->AddLine(name);
      AddLine(c.cbTagPivots, name);
    }
    AddLine(c.cbTagOrigins, VectorLine(tag.Origin));
    AddLine(c.cbTagAxis, AxisLine(tag.Axis));
  }
}

// 9. "origin" is always the last pivot, and the selected one.
void TMD3::AddOriginPivot() {
  IMD3List* pivots = FControls.cbTagPivots;
  if (!pivots) return;
  pivots->AddLine("origin");
  pivots->Select(pivots->Count() - 1);
}

// 10. The surfaces, each found at the previous one's start plus its OfsEnd.
bool TMD3::ReadSurfaces(TMD3Reader& file) {
  // Every surface starts with its own header, so the file bounds their number.
  if (!file.Claim(Header.OfsSurfaces, Header.NumSurfaces, kSurfaceHeaderSize)) return false;
  Header.Surfaces.resize(Header.NumSurfaces);
  uint64_t start = Header.OfsSurfaces;
  for (TSurface& surface : Header.Surfaces) {
    if (!ReadSurface(file, surface, start)) return false;
    start += surface.OfsEnd; // 10.8
  }
  return true;
}

bool TMD3::ReadSurface(TMD3Reader& file, TSurface& surface, uint64_t start) {
  // 10.1 the surface header (its bytes were claimed with the surface count)
  TMD3SurfaceHeader& header = surface;
  if (!file.ReadAt(start, &header, sizeof header)) return false;
  // 10.2 - 10.6
  if (!ReadSurfaceElements(file, surface, start)) return false;
  // 10.7 vertices of every frame of this surface
  const uint64_t vertices = uint64_t{surface.NumFrames} * surface.NumVerts;
  if (!file.ReadBlock(start + surface.OfsVertices, vertices, surface.Vertices))
    return RefuseSection("the vertices of " + SurfaceName(surface));
  return true;
}

bool TMD3::ReadSurfaceElements(TMD3Reader& file, TSurface& surface, uint64_t start) {
  // 10.2 shader entries
  if (!file.ReadBlock(start + surface.OfsShaders, surface.NumShaders, surface.Shaders))
    return RefuseSection("the shaders of " + SurfaceName(surface));
  // 10.3
  SetText(FControls.leNumTriangles, std::to_string(surface.NumTriangles));
  // 10.4 triangles
  if (!file.ReadBlock(start + surface.OfsTriangles, surface.NumTriangles, surface.Triangles))
    return RefuseSection("the triangles of " + SurfaceName(surface));
  // 10.5 texture coordinates, t held flipped
  if (!file.ReadBlock(start + surface.OfsTexCoords, surface.NumVerts, surface.TexCoords))
    return RefuseSection("the texture coordinates of " + SurfaceName(surface));
  surface.TexCoordFileT.resize(surface.TexCoords.size());
  for (std::size_t i = 0; i < surface.TexCoords.size(); ++i) {
    TMD3TexCoord& tc = surface.TexCoords[i];
    surface.TexCoordFileT[i] = tc.t;
    tc.t = 1.0f - tc.t;
  }
  // 10.6
  SetText(FControls.leNumVerts, std::to_string(surface.NumVerts));
  return true;
}

// 11. The surface names.
void TMD3::ListSurfaces() {
  IMD3List* names = FControls.cbNamesSurfaces;
  if (!names) return;
  for (const TSurface& surface : Header.Surfaces) names->AddLine(Latin1ToUtf8(NameFromField(surface.Name)));
  names->Select(0);
}
