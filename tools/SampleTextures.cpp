/*
 * Paints the pictures from code alone, with noise, simple shapes and fixed seeds. A picture
 * function makes its own canvas, lays down a base with Paint, adds soft-edged shapes with Cover or
 * the helpers at the top, and returns the canvas. Positions run from 0 to 1 across and down,
 * whatever the size in pixels. Later calls draw over earlier ones, so their order is the layering,
 * and a Paint callback that returns early leaves its pixel as it was.
 */
#include "tools/SampleTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// One pixel of the shorter side as a fraction of the picture, 1/128 for 256 × 128. It sets how
// wide the soft edges of shapes are.
double PixelOf(const TCanvas& c) {
  return 1.0 / std::min(c.Width(), c.Height());
}

// Distance from (x, y) to the segment a → b.
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by) {
  const double ex = bx - ax, ey = by - ay;
  // t is how far along the segment the nearest point lies; the clamp makes points beyond an end
  // measure to that end, which gives lines round caps. The ends must differ, as their squared
  // distance is the divisor.
  const double t = std::clamp(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
  return std::hypot(x - ax - ex * t, y - ay - ey * t);
}

// A line of the given width with a soft edge.
double LineCoverage(double x, double y, double ax, double ay, double bx, double by, double width,
                    double pixelSize) {
  // Coverage is 0.5 exactly on the line's edge and goes from 1 to 0 over one pixelSize around it.
  return std::clamp(0.5 + (width / 2 - SegmentDistance(x, y, ax, ay, bx, by)) / pixelSize, 0.0, 1.0);
}

// A round-headed rivet or bolt: a dark rim, a body, and a highlight up left.
void Rivet(TCanvas& c, double cx, double cy, double r, const TColour& body) {
  const double px = PixelOf(c);
  const double aspect = static_cast<double>(c.Width()) / c.Height();
  // Stretching ry by the aspect keeps the rivet round in pixels: at 256 × 128, r = 0.008 gives
  // 0.008 · 256 = 2.05 pixels across and 0.016 · 128 = 2.05 down.
  const double rx = r, ry = r * aspect;
  // The rim is a larger disc drawn first; the body then covers all but its outer ring.
  c.Cover(Scaled(body, 0.45), [&](double x, double y) { return DiscCoverage(x, y, cx, cy, rx * 1.3, ry * 1.3, px); });
  c.Cover(body, [&](double x, double y) { return DiscCoverage(x, y, cx, cy, rx, ry, px); });
  c.Cover(Mix(body, Rgb(255, 255, 255), 0.6),
          [&](double x, double y) { return DiscCoverage(x, y, cx - rx * 0.3, cy - ry * 0.3, rx * 0.35, ry * 0.35, px); });
}

// A seam between two panels: a dark groove with a light edge below it.
void SeamH(TCanvas& c, double y0, double strength) {
  c.Paint([&](double, double y, TColour& p) {
    // d counts pixel rows from the seam, so the groove stays equally thin on every canvas size. At
    // strength 1 it keeps 40% of the colour beneath.
    const double d = (y - y0) * c.Height();
    if (std::abs(d) < 1.0) p = Scaled(p, 1 - 0.6 * strength);
    else if (d >= 1.0 && d < 2.0) p = Mix(p, Rgb(255, 255, 255), 0.18 * strength);
  });
}

void SeamV(TCanvas& c, double x0, double strength) {
  c.Paint([&](double x, double, TColour& p) {
    double d = (x - x0) * c.Width();
    // Distances wrap around the picture: for a seam at x0 = 0 on 256 pixels, a d of 255.5 becomes
    // -0.5, so the groove's left half appears at the right edge.
    if (d > c.Width() / 2.0) d -= c.Width();
    if (std::abs(d) < 1.0) p = Scaled(p, 1 - 0.6 * strength);
    else if (d >= 1.0 && d < 2.0) p = Mix(p, Rgb(255, 255, 255), 0.15 * strength);
  });
}

// Dark paint worn at random: multiply by (1 - coverage·wear).
void StencilPaint(TCanvas& c, const TColour& paint, double wear, uint32_t seed,
                  const std::function<double(double, double)>& shape) {
  c.Paint([&](double x, double y, TColour& p) {
    const double cover = shape(x, y);
    if (cover <= 0) return;
    // Noise below 0.35 leaves the paint whole and above 0.65 wears it fully; even there a share of
    // 1 - wear remains, 65% for a wear of 0.35.
    const double worn = SmoothStep(0.35, 0.65, Fractal(x, y, 8, 8, 4, seed));
    p = Mix(p, paint, cover * (1 - wear * worn));
  });
}

// A fine woven look: two sets of threads.
double Weave(double x, double y, double threads) {
  // The sign of each wave flips the other, so the threads seem to pass over and under in turn. The
  // result stays between 0.375 and 0.625 around a mean of 0.5, and callers choose their factors so
  // that 0.5 leaves the brightness unchanged.
  const double u = std::sin(x * threads * 2 * kPi), v = std::sin(y * threads * 2 * kPi);
  return 0.5 + 0.25 * (u * (v > 0 ? 1 : -1) + v * (u > 0 ? -1 : 1)) * 0.5;
}

} // namespace

