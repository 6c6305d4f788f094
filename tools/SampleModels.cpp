#include "tools/SampleModels.h"

#include "tools/SampleImages.h" // SmoothStep

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace {

constexpr double kPi = std::numbers::pi;

TSampleModel StaticModel(const std::string& name, std::vector<TSampleSurface> surfaces) {
  TSampleModel model;
  model.Name = name;
  model.FrameNames = {"frame00"};
  model.Surfaces = std::move(surfaces);
  return model;
}

TSampleSurface StaticSurface(const std::string& name, const std::string& shader, TMesh mesh) {
  return {name, shader, {std::move(mesh)}};
}

// Parts that share one picture: the mesh's texture coordinates, each within
// 0 … 1, squeezed into the picture's rectangle from (s0, t0) to (s1, t1).
TMesh InPictureRegion(TMesh mesh, double s0, double t0, double s1, double t1) {
  for (TMeshVertex& v : mesh.Vertices) {
    if (v.S < 0 || v.S > 1 || v.T < 0 || v.T > 1)
      throw std::runtime_error("a part's texture reaches outside its region of the picture");
    v.S = s0 + (s1 - s0) * v.S;
    v.T = t0 + (t1 - t0) * v.T;
  }
  return mesh;
}

std::string FrameName(const std::string& animation, int index) {
  char text[16];
  std::snprintf(text, sizeof text, "%.12s%02d", animation.c_str(), index % 100);
  return text;
}

} // namespace

// ---------------------------------------------------------------------------

TSampleModel Generator() {
  // The body's texture goes once around and from the foot to the top of the
  // dome, within 0 … 1 everywhere: its clamped stage would darken anything
  // outside that range.
  const TMesh body =
      Lathe({{17, 10, 0}, {16, 11.5, 0.03}, {16, 11.5, 0.03}, {16, 50, 0.8}, {16, 50, 0.8}, {14.5, 53, 0.86},
             {10, 56.5, 0.93}, {0, 58, 1}},
            48);
  TMesh plinth = Box({-22, -22, 0}, {22, 22, 10}, 44);
  // Four feet at the corners.
  for (double x : {-17.0, 17.0})
    for (double y : {-17.0, 17.0}) plinth.Append(Cylinder(3, -2, 0.5, 12), Translation({x, y, 0}));
  return StaticModel("models/mapobjects/sample/generator/generator.md3",
                     {StaticSurface("body", "models/mapobjects/sample/generator/generator", body),
                      StaticSurface("plinth", "models/mapobjects/sample/generator/plinth.tga", plinth)});
}

TSampleModel Crate() {
  const TMesh crate = Box({-16, -16, 0}, {16, 16, 32}, 32);
  TMesh bands;
  for (double z : {5.0, 23.0}) bands.Append(Box({-16.5, -16.5, z}, {16.5, 16.5, z + 4}, 16));
  // Without the shader named after this surface the bands would be wood:
  // the name stored here is the crate's own. The other surfaces of the
  // sample are named so that no shader is named after them, unless that is
  // what they show.
  return StaticModel("models/mapobjects/sample/crate/crate.md3",
                     {StaticSurface("box", "models/mapobjects/sample/crate/crate", crate),
                      StaticSurface("bands", "models/mapobjects/sample/crate/crate", bands)});
}

