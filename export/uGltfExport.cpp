#include "export/uGltfExport.h"

#include "common/AsciiCase.h"
#include "materials/uStageCodes.h"
#include "model/MD3Files.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace {

// A file's float that glTF cannot carry (NaN, an infinity) as 0.
float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }

using TVec = std::array<float, 3>;
using TQuat = std::array<float, 4>; // x, y, z, w

TVec GltfPoint(float x, float y, float z) {
  TVec out;
  ToGltfAxes(Finite(x), Finite(y), Finite(z), out.data());
  return out;
}

TVec VertexPosition(const TMD3Vertex& vertex) {
  return GltfPoint(vertex.x * kMD3VertexScale, vertex.y * kMD3VertexScale, vertex.z * kMD3VertexScale);
}

TVec VertexNormal(const TMD3Vertex& vertex) {
  const TMD3Normal normal = TMD3::DecodeNormal(vertex.Normal);
  return GltfPoint(normal.x, normal.y, normal.z);
}

// The turn of a tag whose axes (forward, left, up) are the columns of its
// matrix, in glTF's axes. A damaged tag whose axes make no turn stays unturned.
// A tag's axis at unit length, as the game uses it: a tag whose axes are
// scaled still only turns what stands on it.
TVec UnitAxis(const TMD3Tag& tag, int k) {
  TVec axis = GltfPoint(tag.Axis[k].x, tag.Axis[k].y, tag.Axis[k].z);
  const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  if (length > 0) for (float& c : axis) c /= length;
  return axis;
}

TQuat TagRotation(const TMD3Tag& tag) {
  // Columns of the turned matrix: each axis in glTF's axes, in the order the
  // axes of glTF's space take them (x stays, y is the model's z, z is -y).
  const TVec ax = UnitAxis(tag, 0), ay = UnitAxis(tag, 1), az = UnitAxis(tag, 2);
  // m[row][column] = C * A * C^T, with C the axis change.
  const TVec columns[3] = {ax, az, {-ay[0], -ay[1], -ay[2]}};
  float m[3][3];
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m[r][c] = columns[c][r];
  // The quaternion of a rotation matrix (Shepperd's method).
  double q[4];
  const double trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2;
    q[3] = 0.25 * s;
    q[0] = (m[2][1] - m[1][2]) / s;
    q[1] = (m[0][2] - m[2][0]) / s;
    q[2] = (m[1][0] - m[0][1]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
    q[3] = (m[2][1] - m[1][2]) / s;
    q[0] = 0.25 * s;
    q[1] = (m[0][1] + m[1][0]) / s;
    q[2] = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] > m[2][2]) {
    const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
    q[3] = (m[0][2] - m[2][0]) / s;
    q[0] = (m[0][1] + m[1][0]) / s;
    q[1] = 0.25 * s;
    q[2] = (m[1][2] + m[2][1]) / s;
  } else {
    const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
    q[3] = (m[1][0] - m[0][1]) / s;
    q[0] = (m[0][2] + m[2][0]) / s;
    q[1] = (m[1][2] + m[2][1]) / s;
    q[2] = 0.25 * s;
  }
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (!std::isfinite(length) || length < 1e-6) return {0, 0, 0, 1};
  return {static_cast<float>(q[0] / length), static_cast<float>(q[1] / length), static_cast<float>(q[2] / length),
          static_cast<float>(q[3] / length)};
}

// The glTF document under construction: one buffer that every accessor and
// image lives in.
class TGltfBuilder {
public:
  TGltfBuilder() {
    FDoc.asset.version = "2.0";
    FDoc.asset.generator = "Pelorim";
    FDoc.buffers.emplace_back();
  }

  tinygltf::Model& Doc() { return FDoc; }

