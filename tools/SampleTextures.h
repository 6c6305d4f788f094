#pragma once
// The sample game's pictures, one function each. Sizes are fixed here; the
// file format each is stored in is chosen where it is placed (MakeSampleGame).
//
// How a picture is used decides its look. The viewer draws a surface's stages
// in one pass: a stage without alpha multiplies what is below it, a stage with
// alpha is added to it, and the first stage of an alpha-tested surface
// replaces it. So decals that multiply are drawn dark on white, and the glows
// and reflections that are added are drawn light on black.

#include "tools/SampleImages.h"

// The generator: painted metal panels, stencilled warning sign (multiplied,
// clamped), glowing slots and four frames of indicator lamps (added).
TCanvas GeneratorMetal();
TCanvas GeneratorBadge();
TCanvas GeneratorGlow();
TCanvas GeneratorLamps(int frame); // frame 1 … 4
TCanvas Plinth();

// A dim sky and ground for sphere-mapped reflections (added).
TCanvas ReflectionSky();
TCanvas BrushedSteel();
TCanvas StoneBlocks();

TCanvas CrateWood();
TCanvas CrateStencil();

TCanvas Bark();
TCanvas Leaves(); // alpha: the leaves, transparent between them

TCanvas FlagOfTheGame();
TCanvas FlagOfPelorim();

TCanvas Suit(const TColour& cloth);
TCanvas Armour(const TColour& paint);
TCanvas Visor(const TColour& tint);
// The figure's rifle: blued gunmetal in the upper half of the picture,
// walnut with its grain along the picture in the lower.
TCanvas RifleMetalAndWood();

TCanvas LampIron();
TCanvas LampGlass();

TCanvas UrnGlaze();
TCanvas UrnGold();

// The effects beacon: every picture is light on black and added, except the
// glass, whose alpha blends it over what lies behind.
TCanvas EnergyBand();      // bright rising bands, scrolled up the sleeve
TCanvas CoreGlow();        // a hot round glow, pulsed by its colour wave
TCanvas ShellLattice();    // a faint lattice, added over the core
TCanvas Flame(int frame);  // frame 1 … 4 of a flickering flame
TCanvas GlassPane();       // pale tinted glass with streaks; alpha: how opaque
