// Damaged and hostile files: every failure leaves the model empty, nothing is
// allocated for counts the file cannot hold, and no input crashes the loader.

#include "model/uMDC.h"
#include "tests/model/LoaderFixture.h"
#include "tests/support/MdcBuilder.h"

#include <cstring>
#include <gmock/gmock.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <random>

// Every allocation of this test program goes through here, so a test can see
// the largest single request a load made.
namespace {
std::atomic<std::size_t> gLargestAllocation{0};
}

void* operator new(std::size_t size) {
  std::size_t seen = gLargestAllocation.load(std::memory_order_relaxed);
  while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The library's temporary buffers (std::stable_sort) ask without exceptions;
// they must come from here too, since they are freed below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// Not inlined: the compiler would otherwise see free() meet operator new.
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using TDamage = std::string (*)(const TMd3Builder&);

struct TDamageCase {
  const char* What;
  TDamage Damage;
};

// The bytes of either builder with one 32-bit field changed.
template <class Builder>
std::string Patched(const Builder& b, uint64_t position, uint32_t value) {
  std::string bytes = b.Build();
  TMd3Builder::PatchU32(bytes, position, value);
  return bytes;
}

uint64_t LastSurface(const TMd3Builder& b, std::size_t field) {
  return b.Layout().Surfaces.back().Start + field;
}

const TDamageCase kDamageCases[] = {
    {"empty file", [](const TMd3Builder&) { return std::string(); }},
    {"107 bytes", [](const TMd3Builder& b) { return b.Build().substr(0, 107); }},
    {"ident IDP2",
     [](const TMd3Builder& b) {
       TMd3Builder other = b;
       other.Ident = "IDP2";
       return other.Build();
     }},
    {"frames past the end",
     [](const TMd3Builder& b) { return Patched(b, offsetof(TMD3FileHeader, OfsFrames), 0xFFFFFF00u); }},
    {"4294967295 frames",
     [](const TMd3Builder& b) { return Patched(b, offsetof(TMD3FileHeader, NumFrames), 0xFFFFFFFFu); }},
    {"4294967295 tags",
     [](const TMd3Builder& b) { return Patched(b, offsetof(TMD3FileHeader, NumTags), 0xFFFFFFFFu); }},
    {"tags past the end",
     [](const TMd3Builder& b) {
       return Patched(b, offsetof(TMD3FileHeader, OfsTags), static_cast<uint32_t>(b.Layout().FileSize - 100));
     }},
    {"4294967295 surfaces",
     [](const TMd3Builder& b) { return Patched(b, offsetof(TMD3FileHeader, NumSurfaces), 0xFFFFFFFFu); }},
    {"4294967295 shaders",
     [](const TMd3Builder& b) { return Patched(b, LastSurface(b, offsetof(TMD3SurfaceHeader, NumShaders)), 0xFFFFFFFFu); }},
    {"4294967295 triangles",
     [](const TMd3Builder& b) {
       return Patched(b, LastSurface(b, offsetof(TMD3SurfaceHeader, NumTriangles)), 0xFFFFFFFFu);
     }},
    {"4294967295 vertices",
     [](const TMd3Builder& b) { return Patched(b, LastSurface(b, offsetof(TMD3SurfaceHeader, NumVerts)), 0xFFFFFFFFu); }},
    {"frames times vertices beyond 64 bits of bytes",
     [](const TMd3Builder& b) {
       std::string bytes = Patched(b, LastSurface(b, offsetof(TMD3SurfaceHeader, NumVerts)), 0xFFFFFFFFu);
       TMd3Builder::PatchU32(bytes, LastSurface(b, offsetof(TMD3SurfaceHeader, NumFrames)), 0xFFFFFFFFu);
       return bytes;
     }},
    {"vertices past the end",
     [](const TMd3Builder& b) {
       return Patched(b, LastSurface(b, offsetof(TMD3SurfaceHeader, OfsVertices)), 0xFFFFFFF0u);
     }},
    {"second surface past the end",
     [](const TMd3Builder& b) {
       return Patched(b, b.Layout().Surfaces[0].Start + offsetof(TMD3SurfaceHeader, OfsEnd), 0xFFFFFFF0u);
     }},
    {"surfaces reading the same bytes over and over",
     [](const TMd3Builder& b) {
       std::string bytes = Patched(b, b.Layout().Surfaces[0].Start + offsetof(TMD3SurfaceHeader, OfsEnd), 0);
       TMd3Builder::PatchU32(bytes, offsetof(TMD3FileHeader, NumSurfaces), 5);
       return bytes;
     }},
    {"truncated in the last surface's vertices",
     [](const TMd3Builder& b) { return b.Build().substr(0, static_cast<std::size_t>(b.Layout().FileSize - 4)); }},
};

// The compressed form of the same model: each surface has one base frame
// and one compressed frame.
struct TCompressedDamageCase {
  const char* What;
  std::string (*Damage)(const TMdcBuilder&);
};

std::string PatchedIndex(const TMdcBuilder& b, uint32_t TMdcSurfaceLayout::*list, uint32_t frame, int16_t value) {
  std::string bytes = b.Build();
  const TMdcSurfaceLayout& surface = b.Layout().Surfaces.back();
  TMdcBuilder::PatchI16(bytes, surface.Start + surface.*list + 2 * frame, value);
  return bytes;
}

template <std::size_t Field>
std::string HeaderPastTheEnd(const TMdcBuilder& b) {
  return Patched(b, Field, static_cast<uint32_t>(b.Layout().FileSize - 10));
}

template <std::size_t Field>
std::string HeaderHuge(const TMdcBuilder& b) {
  return Patched(b, Field, 0xFFFFFFFFu);
}

template <std::size_t Field>
std::string SurfacePastTheEnd(const TMdcBuilder& b) {
  return Patched(b, b.Layout().Surfaces.back().Start + Field, 0xFFFFFFF0u);
}

template <std::size_t Field>
std::string SurfaceHuge(const TMdcBuilder& b) {
  return Patched(b, b.Layout().Surfaces.back().Start + Field, 0xFFFFFFFFu);
}

const TCompressedDamageCase kCompressedDamageCases[] = {
    {"111 bytes", [](const TMdcBuilder& b) { return b.Build().substr(0, 111); }},
    {"frames past the end", HeaderPastTheEnd<offsetof(TMDCFileHeader, OfsFrames)>},
    {"tag names past the end", HeaderPastTheEnd<offsetof(TMDCFileHeader, OfsTagNames)>},
    {"tags past the end", HeaderPastTheEnd<offsetof(TMDCFileHeader, OfsTags)>},
    {"surfaces past the end", HeaderPastTheEnd<offsetof(TMDCFileHeader, OfsSurfaces)>},
    {"4294967295 frames", HeaderHuge<offsetof(TMDCFileHeader, NumFrames)>},
    {"4294967295 tags", HeaderHuge<offsetof(TMDCFileHeader, NumTags)>},
    {"4294967295 surfaces", HeaderHuge<offsetof(TMDCFileHeader, NumSurfaces)>},
    {"shaders past the end", SurfacePastTheEnd<offsetof(TMDCSurfaceHeader, OfsShaders)>},
    {"triangles past the end", SurfacePastTheEnd<offsetof(TMDCSurfaceHeader, OfsTriangles)>},
    {"texture coordinates past the end", SurfacePastTheEnd<offsetof(TMDCSurfaceHeader, OfsSt)>},
    {"base frames past the end", SurfacePastTheEnd<offsetof(TMDCSurfaceHeader, OfsXyzNormals)>},
    {"compressed frames past the end", SurfacePastTheEnd<offsetof(TMDCSurfaceHeader, OfsXyzCompressed)>},
    {"base indexes past the end", SurfacePastTheEnd<offsetof(TMDCSurfaceHeader, OfsFrameBaseFrames)>},
    {"compressed indexes past the end", SurfacePastTheEnd<offsetof(TMDCSurfaceHeader, OfsFrameCompFrames)>},
    {"second surface past the end",
     [](const TMdcBuilder& b) {
       return Patched(b, b.Layout().Surfaces[0].Start + offsetof(TMDCSurfaceHeader, OfsEnd), 0xFFFFFFF0u);
     }},
    {"4294967295 shaders", SurfaceHuge<offsetof(TMDCSurfaceHeader, NumShaders)>},
    {"4294967295 triangles", SurfaceHuge<offsetof(TMDCSurfaceHeader, NumTriangles)>},
    {"4294967295 vertices", SurfaceHuge<offsetof(TMDCSurfaceHeader, NumVerts)>},
    {"4294967295 base frames", SurfaceHuge<offsetof(TMDCSurfaceHeader, NumBaseFrames)>},
    {"4294967295 compressed frames", SurfaceHuge<offsetof(TMDCSurfaceHeader, NumCompFrames)>},
    {"no base frame",
     [](const TMdcBuilder& b) {
       return Patched(b, b.Layout().Surfaces.back().Start + offsetof(TMDCSurfaceHeader, NumBaseFrames), 0);
     }},
    {"base index past the base frames",
     [](const TMdcBuilder& b) { return PatchedIndex(b, &TMdcSurfaceLayout::OfsFrameBaseFrames, 1, 1); }},
    {"base index -1", [](const TMdcBuilder& b) { return PatchedIndex(b, &TMdcSurfaceLayout::OfsFrameBaseFrames, 0, -1); }},
    {"compressed index past the compressed frames",
     [](const TMdcBuilder& b) { return PatchedIndex(b, &TMdcSurfaceLayout::OfsFrameCompFrames, 1, 1); }},
    {"truncated in the last compressed index",
     [](const TMdcBuilder& b) { return b.Build().substr(0, static_cast<std::size_t>(b.Layout().FileSize - 1)); }},
};

TEST_F(LoaderTest, DamagedFileFailsEmptyWithoutAllocatingItsCounts) {
  const TMd3Builder good = TwoFramesThreeTags();
  const std::string goodPath = Write(good, "good.md3");
  for (const TDamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.What);
    ASSERT_TRUE(model.LoadFromFile(goodPath));
    EXPECT_EQ(model.LoadError(), "");
    const std::string path = WriteBytes(c.Damage(good));
    gLargestAllocation = 0;
    EXPECT_FALSE(model.LoadFromFile(path));
    EXPECT_LT(gLargestAllocation.load(), 64u * 1024u);
    ExpectEmpty();
    // The user is told why: a section that does not fit, or a header that is not one.
    EXPECT_THAT(model.LoadError(), testing::AnyOf(testing::HasSubstr("do not fit in the file"),
                                                  testing::HasSubstr("header"), testing::HasSubstr("IDP3"),
                                                  testing::HasSubstr("too short to be a model")));
  }
}