  // A view of bytes appended to the buffer, 4-byte aligned.
  int AddView(const void* data, std::size_t size, int target = 0) {
    std::vector<unsigned char>& bytes = FDoc.buffers[0].data;
    bytes.resize((bytes.size() + 3) & ~std::size_t{3}, 0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = bytes.size();
    view.byteLength = size;
    view.target = target;
    const auto* first = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), first, first + size);
    FDoc.bufferViews.push_back(view);
    return static_cast<int>(FDoc.bufferViews.size() - 1);
  }

  // count elements of type (VEC3, SCALAR, ...) of floats; bounds for POSITION
  // and animation inputs, which glTF requires.
  int AddFloats(const std::vector<float>& values, int type, int components, bool bounds, int target = 0) {
    tinygltf::Accessor accessor;
    accessor.bufferView = AddView(values.data(), values.size() * sizeof(float), target);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.type = type;
    accessor.count = values.size() / static_cast<std::size_t>(components);
    if (bounds && accessor.count > 0) {
      accessor.minValues.assign(components, std::numeric_limits<double>::max());
      accessor.maxValues.assign(components, std::numeric_limits<double>::lowest());
      for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t c = i % static_cast<std::size_t>(components);
        accessor.minValues[c] = std::min<double>(accessor.minValues[c], values[i]);
        accessor.maxValues[c] = std::max<double>(accessor.maxValues[c], values[i]);
      }
    }
    FDoc.accessors.push_back(accessor);
    return static_cast<int>(FDoc.accessors.size() - 1);
  }

  int AddIndices(const std::vector<uint32_t>& indices) {
    tinygltf::Accessor accessor;
    accessor.bufferView = AddView(indices.data(), indices.size() * sizeof(uint32_t),
                                  TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    accessor.type = TINYGLTF_TYPE_SCALAR;
    accessor.count = indices.size();
    FDoc.accessors.push_back(accessor);
    return static_cast<int>(FDoc.accessors.size() - 1);
  }

private:
  tinygltf::Model FDoc;
};

// The stage a surface's material is made from: its first textured stage.
const TShaderTexture* FirstTexturedStage(const TShaderObj* material) {
  if (material == nullptr) return nullptr;
  const auto stage = std::find_if(material->Textures.begin(), material->Textures.end(),
                                  [](const TShaderTexture& t) { return t.TextureId != 0; });
  return stage == material->Textures.end() ? nullptr : &*stage;
}

// How a surface's material shows in another tool.
enum class ELook { Opaque, Masked, Blended, Glowing };

// The game draws a stage opaque unless its script gives it a blendFunc,
// whatever alpha its image has (such alpha is a mask for other stages, a
// specular mask say). A stage added onto what is behind (GL_ONE GL_ONE)
// glows; one that keeps part of what is behind is see-through; a blend that
// replaces what is behind, or only darkens it, glTF cannot show otherwise
// than opaque.
ELook LookOf(const TShaderTexture& stage, const TStageEffects* effects) {
  if (stage.AlphaFunc != kAlphaFuncNone) return ELook::Masked;
  if (effects == nullptr || !effects->BlendFunc || FactorAsDrawn(stage.BlendDst) == kBlendZero) return ELook::Opaque;
  if (FactorAsDrawn(stage.BlendSrc) == kBlendOne && FactorAsDrawn(stage.BlendDst) == kBlendOne) return ELook::Glowing;
  return ELook::Blended;
}

class TExporter {
public:
  explicit TExporter(const TGltfExport& in) : FIn(in) {
    FFrames = std::max<std::size_t>(1, in.Model.Frames.size());
  }

  tinygltf::Model& Build() {
    tinygltf::Model& doc = FB.Doc();
    tinygltf::Node root;
    root.name = NameFromField(FIn.Model.Name);
    if (root.name.empty()) root.name = "model";
    root.children.push_back(AddMeshNode());
    for (std::size_t k = 0; k < TagCount(); ++k) root.children.push_back(AddTagNode(k));
    doc.nodes.push_back(root);
    tinygltf::Scene scene;
    scene.nodes.push_back(static_cast<int>(doc.nodes.size() - 1));
    doc.scenes.push_back(scene);
    doc.defaultScene = 0;
    if (FFrames > 1) doc.animations.push_back(FAnimation);
    return doc;
  }

private:
  std::size_t TagCount() const {
    const std::size_t tags = FIn.Model.NumTags;
    return tags == 0 || FIn.Model.Tags.size() < FFrames * tags ? 0 : tags;
  }

  // A surface's vertex v at frame f, or at its own last frame when the model
  // has more frames than the surface.
  static const TMD3Vertex& VertexAt(const TSurface& surface, std::size_t f, std::size_t v) {
    const std::size_t frames = surface.Vertices.size() / surface.NumVerts;
    return surface.Vertices[std::min(f, frames - 1) * surface.NumVerts + v];
  }

  // The surface's vertices that every frame and the texture coordinates hold.
  static std::size_t UsableVertices(const TSurface& surface) {
    if (surface.NumVerts == 0 || surface.Vertices.size() < surface.NumVerts) return 0;
    return std::min<std::size_t>(surface.NumVerts, surface.TexCoords.size());
  }