// ---------------------------------------------------------------------------
// The generator

TCanvas GeneratorMetal() {
  TCanvas c(256, 128);
  const TColour paint = Rgb(58, 86, 96), dark = Rgb(34, 50, 58);
  c.Paint([&](double x, double y, TColour& p) {
    const double mottle = Fractal(x, y, 8, 4, 5, 11);
    // Grime starts just below the middle and thickens downwards, broken up by noise so that it has
    // no straight upper edge.
    const double grime = SmoothStep(0.55, 1.0, y) * (0.4 + 0.6 * Fractal(x, y, 16, 2, 3, 12));
    p = Mix(Mix(paint, dark, mottle * 0.6), Rgb(40, 36, 30), grime * 0.55);
    // Fine scratches along the panels.
    const double streak = Noise(x, y, 64, 2, 13);
    if (streak > 0.82) p = Mix(p, Rgb(150, 170, 170), (streak - 0.82) * 1.5);
  });
  // A top rim and a hazard band at the bottom.
  c.Paint([&](double x, double y, TColour& p) {
    // The rim colour comes first here, so 35% of the paint and its mottling still shows through.
    if (y < 0.1) p = Mix(Rgb(44, 56, 62), p, 0.35);
    if (y > 0.82 && y < 0.96) {
      // Sixteen repeats are a whole number, so the stripes meet where the picture wraps around the
      // body; the y term slants them.
      const double stripe = std::fmod(x * 16 + (y - 0.82) * 8 + 8, 1.0);
      const TColour hazard = stripe < 0.5 ? Rgb(222, 170, 30) : Rgb(28, 26, 24);
      const double chipped = SmoothStep(0.62, 0.72, Fractal(x, y, 24, 12, 3, 14));
      p = Mix(hazard, p, chipped * 0.8);
    }
  });
  // Seams and rivets follow the paint so that they lie on top. The seams at 0.82 and 0.96 also
  // close off the hazard band.
  for (double y : {0.1, 0.46, 0.82, 0.96}) SeamH(c, y, 1.0);
  for (int i = 0; i < 4; ++i) SeamV(c, i / 4.0 + 0.125, 0.8);
  for (int i = 0; i < 16; ++i) {
    // Centring each rivet in its sixteenth puts the first at 1/32 and the last at 31/32, so none
    // is cut by the picture's edge.
    const double x = (i + 0.5) / 16;
    Rivet(c, x, 0.135, 0.008, Rgb(120, 136, 140));
    Rivet(c, x, 0.785, 0.008, Rgb(120, 136, 140));
  }
  return c;
}

TCanvas GeneratorBadge() {
  TCanvas c(256, 128, Rgb(255, 255, 255));
  const double px = PixelOf(c);
  // The picture goes once around the body and over its height, which is about
  // half as much, so the sign is drawn narrow to come out round.
  const double rx = 0.1, ry = 0.19;
  const auto ring = [&](double x, double y) {
    // The smaller of "inside the outer disc" and "outside the inner disc" leaves just the ring
    // between them.
    return std::min(DiscCoverage(x, y, 0.5, 0.5, rx, ry, px), 1 - DiscCoverage(x, y, 0.5, 0.5, rx * 0.82, ry * 0.82, px));
  };
  // Corners as x, y pairs in order around the outline, seven in all; PolygonCoverage takes them in
  // this flat form.
  const std::vector<double> bolt = {0.52, 0.35, 0.46, 0.52, 0.505, 0.52, 0.475, 0.66, 0.55, 0.47, 0.505, 0.47, 0.54, 0.35};
  const auto sign = [&](double x, double y) { return std::max(ring(x, y), PolygonCoverage(x, y, bolt, px)); };
  StencilPaint(c, Rgb(22, 20, 18), 0.35, 21, sign);
  return c;
}