TSampleModel Tree() {
  TMesh trunk = Lathe(ProfileByLength({{10, -1}, {6.5, 5}, {5.2, 20}, {4.6, 50}, {3.4, 80}, {2, 104}, {0, 110}}, 0, 3),
                      16, 2);
  // Branches leave the trunk upwards and outwards.
  const double branchAngles[] = {20, 140, 250};
  for (int i = 0; i < 3; ++i) {
    const double a = branchAngles[i] * kPi / 180;
    const TV from{std::cos(a) * 2, std::sin(a) * 2, 55.0 + i * 10};
    const TV to{std::cos(a) * 30, std::sin(a) * 30, 85.0 + i * 8};
    trunk.Append(Capsule(from, to, 2.2 - i * 0.3, 10));
  }
  // Leaf clusters over an oval crown: three upright quads crossed at 60°,
  // each tipped a little, and one lying flat. Their normals point away from
  // the crown's centre so that lighting shades the crown as one shape.
  TMesh leaves;
  const TV crown{0, 0, 100};
  const int clusters = 16;
  for (int i = 0; i < clusters; ++i) {
    const double golden = kPi * (3 - std::sqrt(5.0));
    const double h = 1 - 2 * (i + 0.5) / clusters;
    const double ring = std::sqrt(1 - h * h);
    const TV centre = crown + TV{std::cos(golden * i) * ring * 38, std::sin(golden * i) * ring * 38, h * 26};
    const double size = 34;
    const TV out = Normalized(centre - crown);
    for (int k = 0; k < 4; ++k) {
      TPlacement where = Translation(centre) * RotationZ(golden * i * 57 + k * 60);
      where = where * RotationX(k < 3 ? 12.0 * (k - 1) : 90);
      const TV u = where.Direction({size, 0, 0}), v = where.Direction({0, 0, size});
      const TV corner = centre - u * 0.5 - v * 0.5;
      const int32_t a = leaves.AddVertex(corner, out, 0, 0);
      const int32_t b = leaves.AddVertex(corner + u, out, 1, 0);
      const int32_t c = leaves.AddVertex(corner + u + v, out, 1, 1);
      const int32_t d = leaves.AddVertex(corner + v, out, 0, 1);
      leaves.AddQuad(a, b, c, d);
    }
  }
  return StaticModel("models/mapobjects/sample/tree/tree.md3",
                     {StaticSurface("trunk", "models/mapobjects/sample/tree/bark", trunk),
                      StaticSurface("foliage", "models/mapobjects/sample/tree/leaves", leaves)});
}

TSampleModel Flag() {
  constexpr int kFrames = 40;
  TMesh pole = Cylinder(1.6, 0, 122, 12);
  pole.Append(Sphere(3, 8, 12), Translation({0, 0, 124}));
  TMesh base = Box({-10, -10, 0}, {10, 10, 5}, 20);
  base.Append(Box({-6, -6, 5}, {6, 6, 9}, 20));
  TSampleModel model;
  model.Name = "models/mapobjects/sample/flag/flag.md3";
  // The stored name carries an extension: the shader is found by its stem.
  TSampleSurface poleSurface{"mast", "models/mapobjects/sample/flag/pole.tga", {}};
  TSampleSurface baseSurface{"base", "models/mapobjects/sample/common/stone", {}};
  TSampleSurface cloth{"banner", "models/mapobjects/sample/flag/cloth", {}};
  for (int f = 0; f < kFrames; ++f) {
    model.FrameNames.push_back(FrameName("wave", f));
    poleSurface.Frames.push_back(pole);
    baseSurface.Frames.push_back(base);
    // A wave runs from the pole to the free end and grows on the way; one
    // period takes the 40 frames, so the loop has no seam.
    const double phase = 2 * kPi * f / kFrames;
    cloth.Frames.push_back(Grid(16, 8, [phase](double u, double v) {
      const double swing = 7 * u * std::sin(2 * kPi * 1.3 * u - phase) + 1.5 * u * std::sin(4 * kPi * u - 2 * phase + v);
      const double droop = 3 * u * u * (1 - 0.5 * v);
      return TV{1.6 + 72 * u - 3 * u * u, swing, 80 + 38 * v - droop};
    }));
  }
  model.Surfaces = {std::move(poleSurface), std::move(cloth), std::move(baseSurface)};
  return model;
}