TEST_F(LoaderTest, DamagedCompressedFileFailsEmptyWithoutAllocatingItsCounts) {
  const TMdcBuilder good(TwoFramesThreeTags());
  ASSERT_EQ(good.Layout().Surfaces.back().NumBaseFrames, 1u);
  ASSERT_EQ(good.Layout().Surfaces.back().NumCompFrames, 1u);
  const std::string goodPath = WriteBytes(good.Build(), "good.mdc");
  for (const TCompressedDamageCase& c : kCompressedDamageCases) {
    SCOPED_TRACE(c.What);
    ASSERT_TRUE(model.LoadFromFile(goodPath));
    const std::string path = WriteBytes(c.Damage(good), "damaged.mdc");
    gLargestAllocation = 0;
    EXPECT_FALSE(model.LoadFromFile(path));
    EXPECT_LT(gLargestAllocation.load(), 64u * 1024u);
    ExpectEmpty();
    // A bad index into the stored frames names the frame; anything else is a section or the header.
    if (std::string(c.What).find(" index ") != std::string::npos)
      EXPECT_THAT(model.LoadError(), testing::MatchesRegex("frame [0-9]+ of surface [0-9]+ names a (base|compressed) "
                                                           "frame it does not hold"));
    else
      EXPECT_THAT(model.LoadError(),
                  testing::AnyOf(testing::HasSubstr("do not fit in the file"), testing::HasSubstr("header"),
                                 testing::HasSubstr("times its size"), testing::HasSubstr("names a base frame"),
                                 testing::HasSubstr("tags; a compressed model holds at most 16384")));
  }
}

