// pelorim-cli export as a modder runs it, read back with the glTF library:
// what arrives in another tool — counts, axes, winding, frames as morph
// targets with their animation, tags as moving nodes, materials with their
// embedded images.

#include "tests/support/CliRun.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <tiny_gltf.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// The floats of an accessor, tightly packed as the exporter writes them.
std::vector<float> Floats(const tinygltf::Model& doc, int index) {
  // An absent reference is -1 in the library, which the cast turns into a huge number, so at()
  // throws instead of reading out of bounds.
  const tinygltf::Accessor& accessor = doc.accessors.at(static_cast<std::size_t>(index));
  const tinygltf::BufferView& view = doc.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
  // An accessor counts elements, not floats: four VEC3 positions give 4 * 3 = 12 values.
  const std::size_t count = accessor.count * static_cast<std::size_t>(tinygltf::GetNumComponentsInType(accessor.type));
  std::vector<float> values(count);
  const unsigned char* bytes = doc.buffers.at(static_cast<std::size_t>(view.buffer)).data.data();
  // Both offsets count in bytes and add up. The view's stride is not consulted, so interleaved
  // data would come out mixed.
  std::memcpy(values.data(), bytes + view.byteOffset + accessor.byteOffset, count * sizeof(float));
  return values;
}

// Goes the same way as Floats, but the copy is right only for 32-bit indices, so the component
// type is checked first. EXPECT is used because ASSERT does not compile in a function that returns
// a value.
std::vector<uint32_t> Indices(const tinygltf::Model& doc, int index) {
  const tinygltf::Accessor& accessor = doc.accessors.at(static_cast<std::size_t>(index));
  EXPECT_EQ(accessor.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
  const tinygltf::BufferView& view = doc.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
  std::vector<uint32_t> values(accessor.count);
  const unsigned char* bytes = doc.buffers.at(static_cast<std::size_t>(view.buffer)).data.data();
  std::memcpy(values.data(), bytes + view.byteOffset + accessor.byteOffset, values.size() * sizeof(uint32_t));
  return values;
}

// The file read back by the library, images decoded; fails the test when
// the library rejects it.
tinygltf::Model ReadBack(const std::string& path) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model doc;
  std::string error, warning;
  const bool binary = path.ends_with(".glb");
  const bool read = binary ? loader.LoadBinaryFromFile(&doc, &error, &warning, path)
                           : loader.LoadASCIIFromFile(&doc, &error, &warning, path);
  EXPECT_TRUE(read) << error;
  EXPECT_EQ(warning, "");
  return doc;
}

// Puts the subcommand in front and keeps the order of the caller's arguments, so a test can place
// options before or after the model.
TCliRun Export(const TTempDir& dir, const std::vector<std::string>& args) {
  return RunProgram(PELORIM_CLI, dir, [&] {
    std::vector<std::string> all{"export"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }());
}

// A square of two triangles at height z, its shader naming an image.
void AddSquare(TMd3Builder& model, const std::string& surface, const std::string& shader, float z) {
  // Both triangles share the diagonal 0-2 and run the same way, so an export that turns the
  // winding must turn both alike.
  model.AddSurface(surface)
      .AddShader(shader)
      .AddVertex({1, 2, z}, 0, 0)
      .AddVertex({5, 2, z}, 1, 0)
      .AddVertex({5, 6, z}, 1, 0.25f)
      .AddVertex({1, 6, z}, 0, 0.25f)
      .AddTriangle(0, 1, 2)
      .AddTriangle(0, 2, 3);
}

} // namespace