TSampleModel Beacon() {
  const std::string effects = "models/mapobjects/sample/effects/";
  TMesh pillar = Cylinder(6, 0, 60, 16);
  pillar.Append(Box({-12, -12, 0}, {12, 12, 4}, 24));
  pillar.Append(Cylinder(0.8, 0, 66, 8), Translation({-16, 0, 0}));
  // The sleeve stands just off the pillar, open at both ends.
  const TMesh band = Lathe({{6.6, 18, 0}, {6.6, 34, 1}}, 24, 2);
  TMesh core, shell;
  core.Append(Sphere(7, 10, 16), Translation({0, 0, 68}));
  shell.Append(Sphere(11, 12, 20), Translation({0, 0, 68}));
  // Two crossed upright quads, seen from both sides.
  TMesh flame;
  for (const double angle : {0.0, 90.0}) {
    const TPlacement where = Translation({0, 0, 79}) * RotationZ(angle);
    const TV u = where.Direction({12, 0, 0}), n = where.Direction({0, 1, 0});
    const TV corner = where.Point({-6, 0, 0});
    const int32_t a = flame.AddVertex(corner, n, 0, 0), b = flame.AddVertex(corner + u, n, 1, 0);
    const int32_t c = flame.AddVertex(corner + u + TV{0, 0, 18}, n, 1, 1);
    const int32_t d = flame.AddVertex(corner + TV{0, 0, 18}, n, 0, 1);
    flame.AddQuad(a, b, c, d);
  }
  const TMesh pane = Grid(1, 1, [](double u, double v) { return TV{15, -12 + 24 * u, 6 + 30 * v}; });
  // The pennant hangs flat from its mast; its shader waves it.
  const TMesh pennant = Grid(12, 6, [](double u, double v) { return TV{-16.8 - 26 * u, 0, 46 + 16 * v - 6 * u * (1 - v)}; });
  return StaticModel("models/mapobjects/sample/effects/beacon.md3",
                     {StaticSurface("column", effects + "pillar", pillar),
                      StaticSurface("sleeve", effects + "energy_band", band),
                      StaticSurface("core", effects + "core_glow", core),
                      StaticSurface("bubble", effects + "shell", shell),
                      StaticSurface("fire", effects + "flame", flame),
                      StaticSurface("pane", effects + "glass", pane),
                      StaticSurface("streamer", effects + "pennant", pennant)});
}

// ---------------------------------------------------------------------------
// The figure

std::vector<TAnimation> ReadAnimationConfig(const std::string& text) {
  std::vector<TAnimation> animations;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t comment = line.find("//");
    if (comment == std::string::npos) continue;
    const std::string numbers = line.substr(0, comment);
    int first = 0, count = 0, looping = 0, fps = 0;
    if (std::sscanf(numbers.c_str(), "%d %d %d %d", &first, &count, &looping, &fps) != 4) continue;
    // "GAME_NAME movement: description": the line that defines a movement.
    std::string gameName, name;
    std::istringstream(line.substr(comment + 2)) >> gameName >> name;
    if (name.size() < 2 || name.back() != ':') continue;
    name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    animations.push_back({name, first, count});
  }
  std::sort(animations.begin(), animations.end(),
            [](const TAnimation& a, const TAnimation& b) { return a.First < b.First; });
  int expected = 0;
  for (const TAnimation& animation : animations) {
    if (animation.First != expected || animation.Count <= 0)
      throw std::runtime_error("animation.cfg: the movements' frames must follow each other from 0");
    expected += animation.Count;
  }
  if (animations.empty()) throw std::runtime_error("animation.cfg: no animation");
  return animations;
}