TCanvas GeneratorGlow() {
  TCanvas c(128, 128, {0, 0, 0, 0});
  const TColour cyan = Rgb(70, 225, 255);
  c.Paint([&](double x, double y, TColour& p) {
    double light = 0;
    for (double centre : {0.06, 0.19, 0.31, 0.69, 0.81, 0.94}) {
      // Distances are in pixels. dy is zero between 0.22 and 0.62, so each centre gives an upright
      // slot whose halo rounds off at both ends.
      const double dx = std::abs(x - centre) * c.Width(), dy = std::max({0.0, 0.22 - y, y - 0.62}) * c.Height();
      const double core = dx < 1.5 && dy <= 0 ? 1.0 : 0.0;
      const double halo = std::exp(-(dx * dx + dy * dy) / 8.0) * 0.55;
      // Taking the maximum rather than the sum keeps neighbouring halos from adding up to a false
      // core.
      light = std::max(light, std::max(core, halo));
    }
    // The halo drops below 0.02 about five pixels from the slot; everything beyond stays
    // transparent black.
    if (light < 0.02) return;
    p = {cyan.R * light, cyan.G * light, cyan.B * light, light};
    // Only a core reaches 1, as a halo peaks at 0.55, so this whitens the slot and not its
    // surroundings.
    if (light >= 1) p = {0.85, 1, 1, 1};
  });
  return c;
}

TCanvas GeneratorLamps(int frame) {
  TCanvas c(64, 64, {0, 0, 0, 0});
  const double px = PixelOf(c);
  for (int i = 1; i <= 4; ++i) {
    const double x = 0.38 + (i - 1) * 0.08;
    // A frame outside 1 to 4 matches no lamp and leaves all four dark red.
    const bool lit = i == frame;
    const TColour colour = lit ? Rgb(120, 255, 110) : Rgb(90, 24, 16);
    c.Cover(Scaled(colour, lit ? 0.5 : 0.3), [&](double u, double v) {
      return DiscCoverage(u, v, x, 0.2, 0.045, 0.06, px) * (lit ? 1.0 : 0.0);
    });
    c.Cover(colour, [&](double u, double v) { return DiscCoverage(u, v, x, 0.2, 0.022, 0.028, px); });
  }
  // Alpha is taken from the brightest channel once all discs are drawn, so black adds nothing and
  // the lamps count by their brightness.
  c.Paint([](double, double, TColour& p) { p.A = std::max({p.R, p.G, p.B}); });
  return c;
}

TCanvas Plinth() {
  TCanvas c(128, 128);
  c.Paint([&](double x, double y, TColour& p) {
    const double n = Fractal(x, y, 8, 8, 5, 31);
    p = Mix(Rgb(128, 126, 120), Rgb(84, 82, 78), n);
    const double pits = Noise(x, y, 64, 64, 32);
    if (pits > 0.85) p = Scaled(p, 0.8);
    const double edge = std::min({x, 1 - x, y, 1 - y});
    // The comparison yields 0 or 1, so every other diagonal stripe gets the yellow at 80% and the
    // stone shows between them.
    if (edge < 0.06) p = Mix(p, Rgb(200, 150, 30), 0.8 * (std::fmod((x + y) * 12, 1.0) < 0.5));
    if (std::abs(edge - 0.06) < 0.008) p = Scaled(p, 0.55);
  });
  return c;
}

// ---------------------------------------------------------------------------
// Shared

TCanvas ReflectionSky() {
  TCanvas c(128, 128);
  const double px = PixelOf(c);
  c.Paint([&](double, double y, TColour& p) {
    const TColour sky = Mix(Rgb(40, 70, 120), Rgb(110, 150, 190), SmoothStep(0.1, 0.48, y));
    const TColour ground = Mix(Rgb(60, 58, 48), Rgb(20, 20, 18), SmoothStep(0.52, 0.9, y));
    p = y < 0.5 ? sky : ground;
    // A narrow haze hides the hard change from sky to ground; it fades to about a third 1/28 of
    // the height away from the horizon.
    p = Mix(p, Rgb(200, 210, 215), std::exp(-std::pow((y - 0.5) * 28, 2)));
  });
  c.Cover(Rgb(255, 250, 230), [&](double x, double y) { return DiscCoverage(x, y, 0.3, 0.25, 0.07, 0.07, px * 6) * 0.8; });
  // Dimming comes last so that the sun and the haze are dimmed with the rest. Alpha is set after
  // it, so the whole picture ends at 1.
  c.Paint([](double, double, TColour& p) { p = Scaled(p, 0.42); p.A = 1; });
  return c;
}

TCanvas BrushedSteel() {
  TCanvas c(128, 128);
  c.Paint([&](double x, double y, TColour& p) {
    // Two noise cells across against 64 down draw the noise out into long brush lines along x.
    const double brush = Fractal(x, y, 2, 64, 3, 41);
    const double cloud = Fractal(x, y, 4, 4, 3, 42);
    p = Mix(Rgb(84, 90, 98), Rgb(136, 142, 150), brush * 0.7 + cloud * 0.3);
  });
  return c;
}