  int AddMeshNode() {
    tinygltf::Model& doc = FB.Doc();
    tinygltf::Mesh mesh;
    mesh.name = NameFromField(FIn.Model.Name);
    for (std::size_t i = 0; i < FIn.Model.Surfaces.size(); ++i)
      if (std::optional<tinygltf::Primitive> primitive = AddPrimitive(i)) mesh.primitives.push_back(*primitive);
    if (FFrames > 1 && !mesh.primitives.empty()) {
      mesh.weights.assign(FFrames - 1, 0.0);
      // Blender names its shape keys after these.
      tinygltf::Value::Array names;
      for (std::size_t f = 1; f < FFrames; ++f) names.emplace_back(NameFromField(FIn.Model.Frames[f].Name));
      mesh.extras = tinygltf::Value(tinygltf::Value::Object{{"targetNames", tinygltf::Value(names)}});
    }
    tinygltf::Node node;
    node.name = mesh.name;
    if (!mesh.primitives.empty()) {
      doc.meshes.push_back(mesh);
      node.mesh = static_cast<int>(doc.meshes.size() - 1);
    }
    doc.nodes.push_back(node);
    const int index = static_cast<int>(doc.nodes.size() - 1);
    if (node.mesh >= 0 && FFrames > 1) AnimateWeights(index);
    return index;
  }

  std::optional<tinygltf::Primitive> AddPrimitive(std::size_t i) {
    const TSurface& surface = FIn.Model.Surfaces[i];
    const std::size_t count = UsableVertices(surface);
    // Triangles that name a vertex outside the surface are left out, as the
    // view leaves them out; the winding turns, as glTF's front faces run
    // counter-clockwise and the game's clockwise.
    std::vector<uint32_t> indices;
    const std::size_t triangles = std::min<std::size_t>(surface.NumTriangles, surface.Triangles.size());
    for (std::size_t k = 0; k < triangles; ++k) {
      const int32_t* t = surface.Triangles[k].Indexes;
      if (!std::all_of(t, t + 3, [&](int32_t v) { return v >= 0 && static_cast<std::size_t>(v) < count; })) continue;
      indices.insert(indices.end(), {static_cast<uint32_t>(t[0]), static_cast<uint32_t>(t[2]),
                                     static_cast<uint32_t>(t[1])});
    }
    if (count == 0 || indices.empty()) return std::nullopt;

    std::vector<float> positions, normals, coords;
    for (std::size_t v = 0; v < count; ++v) {
      const TVec p = VertexPosition(VertexAt(surface, 0, v));
      const TVec n = VertexNormal(VertexAt(surface, 0, v));
      positions.insert(positions.end(), p.begin(), p.end());
      normals.insert(normals.end(), n.begin(), n.end());
      // The file's t: glTF's texture origin is the image's top left too.
      const float t = v < surface.TexCoordFileT.size() ? surface.TexCoordFileT[v] : 1.0f - surface.TexCoords[v].t;
      coords.insert(coords.end(), {Finite(surface.TexCoords[v].s), Finite(t)});
    }
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.attributes["POSITION"] =
        FB.AddFloats(positions, TINYGLTF_TYPE_VEC3, 3, true, TINYGLTF_TARGET_ARRAY_BUFFER);
    primitive.attributes["NORMAL"] = FB.AddFloats(normals, TINYGLTF_TYPE_VEC3, 3, false, TINYGLTF_TARGET_ARRAY_BUFFER);
    primitive.attributes["TEXCOORD_0"] =
        FB.AddFloats(coords, TINYGLTF_TYPE_VEC2, 2, false, TINYGLTF_TARGET_ARRAY_BUFFER);
    primitive.indices = FB.AddIndices(indices);
    // Every further frame as the difference from frame 0.
    for (std::size_t f = 1; f < FFrames; ++f) {
      std::vector<float> dp, dn;
      for (std::size_t v = 0; v < count; ++v) {
        const TVec p0 = VertexPosition(VertexAt(surface, 0, v)), p = VertexPosition(VertexAt(surface, f, v));
        const TVec n0 = VertexNormal(VertexAt(surface, 0, v)), n = VertexNormal(VertexAt(surface, f, v));
        for (int c = 0; c < 3; ++c) {
          dp.push_back(p[c] - p0[c]);
          dn.push_back(n[c] - n0[c]);
        }
      }
      primitive.targets.push_back(
          {{"POSITION", FB.AddFloats(dp, TINYGLTF_TYPE_VEC3, 3, true, TINYGLTF_TARGET_ARRAY_BUFFER)},
           {"NORMAL", FB.AddFloats(dn, TINYGLTF_TYPE_VEC3, 3, false, TINYGLTF_TARGET_ARRAY_BUFFER)}});
    }
    primitive.material = AddMaterial(i);
    return primitive;
  }