// The shader says models/box/body.tga while the image lies in box/ beside the model, and no --game
// is given, so the export has to find it without a game folder.
TEST(Export, OneFrameModelArrivesWithItsCountsAxesWindingAndImage) {
  TTempDir dir;
  TMd3Builder model;
  model.Name = "models/box/box.md3";
  model.AddFrames(1);
  AddSquare(model, "body", "models/box/body.tga", 3);
  dir.WriteFile("box/box.md3", model.Build());
  dir.WriteFile("box/body.tga", SolidTga(4, 2, {200, 40, 10, 255}));

  const TCliRun run = Export(dir, {dir.Dir() + "box/box.md3", "-o", dir.Dir() + "box.glb"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const tinygltf::Model doc = ReadBack(dir.Dir() + "box.glb");

  ASSERT_EQ(doc.meshes.size(), 1u);
  ASSERT_EQ(doc.meshes[0].primitives.size(), 1u);
  const tinygltf::Primitive& square = doc.meshes[0].primitives[0];
  EXPECT_TRUE(square.targets.empty());
  EXPECT_TRUE(doc.animations.empty());
  // Z-up (1, 2, 3) is Y-up (1, 3, -2); the texture coordinates as the file has them.
  const std::vector<float> positions = Floats(doc, square.attributes.at("POSITION"));
  ASSERT_EQ(positions.size(), 4u * 3);
  EXPECT_EQ(std::vector<float>(positions.begin(), positions.begin() + 3), (std::vector<float>{1, 3, -2}));
  EXPECT_EQ(Floats(doc, square.attributes.at("TEXCOORD_0")), (std::vector<float>{0, 0, 1, 0, 1, 0.25f, 0, 0.25f}));
  EXPECT_EQ(Floats(doc, square.attributes.at("NORMAL")).size(), 4u * 3);
  // Two triangles, turned to run counter-clockwise.
  EXPECT_EQ(Indices(doc, square.indices), (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));

  const tinygltf::Material& material = doc.materials.at(static_cast<std::size_t>(square.material));
  EXPECT_EQ(material.alphaMode, "OPAQUE");
  EXPECT_FALSE(material.doubleSided);
  // A texture only points at an image, hence the two steps below. The index is -1 when the
  // material has no texture.
  const int texture = material.pbrMetallicRoughness.baseColorTexture.index;
  ASSERT_GE(texture, 0);
  const tinygltf::Image& image = doc.images.at(static_cast<std::size_t>(doc.textures.at(texture).source));
  EXPECT_EQ(image.mimeType, "image/png");
  // The size must hold before single bytes are read. The image is one solid colour, so row order
  // is not tested here.
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.image[0], 200);
  EXPECT_EQ(image.image[1], 40);
  EXPECT_EQ(image.image[2], 10);
}

TEST(Export, EveryFurtherFrameIsAMorphTargetAndTagsMoveAtTheFrameRate) {
  TTempDir dir;
  TMd3Builder model;
  model.AddFrames(3);
  // Turned a quarter about Z in frame 1: forward is the model's Y.
  const TMd3Axis quarter = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  model.AddTag("tag_head", {{0, 0, 10}, {0, 0, 12}, {0, 0, 14}}, {kMd3IdentityAxis, quarter, kMd3IdentityAxis});
  // The same turn with axes 1.84 long, as real models have them: the game
  // turns by unit axes, so the rotation is the same quarter turn.
  TMd3Axis scaled = quarter;
  // Each axis grows by the same factor, so only the length changes. The rotation is compared with
  // the unscaled tag's values below, which fails unless the length is divided out.
  for (TMD3Vec3f& axis : scaled) axis = {axis.x * 1.84f, axis.y * 1.84f, axis.z * 1.84f};
  model.AddTag("tag_flash", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {kMd3IdentityAxis, scaled, kMd3IdentityAxis});
  // No file named nothing.tga is written, yet the export must succeed.
  for (const char* surface : {"upper", "lower"}) {
    TMd3SurfaceSpec& built = model.AddSurface(surface).AddShader("nothing.tga");
    built.AddVertex({0, 0, 0}, 0, 0).AddVertex({4, 0, 0}, 1, 0).AddVertex({0, 4, 0}, 0, 1).AddTriangle(0, 1, 2);
    // Frames 1 and 2: the first vertex rises by 1 and by 2.
    const std::vector<TMD3Vertex> first(built.Vertices);
    // Vertices are stored frame after frame, so the three of frame 1 go in before those of frame
    // 2, nine in all. The loop reads from the copy because push_back grows the vector it was taken
    // from.
    for (int f = 1; f < 3; ++f)
      for (std::size_t v = 0; v < first.size(); ++v) {
        TMD3Vertex moved = first[v];
        // MD3 keeps positions as integers in 64ths of a unit: in frame 2, 64 * 2 = 128 is a rise
        // of 2.
        if (v == 0) moved.z = static_cast<int16_t>(64 * f);
        built.Vertices.push_back(moved);
      }
  }
  model.WriteTo(dir.Dir() + "walker.md3");

  const TCliRun run = Export(dir, {"--fps", "10", "-o", dir.Dir() + "walker.gltf", dir.Dir() + "walker.md3"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const tinygltf::Model doc = ReadBack(dir.Dir() + "walker.gltf");

  ASSERT_EQ(doc.meshes.size(), 1u);
  const tinygltf::Mesh& mesh = doc.meshes[0];
  ASSERT_EQ(mesh.primitives.size(), 2u);
  // One weight for each target, and two targets for three frames, since frame 0 is the base mesh.
  // At rest both are 0, which shows frame 0.
  EXPECT_EQ(mesh.weights, (std::vector<double>{0, 0}));
  for (const tinygltf::Primitive& primitive : mesh.primitives) {
    EXPECT_EQ(doc.accessors[static_cast<std::size_t>(primitive.attributes.at("POSITION"))].count, 3u);
    EXPECT_EQ(doc.accessors[static_cast<std::size_t>(primitive.indices)].count, 3u);
    // A target holds offsets from the base. The other two vertices lie 4 units out but do not
    // move, so their entries are zero; stored positions would show 4 and -4 there.
    ASSERT_EQ(primitive.targets.size(), 2u);
    // Up is glTF's Y: frame 2 lifts the first vertex by 2.
    EXPECT_EQ(Floats(doc, primitive.targets[1].at("POSITION")), (std::vector<float>{0, 2, 0, 0, 0, 0, 0, 0, 0}));
    // Vertex data, as a validator wants each view of it marked.
    for (const auto& target : primitive.targets)
      for (const auto& [name, accessor] : target)
        EXPECT_EQ(doc.bufferViews.at(doc.accessors.at(accessor).bufferView).target, TINYGLTF_TARGET_ARRAY_BUFFER)
            << name;
  }

  ASSERT_EQ(doc.animations.size(), 1u);
  const tinygltf::Animation& animation = doc.animations[0];
  int meshNode = -1, tagNode = -1, flashNode = -1;
  for (std::size_t n = 0; n < doc.nodes.size(); ++n) {
    if (doc.nodes[n].mesh == 0) meshNode = static_cast<int>(n);
    if (doc.nodes[n].name == "tag_head") tagNode = static_cast<int>(n);
    if (doc.nodes[n].name == "tag_flash") flashNode = static_cast<int>(n);
  }
  ASSERT_GE(meshNode, 0);
  ASSERT_GE(tagNode, 0);
  ASSERT_GE(flashNode, 0);
  EXPECT_EQ(doc.nodes[static_cast<std::size_t>(tagNode)].translation, (std::vector<double>{0, 10, 0}));
  // Keyed by node and animated property, so the checks do not depend on the order of the channels.
  std::map<std::pair<int, std::string>, std::vector<float>> outputs;
  for (const tinygltf::AnimationChannel& channel : animation.channels) {
    const tinygltf::AnimationSampler& sampler = animation.samplers.at(static_cast<std::size_t>(channel.sampler));
    // STEP holds each frame until the next without blending. Key times are the frame number over
    // the rate: frame 2 at 10 a second falls on 0.2.
    EXPECT_EQ(sampler.interpolation, "STEP");
    EXPECT_EQ(Floats(doc, sampler.input), (std::vector<float>{0, 0.1f, 0.2f}));
    outputs[{channel.target_node, channel.target_path}] = Floats(doc, sampler.output);
  }
  // Five are the mesh's weights plus a translation and a rotation for each of the two tags.
  // tag_flash counts with both, though its origin stays the same.
  ASSERT_EQ(outputs.size(), 5u);
  // Frame f shows target f - 1 alone.
  EXPECT_EQ((outputs[{meshNode, "weights"}]), (std::vector<float>{0, 0, 1, 0, 0, 1}));
  EXPECT_EQ((outputs[{tagNode, "translation"}]), (std::vector<float>{0, 10, 0, 0, 12, 0, 0, 14, 0}));
  // A quarter turn about the model's up is one about glTF's Y.
  const std::vector<float> turns = outputs[{tagNode, "rotation"}];
  ASSERT_EQ(turns.size(), 12u);
  // A turn by 90 degrees has the sine and cosine of 45 degrees in its quaternion, both the square
  // root of 0.5. The order is x, y, z, w.
  const float half = std::sqrt(0.5f);
  const std::vector<float> expected{0, 0, 0, 1, 0, half, 0, half, 0, 0, 0, 1};
  // A quaternion and its negative mean the same rotation, but these checks accept only the one
  // with positive w.
  for (std::size_t i = 0; i < turns.size(); ++i) EXPECT_NEAR(turns[i], expected[i], 1e-6) << i;
  const std::vector<float> scaledTurns = outputs[{flashNode, "rotation"}];
  ASSERT_EQ(scaledTurns.size(), 12u);
  for (std::size_t i = 0; i < scaledTurns.size(); ++i) EXPECT_NEAR(scaledTurns[i], expected[i], 1e-6) << i;
}

TEST(Export, MaterialsTakeAlphaTestBlendingAndCullingFromTheirFirstTexturedStage) {
  TTempDir dir;
  // The images are named under looks/ but lie in m/ beside the model, and missing.tga is not
  // written at all. leaf's first stage is a lightmap, so its image comes from the second.
  dir.WriteFile("shaders/look.shader",
                "looks/fence\n{\n{\nmap looks/fence.tga\nalphaFunc GE128\n}\n}\n"
                "looks/glass\n{\n{\nmap looks/glass.tga\nblendfunc GL_SRC_ALPHA GL_ONE_MINUS_SRC_ALPHA\n}\n}\n"
                "looks/leaf\n{\ncull none\n{\nmap $lightmap\n}\n{\nmap looks/leaf.tga\n}\n}\n"
                "looks/bare\n{\n{\nmap looks/missing.tga\n}\n}\n"
                // Alpha in the image but no blendFunc: a specular mask, drawn opaque.
                "looks/ammo\n{\n{\nmap looks/glass.tga\n}\n{\nmap $lightmap\nblendFunc filter\n}\n}\n"
                "looks/filter\n{\n{\nmap looks/glass.tga\nblendFunc filter\n}\n}\n"
                // Added onto what is behind: a glow, either way of saying it.
                "looks/flare\n{\ncull none\n{\nmap looks/flare.tga\nblendFunc add\n}\n}\n"
                "looks/halo\n{\n{\nmap looks/flare.tga\nblendFunc GL_ONE GL_ONE\n}\n}\n");
  TMd3Builder model;
  model.AddFrames(1);
  // The materials come out in this order, and the rows of the expected table below follow it.
  const char* const surfaces[] = {"fence", "glass", "leaf", "bare", "ammo", "filter", "flare", "halo"};
  float height = 0;
  for (const char* surface : surfaces) AddSquare(model, surface, std::string("looks/") + surface, height++);
  dir.WriteFile("m/plant.md3", model.Build());
  const std::vector<TRgba> seeThrough(4, {10, 200, 30, 128});
  dir.WriteFile("m/fence.tga", UncompressedTga(2, 2, seeThrough, true));
  dir.WriteFile("m/glass.tga", UncompressedTga(2, 2, seeThrough, true));
  dir.WriteFile("m/leaf.tga", SolidTga(2, 2, {10, 200, 30, 255}));
  dir.WriteFile("m/flare.tga", UncompressedTga(2, 1, {{200, 90, 40, 255}, {0, 0, 0, 255}}, false));

  // Shaders are looked up only with a game.
  TPk3Builder().Add("scripts/common.shader", "textures/common/x\n{\n}\n").Write(dir.Dir() + "game/etmain/pak0.pk3");
  const TCliRun run = Export(dir, {"--game", dir.Dir() + "game", "--shader-list", dir.Dir() + "shaders/look.shader",
                                   dir.Dir() + "m/plant.md3", "-o", dir.Dir() + "p.glb"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const tinygltf::Model doc = ReadBack(dir.Dir() + "p.glb");
  struct TExpected {
    const char* AlphaMode;
    bool DoubleSided;
    bool Textured;
    bool Glowing;
  };
  // fence is cut out by alphaFunc and glass is blended; leaf and flare are double-sided through
  // cull none; bare has no image file. ammo and filter use the glass image yet stay opaque.
  const TExpected expected[] = {
      {"MASK", false, true, false},  {"BLEND", false, true, false}, {"OPAQUE", true, true, false},
      {"OPAQUE", false, false, false}, {"OPAQUE", false, true, false}, {"OPAQUE", false, true, false},
      {"BLEND", true, true, true},   {"BLEND", false, true, true},
  };
  ASSERT_EQ(doc.materials.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const tinygltf::Material& material = doc.materials[i];
    // The material carries the surface's name, not the shader's: fence, not looks/fence.
    EXPECT_EQ(material.name, surfaces[i]);
    EXPECT_EQ(material.alphaMode, expected[i].AlphaMode) << material.name;
    EXPECT_EQ(material.doubleSided, expected[i].DoubleSided) << material.name;
    const int texture = material.pbrMetallicRoughness.baseColorTexture.index;
    EXPECT_EQ(texture >= 0, expected[i].Textured) << material.name;
    if (!expected[i].Glowing) {
      EXPECT_EQ(material.emissiveTexture.index, -1) << material.name;
      EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor, (std::vector<double>{1, 1, 1, 1})) << material.name;
      continue;
    }
    // The image gives the light; its alpha is its brightness, so black adds nothing.
    EXPECT_EQ(material.emissiveTexture.index, texture) << material.name;
    EXPECT_EQ(material.emissiveFactor, (std::vector<double>{1, 1, 1})) << material.name;
    // A black base colour reflects no light, so the emissive image alone is seen; the factor's
    // alpha of 1 leaves the image's alpha in force.
    EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor, (std::vector<double>{0, 0, 0, 1})) << material.name;
    ASSERT_GE(texture, 0);
    const tinygltf::Image& image = doc.images.at(static_cast<std::size_t>(doc.textures.at(texture).source));
    ASSERT_EQ(image.component, 4);
    // (200, 90, 40) gets alpha 200, its brightest channel, and black gets 0. The alpha of 255 in
    // the file is replaced.
    EXPECT_EQ(std::vector<unsigned char>(image.image.begin(), image.image.end()),
              (std::vector<unsigned char>{200, 90, 40, 200, 0, 0, 0, 0}))
        << material.name;
  }
  EXPECT_DOUBLE_EQ(doc.materials[0].alphaCutoff, 0.5);
  // One image per file and alpha: the see-through one shared by three
  // surfaces with its alpha kept, the glow's shared by two.
  ASSERT_EQ(doc.images.size(), 4u);
  // In surface order the images are those of fence, glass, leaf and flare, so index 1 is the
  // shared glass image.
  EXPECT_EQ(doc.images[1].component, 4);
  EXPECT_EQ(doc.images[1].image[3], 128);
}

// Exit code 1 is for a model that cannot be read, 2 for an output that cannot be created or a
// wrong command line.
TEST(Export, FailuresExitWithTheirReasonAndWriteNothing) {
  TTempDir dir;
  // The magic is right, but the file ends long before a full header.
  const std::string notAModel = dir.WriteFile("junk.md3", "IDP3 but nothing more");
  TMd3Builder model;
  model.AddFrames(1);
  AddSquare(model, "body", "x", 0);
  const std::string good = model.WriteTo(dir.Dir() + "good.md3");

  TCliRun run = Export(dir, {notAModel, "-o", dir.Dir() + "junk.glb"});
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "junk.glb"));

  run = Export(dir, {good, "-o", dir.Dir() + "no/such/folder/x.glb"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_NE(run.Err.find("Cannot create file"), std::string::npos) << run.Err;

  // No output, no model, and a rate of 0, which gives no key times because those are the frame
  // number over the rate.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{good}, {"-o", dir.Dir() + "x.glb"}, {"--fps", "0", good, "-o", dir.Dir() + "x.glb"}}) {
    run = Export(dir, args);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("usage: pelorim-cli export"), std::string::npos) << run.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "x.glb"));
}