TCanvas StoneBlocks() {
  TCanvas c(128, 128);
  c.Paint([&](double x, double y, TColour& p) {
    const int row = static_cast<int>(y * 4);
    // Odd rows move by a quarter of the picture, half a block, so that upright joints do not line
    // up.
    const double shift = row % 2 ? 0.25 : 0;
    const double bx = std::fmod(x + shift, 0.5) / 0.5, by = std::fmod(y, 0.25) / 0.25;
    // The modulo gives a block cut by the right edge the same number as its rest on the left: in
    // row 1, x = 0.8 gives 2.1 → 0 and x = 0.1 gives 0.7 → 0, both block 2.
    const int block = static_cast<int>((x + shift) * 2) % 2 + row * 2;
    const double tone = Hash(block, 0, 51);
    const double grain = Fractal(x, y, 16, 16, 4, 52);
    p = Mix(Mix(Rgb(176, 164, 140), Rgb(140, 128, 108), tone), Rgb(110, 100, 84), grain * 0.6);
    // A block is 64 × 32 pixels, so this is the distance in pixels to the nearest joint and the
    // mortar is equally wide both ways.
    const double mortar = std::min({bx * 64, (1 - bx) * 64, by * 32, (1 - by) * 32});
    if (mortar < 1.2) p = Rgb(92, 86, 76);
    else if (mortar < 2.5) p = Scaled(p, 0.85);
  });
  return c;
}

// ---------------------------------------------------------------------------
// The crate

TCanvas CrateWood() {
  TCanvas c(256, 256);
  const TColour light = Rgb(172, 124, 72), dark = Rgb(112, 74, 40);
  // Wood grain along direction (dx, dy), different for every board.
  const auto grain = [&](double x, double y, double dx, double dy, int board) {
    // Turns the point into the board's own axes; (dx, dy) must have length 1 or the grain changes
    // scale. The noise has 3 cells along and 40 across, which makes fibres, and the board number
    // shifts and reseeds it so that boards differ.
    const double along = x * dx + y * dy, across = -x * dy + y * dx;
    const double g = Fractal(along + board * 0.37, across + board * 0.21, 3, 40, 4, 60 + static_cast<uint32_t>(board));
    const double rings = 0.5 + 0.5 * std::sin((across * 90 + g * 6) + board);
    return Mix(Mix(light, dark, g), Scaled(dark, 0.9), rings * 0.35);
  };
  c.Paint([&](double x, double y, TColour& p) {
    const double frame = 0.12;
    // The distance at right angles from the diagonal x + y = 1, which runs from the lower left to
    // the upper right corner.
    const double brace = std::abs((x - 0.5) + (y - 0.5)) / std::sqrt(2.0);
    // The order of the cases decides the joints: side boards are tested first and run the full
    // height, top and bottom fit between them, and the brace stays inside the frame.
    if (x < frame || x > 1 - frame) p = grain(x, y, 0, 1, x < frame ? 1 : 2);
    else if (y < frame || y > 1 - frame) p = grain(x, y, 1, 0, y < frame ? 3 : 4);
    else if (brace < 0.07) p = grain(x, y, std::sqrt(0.5), -std::sqrt(0.5), 5);
    else {
      // Four planks share the inner 0.76 of the height, 0.19 each: y = 0.4 gives 0.28 / 0.19 =
      // 1.47, plank 1, 47% of the way down it.
      const int plank = static_cast<int>((y - frame) / ((1 - 2 * frame) / 4));
      p = Scaled(grain(x, y, 1, 0, 10 + plank), 0.82);
      const double inPlank = std::fmod((y - frame) / ((1 - 2 * frame) / 4), 1.0);
      if (inPlank < 0.04 || inPlank > 0.96) p = Scaled(p, 0.45);
    }
    // Dark gaps around the frame boards and the brace.
    const double edgeFrame = std::min({std::abs(x - frame), std::abs(x - (1 - frame)), std::abs(y - frame), std::abs(y - (1 - frame))});
    if (edgeFrame < 0.006 && x > 0.005 && x < 0.995 && y > 0.005 && y < 0.995) p = Scaled(p, 0.35);
    if (std::abs(brace - 0.07) < 0.005 && x > frame && x < 1 - frame && y > frame && y < 1 - frame) p = Scaled(p, 0.45);
    const double border = std::min({x, 1 - x, y, 1 - y});
    if (border < 0.008) p = Scaled(p, 0.5);
  });
  // 0.06 is half the frame's width, so the bolts sit in the middle of the corners.
  for (double x : {0.06, 0.94})
    for (double y : {0.06, 0.94}) Rivet(c, x, y, 0.012, Rgb(70, 70, 72));
  return c;
}