  int AddMaterial(std::size_t i) {
    tinygltf::Model& doc = FB.Doc();
    const TShaderObj* material = i < FIn.Materials.size() ? &FIn.Materials[i] : nullptr;
    const TShaderTexture* stage = FirstTexturedStage(material);
    tinygltf::Material out;
    out.name = NameFromField(FIn.Model.Surfaces[i].Name);
    out.pbrMetallicRoughness.metallicFactor = 0.0;
    out.pbrMetallicRoughness.roughnessFactor = 1.0;
    const TShaderTexture* culling = stage != nullptr ? stage
                                    : material != nullptr && !material->Textures.empty() ? &material->Textures[0]
                                                                                          : nullptr;
    out.doubleSided = culling != nullptr && CulledFaces(culling->Cull) == ECulledFaces::None;
    if (stage != nullptr) {
      const std::size_t k = static_cast<std::size_t>(stage - material->Textures.data());
      const ELook look = LookOf(*stage, StageEffectsOf(FIn.Effects, FIn.Materials, i, k));
      if (look == ELook::Masked) {
        out.alphaMode = "MASK";
        // "Greater than 0" keeps any alpha above zero; the other two tests
        // divide at one half.
        out.alphaCutoff = stage->AlphaFunc == kAlphaFuncGT0 ? 0.5 / 255.0 : 0.5;
      } else if (look != ELook::Opaque) {
        // What was behind the surface stays partly visible: blended.
        out.alphaMode = "BLEND";
      }
      const EStageAlpha alpha = look == ELook::Glowing ? EStageAlpha::FromBrightness : EStageAlpha::AsFile;
      if (const int texture = AddTexture(*stage, alpha); texture >= 0) {
        out.pbrMetallicRoughness.baseColorTexture.index = texture;
        if (look == ELook::Glowing) {
          // The image gives light of its own; the black base colour takes
          // from the texture only its alpha, the image's brightness.
          out.emissiveTexture.index = texture;
          out.emissiveFactor = {1, 1, 1};
          out.pbrMetallicRoughness.baseColorFactor = {0, 0, 0, 1};
        }
      }
    }
    doc.materials.push_back(out);
    return static_cast<int>(doc.materials.size() - 1);
  }

  // The stage's image once per texture and alpha, with a sampler of its wrapping.
  int AddTexture(const TShaderTexture& stage, EStageAlpha alpha) {
    tinygltf::Model& doc = FB.Doc();
    const auto key = std::make_tuple(stage.TextureId, alpha, stage.Clamp);
    if (const auto known = FTextures.find(key); known != FTextures.end()) return known->second;
    int image = -1;
    if (const auto known = FImages.find({stage.TextureId, alpha}); known != FImages.end()) {
      image = known->second;
    } else {
      const std::vector<uint8_t> png = FIn.StagePng ? FIn.StagePng(stage, alpha) : std::vector<uint8_t>();
      if (!png.empty()) {
        tinygltf::Image out;
        out.name = stage.Name;
        out.mimeType = "image/png";
        out.bufferView = FB.AddView(png.data(), png.size());
        doc.images.push_back(out);
        image = static_cast<int>(doc.images.size() - 1);
      }
      FImages[{stage.TextureId, alpha}] = image;
    }
    int texture = -1;
    if (image >= 0) {
      tinygltf::Sampler sampler;
      sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
      sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
      sampler.wrapS = sampler.wrapT = stage.Clamp ? TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE : TINYGLTF_TEXTURE_WRAP_REPEAT;
      doc.samplers.push_back(sampler);
      tinygltf::Texture out;
      out.source = image;
      out.sampler = static_cast<int>(doc.samplers.size() - 1);
      doc.textures.push_back(out);
      texture = static_cast<int>(doc.textures.size() - 1);
    }
    FTextures[key] = texture;
    return texture;
  }

