#pragma once
// The sample game's models, one function each. The shader names they carry
// are the ones the sample's scripts, skins and shader list are written for.

#include "tools/SampleMesh.h"

#include <string>
#include <vector>

// models/mapobjects/sample/generator/generator.md3: a machine whose body
// carries the six-stage shader; its plinth names an image that exists only
// as a JPEG.
TSampleModel Generator();
// models/mapobjects/sample/crate/crate.md3: a crate with metal bands.
TSampleModel Crate();
// models/mapobjects/sample/tree/tree.md3: a trunk with branches, and crossed
// leaf quads drawn from both sides with an alpha test.
TSampleModel Tree();
// models/mapobjects/sample/flag/flag.md3: a flag waving over 40 frames.
TSampleModel Flag();

// One movement of the figure, as the line of its animation.cfg that defines
// it gives it: "first count looping fps // GAME_NAME movement: description".
struct TAnimation {
  std::string Name; // lower case
  int First = 0, Count = 0;
};
// The movements an animation.cfg defines, by first frame; std::runtime_error
// when there is none or their frames do not follow each other from 0.
std::vector<TAnimation> ReadAnimationConfig(const std::string& text);

// models/players/sample/: lower.md3 (legs, tag_torso), upper.md3 (torso and
// arms; tag_torso, tag_head, tag_weapon) and head.md3 (tag_head), built in
// the game's way: each part stands at the tag of the part below it. lower and
// upper hold every frame of the animations; the head has one.
struct TFigure {
  TSampleModel Lower, Upper, Head;
};
TFigure Figure(const std::vector<TAnimation>& animations);

// models/weapons2/sample_rifle/sample_rifle.md3: a scoped rifle in the
// game's weapon layout: its origin is the grip, held in the fist on
// tag_weapon, the barrel points along +X and its top along +Z. Its metal and
// its wood (stock and fore-end) are two surfaces with their own shaders over
// one picture.
TSampleModel Rifle();

// models/mapobjects/sample/effects/beacon.md3: a pillar that wears the
// moving shaders — a scrolling energy band, a pulsing glowing core inside an
// additive shell, a flickering flame, a blended glass pane and a pennant
// waved by its shader.
TSampleModel Beacon();

// models/mapobjects/sample_garden/lamppost.md3 in the map archive.
TSampleModel LampPost();
// models/urn/urn.md3, the loose model.
TSampleModel Urn();