TCanvas CrateStencil() {
  TCanvas c(128, 128, Rgb(255, 255, 255));
  const double px = PixelOf(c);
  // The outline of an arrow pointing up the picture, its tip at y = 0.3. Heads reach 0.09 to
  // either side, so arrows at 0.4 and 0.6 stay 0.02 apart.
  const auto arrow = [&](double cx) {
    return std::vector<double>{cx - 0.035, 0.64, cx - 0.035, 0.44, cx - 0.09, 0.44, cx, 0.3,
                               cx + 0.09, 0.44, cx + 0.035, 0.44, cx + 0.035, 0.64};
  };
  const std::vector<double> left = arrow(0.4), right = arrow(0.6);
  StencilPaint(c, Rgb(40, 30, 24), 0.45, 71, [&](double x, double y) {
    return std::max({PolygonCoverage(x, y, left, px), PolygonCoverage(x, y, right, px),
                     RectCoverage(x, y, 0.3, 0.68, 0.7, 0.72, px)});
  });
  return c;
}

// ---------------------------------------------------------------------------
// The tree

TCanvas Bark() {
  TCanvas c(128, 256);
  c.Paint([&](double x, double y, TColour& p) {
    // Long plates of bark between deep furrows: ridged noise, stretched upwards.
    const double warp = Fractal(x, y, 4, 2, 2, 80) * 0.08;
    const double n = Fractal(x + warp, y, 14, 3, 4, 81);
    // Noise of 0.5 gives a ridge of 1 and falls off both ways: 0.3 or 0.7 gives 0.6. Values near 0
    // or 1 become the furrows.
    const double ridge = 1 - std::abs(2 * n - 1);
    const double plate = SmoothStep(0.55, 0.9, ridge);
    const double moss = SmoothStep(0.6, 0.8, Fractal(x, y, 3, 2, 3, 82));
    p = Mix(Rgb(40, 30, 24), Mix(Rgb(88, 72, 58), Rgb(128, 112, 94), Noise(x, y, 16, 64, 84)), plate);
    // Multiplying by plate keeps the moss on the raised bark and out of the furrows.
    p = Mix(p, Rgb(86, 108, 52), moss * 0.5 * plate);
    if (Noise(x, y, 64, 128, 83) > 0.88) p = Scaled(p, 0.75);
  });
  return c;
}

TCanvas Leaves() {
  // The transparent background is green rather than black, because texture filtering mixes the
  // hidden colour into the leaves' edges.
  TCanvas c(256, 256, {0.16, 0.24, 0.1, 0});
  const double px = PixelOf(c);
  // A few twigs first, so that leaves cover them.
  for (int i = 0; i < 5; ++i) {
    const double a = Hash(i, 1, 91) * 2 * kPi;
    const double ex = 0.5 + std::cos(a) * 0.38, ey = 0.5 + std::sin(a) * 0.38;
    c.Cover(Rgb(78, 58, 40), [&](double x, double y) { return LineCoverage(x, y, 0.5, 0.55, ex, ey, 0.012, px); });
  }
  for (int i = 0; i < 90; ++i) {
    // Leaves gather towards the middle; the lower ones are in shade.
    const double radius = 0.4 * std::sqrt(Hash(i, 2, 92));
    const double a = Hash(i, 3, 92) * 2 * kPi;
    const double cx = 0.5 + std::cos(a) * radius, cy = 0.5 + std::sin(a) * radius;
    const double turn = Hash(i, 4, 92) * 2 * kPi, length = 0.07 + Hash(i, 5, 92) * 0.04;
    const TColour tone = Mix(Mix(Rgb(70, 130, 40), Rgb(140, 180, 60), Hash(i, 6, 92)), Rgb(36, 70, 26), cy * 0.55);
    const double ca = std::cos(turn), sa = std::sin(turn);
    // Puts a point into the leaf's axes, u along it and v across, scaled so that the tips lie at u
    // = -1 and 1; length is therefore half the leaf.
    const auto local = [=](double x, double y, double& u, double& v) {
      u = ((x - cx) * ca + (y - cy) * sa) / length;
      v = (-(x - cx) * sa + (y - cy) * ca) / length;
    };
    c.Cover(tone, [&](double x, double y) {
      double u, v;
      local(x, y, u, v);
      if (std::abs(u) > 1.05) return 0.0;
      // The outline is a parabola, 0.42 at the middle and 0 at the tips. Multiplying by length /
      // px turns leaf units into pixels, so the edge is one pixel soft for every leaf size.
      const double half = 0.42 * (1 - u * u);
      return std::clamp(0.5 + (half - std::abs(v)) * length / px, 0.0, 1.0);
    });
    // The midrib is drawn right after its own leaf, so that later leaves cover it too; it stops at
    // 0.9, short of the tips.
    c.Cover(Mix(tone, Rgb(210, 230, 150), 0.35), [&](double x, double y) {
      double u, v;
      local(x, y, u, v);
      return std::abs(u) < 0.9 ? std::clamp(0.5 + (0.025 - std::abs(v)) * length / px, 0.0, 1.0) * 0.8 : 0.0;
    });
  }
  return c;
}

