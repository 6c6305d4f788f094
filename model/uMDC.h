#pragma once
// The game's compressed variant of MD3 ("IDPC", version 2, file extension
// .mdc): its file records, and the rules that turn its compressed vertices
// and tags into MD3 ones and back. TMD3::LoadFromFile reads such a file into
// the same records as an MD3, and TMD3::SaveToFile writes one (uMDC.cpp).
//
// Layout, little-endian like MD3: the 112-byte header; the MD3 frame records;
// the tag names, once for all frames; the tags, NumFrames x NumTags, frame-
// major; the surfaces, each a 124-byte header with its sections at offsets
// from its start. A surface stores some frames whole (its base frames, as
// MD3 vertices) and the others as one 32-bit word per vertex: a small offset
// from a base frame's vertex and an index into a table of 256 normals. Two
// lists say, frame by frame, which base frame it starts from and which
// compressed block holds its offsets (-1: none, the frame is the base frame).

#include "model/uMD3.h"

#include <cstdint>
#include <vector>

inline constexpr char kMDCIdent[4] = {'I', 'D', 'P', 'C'};
// The only version the game reads.
inline constexpr uint32_t kMDCVersion = 2;
// What the game's tools store as a surface's ident (the game ignores it).
inline constexpr char kMDCSurfaceIdent[4] = {7, 0, 0, 0};

struct TMDCFileHeader {
  char Ident[4];
  uint32_t Version;
  char Name[64];
  uint32_t Flags;
  uint32_t NumFrames;
  uint32_t NumTags;
  uint32_t NumSurfaces;
  uint32_t NumSkins;
  uint32_t OfsFrames;
  uint32_t OfsTagNames;
  uint32_t OfsTags;
  uint32_t OfsSurfaces;
  uint32_t OfsEnd;
};
static_assert(sizeof(TMDCFileHeader) == 112);

struct TMDCTagName {
  char Name[64];
};
static_assert(sizeof(TMDCTagName) == 64);

struct TMDCTag {
  int16_t Xyz[3];    // units of 1/64, as an MD3 vertex
  int16_t Angles[3]; // pitch, yaw, roll in steps of kMDCAngleStep degrees
};
static_assert(sizeof(TMDCTag) == 12);

struct TMDCSurfaceHeader {
  char Ident[4]; // not checked: the game's files hold a number of its own here
  char Name[64];
  uint32_t Flags;
  uint32_t NumCompFrames;
  uint32_t NumBaseFrames;
  uint32_t NumShaders;
  uint32_t NumVerts;
  uint32_t NumTriangles;
  uint32_t OfsTriangles;
  uint32_t OfsShaders;
  uint32_t OfsSt;
  uint32_t OfsXyzNormals;      // MD3 vertices x NumVerts x NumBaseFrames
  uint32_t OfsXyzCompressed;   // 32-bit words x NumVerts x NumCompFrames
  uint32_t OfsFrameBaseFrames; // int16 x NumFrames: the base frame of each frame
  uint32_t OfsFrameCompFrames; // int16 x NumFrames: its compressed block, or kMDCNoCompFrame
  uint32_t OfsEnd;
};
static_assert(sizeof(TMDCSurfaceHeader) == 124);

// The compressed block of a frame that is its base frame.
inline constexpr int16_t kMDCNoCompFrame = -1;
// A tag angle step, in degrees.
inline constexpr double kMDCAngleStep = 360.0 / 32700.0;
// A compressed offset byte b moves the vertex by (b - kMDCOffsetZero) x kMDCOffsetStep units.
inline constexpr int kMDCOffsetZero = 127;
inline constexpr double kMDCOffsetStep = 0.05;
// Decoding a compressed model may allocate at most this many times the
// file's size. A real model decodes to less than ten times its size (a
// compressed vertex doubles, a 12-byte tag becomes 112 bytes); only a forged
// file whose many frames all reuse a few stored ones needs more.
inline constexpr uint64_t kMDCMaxExpansion = 16;

// Compressed models are Enemy Territory's: it reads them, and its limits
// (model/GameLimits.h) are the ones a compressed surface and its tags are
// held to. Only what follows is the format's own.
//
// Frames are counted in the format's 16-bit frame lists.
inline constexpr uint32_t kMDCMostFrames = 32767;
// The largest move of a compressed vertex, in 1/64 units: the game's tools
// compress an offset only while it stays under 127 steps of 0.05 (6.35).
inline constexpr int kMDCMostOffset = 406;

// The compressed frames and tags of a model as its load read them, so that
// a save of the unchanged model writes them as they were.
struct TMDCStoredSurface {
  char Ident[4] = {};
  uint32_t NumVerts = 0, NumBaseFrames = 0, NumCompFrames = 0;
  std::vector<TMD3Vertex> BaseFrames; // NumVerts x NumBaseFrames
  std::vector<uint32_t> CompFrames;   // NumVerts x NumCompFrames
  std::vector<int16_t> BaseOfFrame, CompOfFrame; // one of each per frame
};
struct TMDCStored {
  uint32_t NumTags = 0;
  std::vector<TMDCTag> Tags; // frame-major
  std::vector<TMDCStoredSurface> Surfaces;
};

// Normal index (bits 24-31 of a compressed vertex) -> unit normal. The table
// is made of rings of 32 - 4|i| directions at latitude i x 11.25 degrees: the
// equator (indexes 0-31), then the southern rings i = -1 ... -7, then the
// northern rings i = 1 ... 7; each ring starts at +X and turns towards +Y.
TMD3Normal MDCNormal(uint8_t index);

// The MD3 vertex a compressed word stands for: base's position moved by the
// word's three offsets, rounded to the 1/64 grid (and kept within its range),
// with the word's normal as a packed latitude/longitude pair.
TMD3Vertex DecodeMDCVertex(const TMD3Vertex& base, uint32_t word);

// The MD3 tag a compressed tag stands for: its origin, and as axes the
// forward, left and up directions of its angles. name: the tag's name field.
TMD3Tag DecodeMDCTag(const TMDCTag& tag, const char (&name)[64]);

// The frames of a surface, NumVerts vertices each, from its stored form:
// each frame its base frame moved by its compressed block, if any (a
// negative block number, or any number in a surface without compressed
// frames, means none, as the game reads them). The base frame numbers must
// have been checked.
void DecodeMDCFrames(const TMDCStoredSurface& stored, TMD3Vertex* frames);

// The table entry nearest to a packed MD3 normal.
uint8_t NearestMDCNormal(uint16_t packed);
// The compressed word that moves base to vertex; false when the move is
// beyond kMDCMostOffset on an axis.
bool CompressMDCVertex(const TMD3Vertex& base, const TMD3Vertex& vertex, uint32_t& word);
// The compressed tag of an MD3 tag whose axes are a rotation (forward, left,
// up); false when its origin lies beyond what 16 bits of 1/64 units hold.
bool CompressMDCTag(const TMD3Tag& tag, TMDCTag& compressed);