namespace {

// The figure's pose in one frame: angles in degrees.
struct TPose {
  double Bob = 0;                 // the hips up and down
  double Twist = 0;               // the torso about Z
  double Nod = 0;                 // the head about Y
  double LegSwing[2] = {0, 0};    // forward is positive; [0] left, [1] right
  double Knee[2] = {3, 3};
  double ArmSwing[2] = {0, 0};
  double ArmRaise[2] = {10, 10};  // away from the body, sideways
  double Elbow[2] = {12, 12};
  double Forearm[2] = {0, 0};     // the forearm about the arm's own X axis
};

TPose PoseOf(const std::string& animation, double p) {
  TPose pose;
  const double phase = 2 * kPi * p;
  if (animation == "idle") {
    pose.Bob = 0.25 * std::sin(phase);
    pose.ArmSwing[0] = pose.ArmSwing[1] = 2 * std::sin(phase);
    pose.Nod = 2 * std::sin(phase);
  } else if (animation == "walk") {
    for (int side = 0; side < 2; ++side) {
      const double own = phase + side * kPi;
      pose.LegSwing[side] = 26 * std::sin(own);
      pose.Knee[side] = 6 + 38 * std::max(0.0, std::cos(own));
      pose.ArmSwing[side] = -22 * std::sin(own);
      pose.Elbow[side] = 22 + 10 * std::max(0.0, -std::sin(own));
    }
    pose.Bob = 0.7 * std::cos(2 * phase) - 0.7;
    pose.Twist = 7 * std::sin(phase);
    pose.Nod = 3 * std::cos(2 * phase);
  } else if (animation == "wave") {
    // The right arm goes up, waves twice and comes down again.
    const double up = SmoothStep(0, 0.2, p) * (1 - SmoothStep(0.8, 1, p));
    pose.ArmRaise[1] = 10 + 140 * up;
    pose.Elbow[1] = 12 - 12 * up;
    pose.Forearm[1] = up * (25 + 30 * std::sin(2 * phase * 2));
    pose.Nod = -6 * up;
  } else {
    throw std::runtime_error("the figure has no pose for the animation " + animation);
  }
  return pose;
}

struct TLowerFrame {
  TMesh Legs, Hips;
  TPlacement Torso;
};

TLowerFrame LowerAt(const TPose& pose) {
  TLowerFrame frame;
  for (int side = 0; side < 2; ++side) {
    const double y = side == 0 ? 4.2 : -4.2;
    const TPlacement hip = Translation({0, y, -2 + pose.Bob}) * RotationY(-pose.LegSwing[side]);
    const TPlacement knee = hip * Translation({0, 0, -10.5}) * RotationY(pose.Knee[side]);
    const TPlacement ankle = knee * Translation({0, 0, -10.5}) * RotationY(-pose.Knee[side] + pose.LegSwing[side]);
    frame.Legs.Append(Capsule(hip.Origin, knee.Origin, 2.7, 12));
    frame.Legs.Append(Capsule(knee.Origin, ankle.Origin, 2.3, 12));
    frame.Legs.Append(Box({-2.8, -2.4, -3}, {5.5, 2.4, 0.5}, 8), ankle);
  }
  const TPlacement pelvis = Translation({0, 0, pose.Bob});
  frame.Hips.Append(Box({-3.8, -6.6, -4}, {3.8, 6.6, 2.5}, 8), pelvis);
  frame.Hips.Append(Box({3.8, -1.6, -2.5}, {4.6, 1.6, 1}, 8), pelvis); // the belt buckle
  frame.Torso = Translation({0, 0, 2.5 + pose.Bob}) * RotationZ(pose.Twist);
  return frame;
}

struct TUpperFrame {
  TMesh Torso, Arms;
  TPlacement Head, Weapon;
};

TUpperFrame UpperAt(const TPose& pose) {
  TUpperFrame frame;
  frame.Torso = Lathe(ProfileByLength({{0, -0.5}, {5, -0.5}, {5, -0.5}, {6.2, 4}, {7, 10}, {7, 15},
                                       {5.6, 18.5}, {2.5, 19.8}, {2.5, 19.8}, {2.5, 21.5}}),
                      20);
  frame.Torso.Append(Box({-9.6, -4.6, 6}, {-5.4, 4.6, 16.5}, 10)); // a pack on the back
  for (int side = 0; side < 2; ++side) {
    const double sign = side == 0 ? 1 : -1;
    const TPlacement shoulder =
        Translation({0, 8.4 * sign, 16.5}) * RotationX(pose.ArmRaise[side] * sign) * RotationY(-pose.ArmSwing[side]);
    const TPlacement elbow =
        shoulder * Translation({0, 0, -9}) * RotationX(pose.Forearm[side] * sign) * RotationY(-pose.Elbow[side]);
    frame.Arms.Append(Capsule(shoulder.Origin, elbow.Origin, 2.1, 10));
    frame.Arms.Append(Capsule(elbow.Origin, elbow.Point({0, 0, -8}), 1.8, 10));
    frame.Arms.Append(Sphere(2.3, 6, 10), elbow * Translation({0, 0, -10}));
    frame.Arms.Append(Sphere(3.2, 6, 12), Translation(shoulder.Origin)); // shoulder pad
    // The weapon is held in the right fist, pointing out of it along the forearm.
    if (side == 1) frame.Weapon = elbow * Translation({0, 0, -10}) * RotationY(90);
  }
  frame.Head = Translation({0, 0, 21.5}) * RotationY(pose.Nod);
  return frame;
}

} // namespace