// What the game refuses is refused: another version, no frames, and (before
// anything is read) more tags than the game's limits allow - a forged file
// of 200 frames of 2000 tags.
TEST_F(LoaderTest, CompressedFileTheGameRefusesIsRefused) {
  TMdcBuilder version1(TwoFramesThreeTags()), version3(TwoFramesThreeTags());
  version1.Version = 1;
  version3.Version = 3;
  TMd3Builder noFrames = TwoFramesThreeTags();
  noFrames.Frames.clear();
  for (TMd3SurfaceSpec& surface : noFrames.Surfaces) surface.Vertices.resize(surface.TexCoords.size());
  TMd3Builder manyTags;
  manyTags.AddFrames(200);
  for (int k = 0; k < 2000; ++k) manyTags.AddTag("tag_" + std::to_string(k));
  const struct {
    const char* Case;
    std::string Bytes;
    std::string Error;
  } cases[] = {
      {"version 1", version1.Build(), "it is version 1; compressed models are version 2"},
      {"version 3", version3.Build(), "it is version 3; compressed models are version 2"},
      {"no frames", TMdcBuilder(noFrames).Build(), "it has no frames"},
      {"200 frames of 2000 tags", TMdcBuilder(manyTags).Build(),
       "it holds 400000 tags; a compressed model holds at most 16384"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const std::string path = WriteBytes(c.Bytes, "refused.mdc");
    gLargestAllocation = 0;
    EXPECT_FALSE(model.LoadFromFile(path));
    EXPECT_LT(gLargestAllocation.load(), 64u * 1024u);
    EXPECT_EQ(model.LoadError(), c.Error);
    ExpectEmpty();
  }
}

// As the game reads them: any negative compressed index means "no
// compressed frame", and a surface without compressed frames has none,
// whatever its indexes say. Such frames are their base frame.
TEST_F(LoaderTest, CompressedIndexesAreReadAsTheGameReadsThem) {
  const TMdcBuilder good(TwoFramesThreeTags());
  const TMdcSurfaceLayout& last = good.Layout().Surfaces.back();
  const struct {
    const char* Case;
    std::string Bytes;
  } cases[] = {
      {"compressed index -2", PatchedIndex(good, &TMdcSurfaceLayout::OfsFrameCompFrames, 1, -2)},
      {"compressed index 1 of a surface without compressed frames",
       [&] {
         std::string bytes = Patched(good, last.Start + offsetof(TMDCSurfaceHeader, NumCompFrames), 0);
         TMdcBuilder::PatchI16(bytes, last.Start + last.OfsFrameCompFrames + 2, 1);
         return bytes;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    ASSERT_TRUE(model.LoadFromFile(WriteBytes(c.Bytes, "read.mdc"))) << model.LoadError();
    const TSurface& surface = model.Header.Surfaces.back();
    ASSERT_EQ(surface.Vertices.size(), 2u * surface.NumVerts);
    EXPECT_EQ(std::memcmp(surface.Vertices.data(), surface.Vertices.data() + surface.NumVerts,
                          surface.NumVerts * sizeof(TMD3Vertex)),
              0);
  }
}

// Frames may share a stored frame, so a small file can stand for a huge
// model; past kMDCMaxExpansion times its size it is refused before the
// model is allocated.
TEST_F(LoaderTest, CompressedFileMayNotDecodeToFarMoreThanItHolds) {
  const auto still = [](int frames) {
    TMd3Builder b;
    b.AddFrames(frames);
    TMd3SurfaceSpec& s = b.AddSurface("still");
    for (int v = 0; v < 1000; ++v) s.AddVertex({v * 0.01f, 0, 0}, 0, 0);
    TMdcBuilder shared(b);
    shared.ShareUnchangedFrames = true;
    return shared.Build();
  };
  const std::string few = still(20), many = still(2000);
  EXPECT_TRUE(model.LoadFromFile(WriteBytes(few, "few.mdc"))); // 160 KB from 17 KB
  gLargestAllocation = 0;
  EXPECT_FALSE(model.LoadFromFile(WriteBytes(many, "many.mdc"))); // 16 MB from 136 KB
  EXPECT_LT(gLargestAllocation.load(), 2 * many.size());
  ExpectEmpty();
}

// The model in both forms, and the most one allocation may take for each
// byte of it: twice the file (a file's block, and what a save builds of it),
// or what decoding may take.
struct TFixture {
  const char* Form;
  std::string Bytes;
  std::size_t BytesPerFileByte;
};

std::vector<TFixture> BothForms(const TMd3Builder& b) {
  return {{"MD3", b.Build(), 2}, {"compressed", TMdcBuilder(b).Build(), kMDCMaxExpansion}};
}

// Each run of the loader over damaged bytes: false, or a model whose arrays
// match its counts; and never more memory than the file could fill.
void ExpectConsistent(const TMD3& model, bool loaded, std::size_t fileSize, std::size_t bytesPerFileByte) {
  EXPECT_LT(gLargestAllocation.load(), bytesPerFileByte * fileSize + 4096);
  const THeader& h = model.Header;
  if (!loaded) {
    EXPECT_TRUE(h.Frames.empty() && h.Tags.empty() && h.Surfaces.empty());
    return;
  }
  EXPECT_EQ(h.Frames.size(), h.NumFrames);
  EXPECT_EQ(h.Tags.size(), uint64_t{h.NumTags} == 0 ? 0 : uint64_t{h.NumFrames} * h.NumTags);
  ASSERT_EQ(h.Surfaces.size(), h.NumSurfaces);
  for (const TSurface& s : h.Surfaces) {
    EXPECT_EQ(s.Shaders.size(), s.NumShaders);
    EXPECT_EQ(s.Triangles.size(), s.NumTriangles);
    EXPECT_EQ(s.TexCoords.size(), s.NumVerts);
    EXPECT_EQ(s.Vertices.size(), uint64_t{s.NumFrames} * s.NumVerts);
  }
}

// A new file each time: rewriting one file in place makes the file system
// flush it on every close, which makes these loops crawl.
std::string WriteFresh(const TTempDir& dir, const std::string& bytes) {
  static int serial = 0;
  return dir.WriteFile("damaged" + std::to_string(++serial) + ".md3", bytes);
}

TEST_F(LoaderTest, EveryTruncationFails) {
  for (const TFixture& fixture : BothForms(TwoFramesThreeTags())) {
    SCOPED_TRACE(fixture.Form);
    const std::string& bytes = fixture.Bytes;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      const std::string path = WriteFresh(dir, bytes.substr(0, length));
      gLargestAllocation = 0;
      const bool loaded = model.LoadFromFile(path);
      std::filesystem::remove(path);
      EXPECT_FALSE(loaded) << length << " bytes";
      ExpectConsistent(model, loaded, length, fixture.BytesPerFileByte);
    }
  }
}

TEST_F(LoaderTest, RandomByteFlipsNeverBreakTheModel) {
  for (const TFixture& fixture : BothForms(TwoFramesThreeTags())) {
    SCOPED_TRACE(fixture.Form);
    const std::string& bytes = fixture.Bytes;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> value(0, 255), flips(1, 4);
    int loadedCount = 0;
    for (int run = 0; run < 3000; ++run) {
      std::string damaged = bytes;
      for (int n = flips(random); n > 0; --n) damaged[position(random)] = static_cast<char>(value(random));
      const std::string path = WriteFresh(dir, damaged);
      gLargestAllocation = 0;
      const bool loaded = model.LoadFromFile(path);
      std::filesystem::remove(path);
      loadedCount += loaded;
      ExpectConsistent(model, loaded, damaged.size(), fixture.BytesPerFileByte);
      if (HasFailure()) {
        ADD_FAILURE() << "run " << run;
        break;
      }
    }
    // Most flips land in names, numbers and coordinates: the model still loads.
    EXPECT_GT(loadedCount, 1000);
  }
}

} // namespace