// ---------------------------------------------------------------------------
// Flags

TCanvas FlagOfTheGame() {
  TCanvas c(256, 128);
  const double px = PixelOf(c);
  c.Paint([&](double x, double y, TColour& p) {
    p = x < 0.22 ? Rgb(236, 230, 214) : Rgb(128, 28, 36);
    if (x >= 0.22 && (std::abs(y - 0.18) < 0.03 || std::abs(y - 0.82) < 0.03)) p = Rgb(214, 170, 60);
  });
  // Three shrinking discs leave a ring and a dot. Vertical radii are double because the picture is
  // twice as wide as high: 0.11 · 256 = 0.22 · 128 = 28 pixels.
  c.Cover(Rgb(214, 170, 60), [&](double x, double y) { return DiscCoverage(x, y, 0.6, 0.5, 0.11, 0.22, px); });
  c.Cover(Rgb(128, 28, 36), [&](double x, double y) { return DiscCoverage(x, y, 0.6, 0.5, 0.085, 0.17, px); });
  c.Cover(Rgb(214, 170, 60), [&](double x, double y) { return DiscCoverage(x, y, 0.6, 0.5, 0.04, 0.08, px); });
  // Halving y gives the threads the same size both ways: 96 over 256 pixels, 48 over 128.
  c.Paint([&](double x, double y, TColour& p) { p = Scaled(p, 0.9 + 0.2 * Weave(x, y * 0.5, 96)); });
  return c;
}

TCanvas FlagOfPelorim() {
  TCanvas c(256, 128, Rgb(24, 46, 96));
  const double px = PixelOf(c);
  // A compass star: eight points, the four main ones long.
  const auto star = [](double cx, double cy, double outer, double inner, int points, double turn) {
    std::vector<double> corners;
    for (int i = 0; i < 2 * points; ++i) {
      const double a = turn + kPi * i / points;
      // Even corners are the points and odd ones the notches between them. The x offset is halved
      // below, as the picture is twice as wide as high.
      const double r = i % 2 ? inner : outer;
      corners.push_back(cx + std::cos(a) * r * 0.5);
      corners.push_back(cy + std::sin(a) * r);
    }
    return corners;
  };
  // The short diagonal star goes first, so the long one lies over it and its points show in the
  // gaps.
  c.Cover(Rgb(210, 220, 235), [&](double x, double y) { return PolygonCoverage(x, y, star(0.5, 0.5, 0.28, 0.06, 4, kPi / 4), px); });
  c.Cover(Rgb(240, 196, 70), [&](double x, double y) { return PolygonCoverage(x, y, star(0.5, 0.5, 0.4, 0.07, 4, 0), px); });
  c.Cover(Rgb(24, 46, 96), [&](double x, double y) { return DiscCoverage(x, y, 0.5, 0.5, 0.025, 0.05, px); });
  c.Paint([&](double x, double y, TColour& p) {
    // Doubling the horizontal distances measures all four sides in picture heights, which makes
    // the border line equally wide all round.
    const double border = std::min({x * 2, (1 - x) * 2, y, 1 - y});
    if (border < 0.06 && border > 0.04) p = Rgb(240, 196, 70);
  });
  return c;
}

// ---------------------------------------------------------------------------
// The figure

TCanvas Suit(const TColour& cloth) {
  TCanvas c(128, 128);
  c.Paint([&](double x, double y, TColour& p) {
    const double folds = Fractal(x, y, 4, 4, 3, 101);
    p = Scaled(cloth, 0.75 + 0.35 * folds);
    p = Scaled(p, 0.92 + 0.16 * Weave(x, y, 48));
    // Stitched seams down the middle and across.
    const double seam = std::min(std::abs(x - 0.5), std::abs(y - 0.3));
    if (seam * 128 < 1.0) p = Scaled(p, 0.6);
    else if (seam * 128 < 3.0 && std::fmod((x + y) * 64, 1.0) < 0.5) p = Mix(p, Rgb(230, 230, 220), 0.35);
  });
  return c;
}

TCanvas Armour(const TColour& paint) {
  TCanvas c(128, 128);
  c.Paint([&](double x, double y, TColour& p) {
    const double wear = Fractal(x, y, 8, 8, 4, 111);
    p = Mix(paint, Scaled(paint, 0.7), wear);
    const double scuff = Noise(x, y, 32, 32, 112);
    if (scuff > 0.8) p = Mix(p, Rgb(90, 90, 90), (scuff - 0.8) * 2);
  });
  // Seams before rivets: the rivets are laid over the finished plates.
  for (double y : {0.25, 0.75}) SeamH(c, y, 1.0);
  SeamV(c, 0.5, 1.0);
  for (double x : {0.1, 0.4, 0.6, 0.9})
    for (double y : {0.32, 0.68}) Rivet(c, x, y, 0.02, Rgb(150, 150, 150));
  return c;
}