TFigure Figure(const std::vector<TAnimation>& animations) {
  TFigure figure;
  figure.Lower.Name = "models/players/sample/lower.md3";
  figure.Upper.Name = "models/players/sample/upper.md3";
  figure.Head.Name = "models/players/sample/head.md3";
  // The legs, the torso and the helmet have no shader name: the game's
  // convention is to give them their shaders through the skins.
  TSampleSurface legs{"l_legs", "", {}}, hips{"l_hips", "", {}};
  TSampleSurface torso{"u_torso", "", {}}, arms{"u_arms", "models/players/sample/arms", {}};
  TSampleTag lowerTorso{"tag_torso", {}};
  TSampleTag upperTorso{"tag_torso", {}}, head{"tag_head", {}}, weapon{"tag_weapon", {}};
  for (const TAnimation& animation : animations) {
    for (int i = 0; i < animation.Count; ++i) {
      const TPose pose = PoseOf(animation.Name, static_cast<double>(i) / animation.Count);
      const std::string name = FrameName(animation.Name, i);
      TLowerFrame lower = LowerAt(pose);
      figure.Lower.FrameNames.push_back(name);
      legs.Frames.push_back(std::move(lower.Legs));
      hips.Frames.push_back(std::move(lower.Hips));
      lowerTorso.Frames.push_back(lower.Torso);
      TUpperFrame upper = UpperAt(pose);
      figure.Upper.FrameNames.push_back(name);
      torso.Frames.push_back(std::move(upper.Torso));
      arms.Frames.push_back(std::move(upper.Arms));
      upperTorso.Frames.push_back({});
      head.Frames.push_back(upper.Head);
      weapon.Frames.push_back(upper.Weapon);
    }
  }
  figure.Lower.Surfaces = {std::move(legs), std::move(hips)};
  figure.Lower.Tags = {std::move(lowerTorso)};
  figure.Upper.Surfaces = {std::move(torso), std::move(arms)};
  figure.Upper.Tags = {std::move(upperTorso), std::move(head), std::move(weapon)};

  TMesh helmet = Sphere(6.4, 12, 20);
  helmet.Append(Capsule({-1, 6, 4}, {-3, 7.5, 12}, 0.5, 6)); // an aerial
  TMesh visor = Grid(10, 6, [](double u, double v) {
    const double around = (-55 + 110 * u) * kPi / 180, up = (-22 + 44 * v) * kPi / 180;
    return TV{6.8 * std::cos(up) * std::cos(around), 6.8 * std::cos(up) * std::sin(around), 6.8 * std::sin(up)};
  });
  const TPlacement centre = Translation({0.5, 0, 6.5});
  TMesh placedHelmet, placedVisor;
  placedHelmet.Append(helmet, centre);
  placedVisor.Append(visor, centre);
  figure.Head.FrameNames = {"head"};
  figure.Head.Surfaces = {StaticSurface("h_helmet", "", placedHelmet),
                          StaticSurface("h_visor", "models/players/sample/visor", placedVisor)};
  figure.Head.Tags = {{"tag_head", {TPlacement{}}}};
  return figure;
}

// ---------------------------------------------------------------------------
// The figure's weapon