  int AddTagNode(std::size_t k) {
    tinygltf::Model& doc = FB.Doc();
    const std::size_t tags = TagCount();
    const auto tagAt = [&](std::size_t f) -> const TMD3Tag& { return FIn.Model.Tags[f * tags + k]; };
    tinygltf::Node node;
    node.name = NameFromField(tagAt(0).Name);
    const TVec origin = GltfPoint(tagAt(0).Origin.x, tagAt(0).Origin.y, tagAt(0).Origin.z);
    const TQuat turn = TagRotation(tagAt(0));
    node.translation.assign(origin.begin(), origin.end());
    node.rotation.assign(turn.begin(), turn.end());
    doc.nodes.push_back(node);
    const int index = static_cast<int>(doc.nodes.size() - 1);
    if (FFrames > 1) {
      std::vector<float> origins, turns;
      for (std::size_t f = 0; f < FFrames; ++f) {
        const TVec o = GltfPoint(tagAt(f).Origin.x, tagAt(f).Origin.y, tagAt(f).Origin.z);
        const TQuat q = TagRotation(tagAt(f));
        origins.insert(origins.end(), o.begin(), o.end());
        turns.insert(turns.end(), q.begin(), q.end());
      }
      AddChannel(index, "translation", FB.AddFloats(origins, TINYGLTF_TYPE_VEC3, 3, false));
      AddChannel(index, "rotation", FB.AddFloats(turns, TINYGLTF_TYPE_VEC4, 4, false));
    }
    return index;
  }

  // Frame f shows target f - 1 alone; frame 0 none.
  void AnimateWeights(int node) {
    std::vector<float> weights(FFrames * (FFrames - 1), 0.0f);
    for (std::size_t f = 1; f < FFrames; ++f) weights[f * (FFrames - 1) + (f - 1)] = 1.0f;
    AddChannel(node, "weights", FB.AddFloats(weights, TINYGLTF_TYPE_SCALAR, 1, false));
  }

  // One frame after another at the frame rate, each held until the next.
  int FrameTimes() {
    if (FTimes >= 0) return FTimes;
    std::vector<float> times;
    for (std::size_t f = 0; f < FFrames; ++f)
      times.push_back(static_cast<float>(static_cast<double>(f) / FIn.FramesPerSecond));
    FTimes = FB.AddFloats(times, TINYGLTF_TYPE_SCALAR, 1, true);
    return FTimes;
  }

  void AddChannel(int node, const std::string& path, int output) {
    tinygltf::AnimationSampler sampler;
    sampler.input = FrameTimes();
    sampler.output = output;
    sampler.interpolation = "STEP";
    FAnimation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = static_cast<int>(FAnimation.samplers.size() - 1);
    channel.target_node = node;
    channel.target_path = path;
    FAnimation.channels.push_back(channel);
  }

  const TGltfExport& FIn;
  std::size_t FFrames = 1;
  TGltfBuilder FB;
  tinygltf::Animation FAnimation;
  int FTimes = -1;
  std::map<std::pair<uint32_t, EStageAlpha>, int> FImages;
  std::map<std::tuple<uint32_t, EStageAlpha, bool>, int> FTextures;
};

bool EndsWithGlb(const std::string& path) {
  if (path.size() < 4) return false;
  return AsciiLowered(std::string_view(path).substr(path.size() - 4)) == ".glb";
}

} // namespace

void AlphaFromBrightness(uint8_t* rgba, std::size_t count) {
  for (uint8_t* pixel = rgba; pixel != rgba + 4 * count; pixel += 4) pixel[3] = std::max({pixel[0], pixel[1], pixel[2]});
}

void ExportGltf(const TGltfExport& in, const std::string& path) {
  if (in.Model.Surfaces.empty()) throw std::runtime_error("No model to export");
  if (in.Model.Frames.size() > 1 && in.FramesPerSecond <= 0)
    throw std::runtime_error("The frame rate must be above 0 to export the animation");
  TExporter exporter(in);
  tinygltf::Model& doc = exporter.Build();
  const bool binary = EndsWithGlb(path);
  std::ostringstream bytes;
  tinygltf::TinyGLTF gltf;
  if (!gltf.WriteGltfSceneToStream(&doc, bytes, !binary, binary)) throw std::runtime_error("Cannot encode the model as glTF");
  // Written beside the old file and put in its place when whole, as a model is.
  const std::string text = std::move(bytes).str();
  TMD3Writer file(path);
  file.Write(text.data(), text.size());
  file.Commit();
}