TCanvas Visor(const TColour& tint) {
  TCanvas c(64, 64);
  c.Paint([&](double x, double y, TColour& p) {
    p = Mix(Scaled(tint, 1.2), Scaled(tint, 0.35), y);
    // The reflection leans: its centre moves from x = 0.15 at the top to 0.75 at the bottom.
    const double streak = std::exp(-std::pow((x - y * 0.6 - 0.15) * 10, 2));
    p = Mix(p, Rgb(255, 255, 255), streak * 0.35);
  });
  return c;
}

TCanvas RifleMetalAndWood() {
  TCanvas c(128, 128);
  c.Paint([&](double x, double y, TColour& p) {
    // The two surfaces share this picture, so the model's texture coordinates depend on this split
    // at one half.
    if (y < 0.5) {
      const double brush = Fractal(x, y, 2, 32, 3, 165);
      p = Mix(Rgb(22, 24, 30), Rgb(50, 54, 62), brush * 0.6 + Fractal(x, y, 4, 4, 3, 166) * 0.4);
      if (Noise(x, y, 32, 32, 167) > 0.85) p = Mix(p, Rgb(120, 120, 116), 0.35); // worn to bright steel
    } else {
      const double g = Fractal(x, y, 2, 24, 4, 168);
      // The rings depend on y, so the grain runs along x; the noise shifts them by up to about 8
      // radians, more than a full ring, which bends them like real wood.
      const double rings = 0.5 + 0.5 * std::sin(y * 160 + g * 8);
      p = Mix(Mix(Rgb(128, 74, 38), Rgb(80, 44, 22), g), Rgb(62, 34, 18), rings * 0.4);
    }
  });
  return c;
}

// ---------------------------------------------------------------------------
// The garden lamp (map archive)

TCanvas LampIron() {
  TCanvas c(64, 128);
  c.Paint([&](double x, double y, TColour& p) {
    const double n = Fractal(x, y, 4, 8, 4, 121);
    p = Mix(Rgb(34, 44, 38), Rgb(60, 74, 64), n);
    // Only the peaks of the noise, above 0.72, rust, so the iron keeps separate patches instead of
    // an even tint.
    const double rust = SmoothStep(0.72, 0.85, Fractal(x, y, 8, 16, 3, 122));
    p = Mix(p, Rgb(120, 66, 34), rust * 0.7);
  });
  return c;
}

TCanvas LampGlass() {
  TCanvas c(64, 64);
  c.Paint([&](double x, double y, TColour& p) {
    const double glow = std::exp(-std::pow((y - 0.5) * 3.2, 2));
    p = Mix(Rgb(150, 80, 20), Rgb(255, 244, 200), glow);
    // Eight ribs around the glass, a whole number so that they meet at the seam; they darken it by
    // 12% at most.
    p = Scaled(p, 0.94 + 0.06 * std::sin(x * 2 * kPi * 8));
  });
  return c;
}

// ---------------------------------------------------------------------------
// The urn (loose model)

TCanvas UrnGlaze() {
  TCanvas c(256, 128);
  const TColour cobalt = Rgb(24, 52, 120), cream = Rgb(236, 222, 186);
  c.Paint([&](double x, double y, TColour& p) {
    const double pool = Fractal(x, y, 8, 4, 4, 131);
    p = Mix(cobalt, Rgb(14, 30, 78), pool * 0.7);
    // A meander band: twelve repeats around.
    if (y > 0.36 && y < 0.56) {
      // Scales one repeat and the band's height to 5 × 5 cells. At x = 0.21, y = 0.45, u = 2.6 and
      // v = 2.25 pick cell 2, 2, a '#', so cream.
      const double u = std::fmod(x * 12, 1.0) * 5, v = (y - 0.36) / 0.2 * 5;
      const int cx = static_cast<int>(u), cy = static_cast<int>(v);
      // The key: a spiral drawn on a 5 × 5 grid of cells.
      static const char* const key[5] = {"#####", "#...#", "#.#.#", "..#.#", "###.#"};
      // The rows are read from the last string upwards, so key[4] lies at the top of the band.
      if (key[4 - cy][cx] == '#') p = cream;
    }
    for (double line : {0.33, 0.59, 0.8}) {
      if (std::abs(y - line) < 0.012) p = cream;
    }
    // The sheen goes on last, so it lies over the cream pattern as well as the blue.
    const double sheen = Fractal(x, y, 8, 4, 3, 132);
    p = Mix(p, Rgb(255, 255, 255), SmoothStep(0.6, 0.8, sheen) * 0.12);
  });
  return c;
}