TSampleModel Rifle() {
  // A rod along +X from x0 to x1, its axis at height z.
  const auto rod = [](double r, double x0, double x1, double z) {
    TMesh mesh;
    mesh.Append(Cylinder(r, 0, x1 - x0, 12), Translation({x0, 0, z}) * RotationY(90));
    return mesh;
  };
  // The fist closes round the grip at the origin; the receiver sits above
  // it, so the stock runs clear of the forearm behind the fist.
  TMesh metal = Box({-1.1, -0.8, -2.6}, {1.1, 0.8, 3.4}, 24); // the grip
  metal.Append(Box({-4.5, -1.1, 3}, {8, 1.1, 6}, 24));         // the receiver
  metal.Append(Box({3.5, -0.8, -0.5}, {5.8, 0.8, 3.2}, 24));   // the magazine
  metal.Append(rod(0.55, 8, 23, 5));                           // the barrel
  metal.Append(rod(0.85, 21, 23.5, 5));                        // the muzzle
  metal.Append(Box({21.6, -0.2, 5.5}, {22.4, 0.2, 6.6}, 24));  // the front sight
  metal.Append(rod(1, -2.5, 6.5, 7.8));                        // the scope
  for (const double x : {-0.5, 4.0}) metal.Append(Box({x, -0.5, 6}, {x + 1, 0.5, 7}, 24));
  TMesh wood = Box({-13, -1, 2.6}, {-4.5, 1, 5.8}, 24); // the stock
  wood.Append(Box({-16, -1.2, 0.4}, {-13, 1.2, 6}, 24)); // its butt
  wood.Append(Box({8, -1, 3.8}, {15, 1, 5.6}, 24));      // the fore-end under the barrel
  // rifle.tga: gunmetal in the upper half, walnut in the lower.
  const std::string folder = "models/weapons2/sample_rifle/";
  return StaticModel(folder + "sample_rifle.md3",
                     {StaticSurface("w_metal", folder + "rifle", InPictureRegion(metal, 0.02, 0.52, 0.98, 0.98)),
                      StaticSurface("w_stock", folder + "stock", InPictureRegion(wood, 0.02, 0.02, 0.98, 0.48))});
}

// ---------------------------------------------------------------------------

TSampleModel LampPost() {
  TMesh post = Lathe(ProfileByLength({{5, 6}, {5, 6}, {5, 8}, {3, 11}, {2.2, 16}, {1.7, 30}, {1.7, 86},
                                      {2.6, 88}, {2.6, 88}, {2.6, 90}, {4.5, 92}, {4.5, 92}, {4.5, 93},
                                      {0, 93}},
                                     0, 4),
                     16);
  // A cap over the glass, with a finial.
  post.Append(Lathe(ProfileByLength({{0, 106}, {8, 106}, {8, 106}, {8, 107}, {3, 111}, {1, 113}, {1.6, 115}, {0, 116.5}}),
                    16));
  const TMesh glass = Sphere(7.5, 10, 16);
  TMesh placedGlass;
  placedGlass.Append(glass, Translation({0, 0, 100}));
  TMesh base = Box({-8, -8, 0}, {8, 8, 6}, 16);
  return StaticModel("models/mapobjects/sample_garden/lamppost.md3",
                     {StaticSurface("post", "models/mapobjects/sample_garden/iron", post),
                      // No shader has this name: the image is found in the map archive.
                      StaticSurface("globe", "models/mapobjects/sample_garden/globe.tga", placedGlass),
                      StaticSurface("base", "models/mapobjects/sample/common/stone", base)});
}

TSampleModel Urn() {
  TMesh body =
      Lathe(ProfileByLength({{4.6, 4}, {6.5, 6}, {8.8, 10}, {9.4, 14}, {8.2, 19}, {5.4, 23}, {4.2, 25}}), 32);
  // The inside, so that looking into the urn shows a wall and a floor.
  body.Append(Lathe(ProfileByLength({{4.2, 27}, {3.5, 23.5}, {7.2, 15}, {7.2, 9}, {0, 8}}), 32));
  const TMesh rim =
      Lathe(ProfileByLength({{4.2, 25}, {5.6, 26}, {5.6, 26}, {5.6, 27}, {5.6, 27}, {4.2, 27}}), 32);
  const TMesh foot = Lathe(
      ProfileByLength({{0, 0}, {6.2, 0}, {6.2, 0}, {6.2, 1.4}, {6.2, 1.4}, {4.4, 2.6}, {4.2, 4}, {4.6, 4}}), 32);
  // Every surface names the glaze; the urn's skin gives the rim and the
  // foot other shaders.
  const std::string glaze = "models/urn/urn_body";
  return StaticModel("models/urn/urn.md3", {StaticSurface("urn_body", glaze, body), StaticSurface("urn_rim", glaze, rim),
                                            StaticSurface("urn_foot", glaze, foot)});
}