TCanvas UrnGold() {
  TCanvas c(64, 64);
  c.Paint([&](double x, double y, TColour& p) {
    const double band = 0.5 + 0.5 * std::sin(y * 2 * kPi * 3);
    p = Mix(Rgb(150, 100, 30), Rgb(250, 210, 110), band * 0.7 + Fractal(x, y, 4, 4, 3, 141) * 0.3);
  });
  return c;
}

// ---------------------------------------------------------------------------
// The effects beacon

TCanvas EnergyBand() {
  TCanvas c(64, 64);
  const TColour cyan = Rgb(60, 210, 255);
  c.Paint([&](double x, double y, TColour& p) {
    // Three bands per repeat, with a little ripple so that the scrolling shows.
    const double band = std::pow(std::sin(kPi * (3 * y + 0.05 * std::sin(2 * kPi * x))), 8);
    const double sparks = Fractal(x, y, 8, 8, 3, 211);
    const double light = std::min(1.0, band * 0.9 + sparks * 0.25);
    p = Scaled(cyan, light);
    if (band > 0.9) p = Mix(p, {1, 1, 1}, (band - 0.9) * 6);
  });
  return c;
}

TCanvas CoreGlow() {
  TCanvas c(64, 64);
  const TColour hot = Rgb(255, 170, 60);
  c.Paint([&](double x, double y, TColour& p) {
    // r is 1 at the middle of each side, where the light has fallen to 0.08; the core whitens only
    // where the light exceeds 0.7.
    const double r = std::hypot(x - 0.5, y - 0.5) * 2;
    const double light = std::exp(-r * r * 2.5);
    p = Mix(Scaled(hot, light), {1, 0.95, 0.8}, std::max(0.0, light - 0.7) * 2);
  });
  return c;
}

TCanvas ShellLattice() {
  TCanvas c(128, 64);
  const TColour blue = Rgb(80, 150, 255);
  c.Paint([&](double x, double y, TColour& p) {
    // Offset rows of cells, their edges lit.
    const double row = y * 8, column = x * 16 + (static_cast<int>(row) % 2) * 0.5;
    const double edge = std::min({std::abs(row - std::round(row)), std::abs(column - std::round(column))});
    // Lines fade within a small part of a cell, and the 0.06 keeps the cells' insides faintly lit.
    const double light = std::exp(-edge * edge * 300) * 0.7 + 0.06;
    p = Scaled(blue, light);
  });
  return c;
}

TCanvas Flame(int frame) {
  TCanvas c(64, 64);
  c.Paint([&](double x, double y, TColour& p) {
    // y runs down the picture: the flame stands on its bottom row and
    // sways and flickers from frame to frame.
    const double up = 1 - y;
    // The sway grows with the height and is zero at the bottom, so the foot stays in place while
    // the tip moves.
    const double sway = 0.06 * std::sin(frame * 1.9 + up * 5) * up;
    const double height = 0.75 + 0.12 * std::sin(frame * 2.3);
    const double width = 0.28 * (1 - up / height) * (0.8 + 0.2 * Noise(x, up + frame * 0.25, 4, 4, 307));
    const double d = std::abs(x - 0.5 - sway);
    // Leaves everything outside the flame untouched, and must come before the next line, which
    // divides by width.
    if (up > height || width <= 0 || d > width) return;
    const double heat = (1 - d / width) * (1 - up / height);
    p = Mix(Rgb(200, 40, 0), Rgb(255, 230, 120), std::min(1.0, heat * 1.6));
    // Brightness reaches full at a heat of 0.45 and falls to zero at the outline, so the flame
    // fades into the background without a hard edge.
    p = Scaled(p, std::min(1.0, heat * 2.2));
  });
  return c;
}

TCanvas GlassPane() {
  TCanvas c(64, 64);
  c.Paint([&](double x, double y, TColour& p) {
    // Dropping the negative halves gives three streaks; the even power alone would turn them into
    // streaks too and make six.
    const double streak = std::pow(std::max(0.0, std::sin(kPi * (x + y) * 3)), 12);
    p = Mix(Rgb(150, 205, 200), {1, 1, 1}, streak * 0.8);
    // Alpha runs from 0.3 in the plain glass to 0.75 in a streak; the frame is set after it and is
    // fully opaque.
    p.A = 0.3 + 0.45 * streak;
    // A frame round the edge.
    if (std::min({x, y, 1 - x, 1 - y}) < 0.05) p = {0.35, 0.38, 0.4, 1};
  });
  return c;
}
