/*
 * Checks the vector, angle and matrix helpers against results worked out by hand. Together the
 * cases pin down conventions that callers depend on: turns are given in degrees while ArcTan2
 * answers in radians, and matrices are stored row by row with points multiplied as row vectors, so
 * a translation sits in elements 12 to 14. Simple arithmetic is compared exactly, while normalised
 * and most trigonometric results get a tolerance. The tests share no state, so their order does
 * not matter.
 */
#include "math/uCalc.h"

#include "tests/support/ViewExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The largest relative error VectorNormalize may have.
constexpr float kNormalizeTolerance = 1.5f / 4096.0f;

// Compares exactly, so it suits only results that float represents without rounding. Negative zero
// still equals zero, and a NaN fails.
void ExpectVecEq(const TVec3& actual, const TVec3& expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

// Written out as literals so that the rotation tests do not rely on the code they check.
TMatrix4 Identity() { return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

void ExpectMatrixEq(const TMatrix4& actual, const TMatrix4& expected) {
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(actual.m[i], expected.m[i]) << "element " << i;
  }
}

// Exact comparison also guards the type: a double constant would differ from the widened float
// literal.
TEST(Calc, ConstantsAreSinglePrecisionRatios) {
  EXPECT_EQ(DEG2RAD, 0.017453292f);
  EXPECT_EQ(RAD2DEG, 57.29578f);
}

TEST(Calc, NormalizeKeepsZeroAndScalesOthersToUnitLength) {
  // Dividing by a zero length would give NaN, which fails the exact comparison.
  ExpectVecEq(VectorNormalize(VectorZero()), VectorZero());
  ExpectVecNear(VectorNormalize(Vector(0, 0, -500)), Vector(0, 0, -1), kNormalizeTolerance);
  const TVec3 n = VectorNormalize(Vector(3, -4, 12));
  ExpectVecNear(n, Vector(3.0f / 13, -4.0f / 13, 12.0f / 13), kNormalizeTolerance);
  // A tiny vector whose squared length is still non-zero is scaled up, not kept.
  ExpectVecNear(VectorNormalize(Vector(1e-10f, 0, 0)), Vector(1, 0, 0), kNormalizeTolerance);
}

TEST(Calc, CrossProduct) {
  ExpectVecEq(VectorCross(Vector(0, 1, 0), Vector(0, 0, -1)), Vector(-1, 0, 0));
  ExpectVecEq(VectorCross(Vector(1, 0, 0), Vector(0, 1, 0)), Vector(0, 0, 1));
  ExpectVecEq(VectorCross(Vector(2, 3, 4), Vector(4, 6, 8)), VectorZero());
}

TEST(Calc, BasicVectorOperations) {
  ExpectVecEq(VectorAdd(Vector(1, 2, 3), Vector(10, 20, 30)), Vector(11, 22, 33));
  ExpectVecEq(VectorSub(Vector(1, 2, 3), Vector(10, 20, 30)), Vector(-9, -18, -27));
  ExpectVecEq(VectorScale(Vector(1, -2, 3), -0.5f), Vector(-0.5f, 1, -1.5f));
}

TEST(Calc, SinCosDegOfExactAngles) {
  struct Case {
    float angle, sine, cosine;
  } cases[] = {{0, 0, 1}, {30, 0.5f, 0.8660254f}, {90, 1, 0}, {-90, -1, 0}, {180, 0, -1}};
  for (const auto& c : cases) {
    // 2 is no possible sine or cosine, so an output left unwritten is caught.
    float s = 2, co = 2;
    SinCosDeg(c.angle, s, co);
    EXPECT_NEAR(s, c.sine, 1e-7f) << c.angle;
    EXPECT_NEAR(co, c.cosine, 1e-7f) << c.angle;
  }
}

// The first argument is y, the second x. For (-1, -1) the plain quotient is 1 and would give pi/4;
// the signs select -3pi/4. With x = 0 the answer is still pi/2. The tolerance of 1e-15 is too
// tight for a float result.
TEST(Calc, ArcTan2FollowsTheQuadrant) {
  const long double pi = 3.14159265358979323846264338327950288L;
  EXPECT_NEAR(static_cast<double>(ArcTan2(1, 1)), static_cast<double>(pi / 4), 1e-15);
  EXPECT_NEAR(static_cast<double>(ArcTan2(1, -1)), static_cast<double>(3 * pi / 4), 1e-15);
  EXPECT_NEAR(static_cast<double>(ArcTan2(-1, -1)), static_cast<double>(-3 * pi / 4), 1e-15);
  EXPECT_NEAR(static_cast<double>(ArcTan2(1, 0)), static_cast<double>(pi / 2), 1e-15);
}

// The arguments are size, then distance: the angle is 2·atan(size / (2·distance)). Size 2 at
// distance 1 gives 2·atan(1) = 90 degrees.
TEST(Calc, FieldOfViewIsTheFullAngleInDegrees) {
  EXPECT_EQ(FieldOfView(5000, 5000), 53.130104f);
  EXPECT_NEAR(FieldOfView(2, 1), 90.0f, 1e-4f);
  EXPECT_EQ(FieldOfView(0, 100), 0.0f);
}

// Zero turns cannot reveal the direction of rotation; the RotateAround tests cover that.
TEST(Calc, RotationsOfZeroAreTheIdentity) {
  ExpectMatrixEq(RotationX(0), Identity());
  ExpectMatrixEq(RotationY(0), Identity());
  ExpectMatrixEq(RotationZ(0), Identity());
}

TEST(Calc, MatrixMultiplyUsesRowTimesColumn) {
  // Each element equals its own index, so a misplaced one in a product shows where it came from.
  const TMatrix4 a = Matrix(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  ExpectMatrixEq(MatrixMultiply(a, Identity()), a);
  ExpectMatrixEq(MatrixMultiply(Identity(), a), a);
  // p(4i+j) = sum over k of a(4i+k)·b(4k+j): a permutation on the right moves
  // columns, on the left it moves rows.
  const TMatrix4 swap01 = Matrix(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  ExpectMatrixEq(MatrixMultiply(a, swap01),
                 Matrix(1, 0, 2, 3, 5, 4, 6, 7, 9, 8, 10, 11, 13, 12, 14, 15));
  ExpectMatrixEq(MatrixMultiply(swap01, a),
                 Matrix(4, 5, 6, 7, 0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15));
  const TMatrix4 square = MatrixMultiply(a, a);
  EXPECT_EQ(square.m[1], 62.0f);  // 0·1 + 1·5 + 2·9 + 3·13
  EXPECT_EQ(square.m[14], 452.0f);  // 12·2 + 13·6 + 14·10 + 15·14
}

TEST(Calc, TransformPointIgnoresTheFourthColumn) {
  // The 99s would distort the result if that column were used, for instance as a divisor. For
  // (1,1,1), x is 1 + 4 + 7 + 10 = 22.
  const TMatrix4 m = Matrix(1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 20, 30, 99);
  ExpectVecEq(TransformPoint(Vector(1, 1, 1), m), Vector(22, 35, 48));
  ExpectVecEq(TransformPoint(Vector(0, 0, 0), m), Vector(10, 20, 30));
}

TEST(Calc, RotateAroundTurnsByTheNegativeAngle) {
  // A positive angle about Z takes (1,0,0) to (cos a, -sin a, 0).
  ExpectVecNear(RotateAround(Vector(1, 0, 0), VectorZero(), Vector(0, 0, 30)),
                Vector(0.8660254f, -0.5f, 0), 1e-6f);
  // The tolerance is wider than for unit vectors because rounding error grows with the length of
  // 500.
  ExpectVecNear(RotateAround(Vector(0, 0, 500), VectorZero(), Vector(0, 90, 0)),
                Vector(-500, 0, 0), 1e-4f);
  ExpectVecNear(RotateAround(Vector(0, 1, 0), VectorZero(), Vector(90, 0, 0)), Vector(0, 0, -1),
                1e-6f);
}

TEST(Calc, RotateAroundTurnsAboutXThenYThenZ) {
  // About X first: (0,1,0) -> (0,0,-1); then about Y: -> (1,0,0). The other
  // order would leave (0,0,-1).
  ExpectVecNear(RotateAround(Vector(0, 1, 0), VectorZero(), Vector(90, 90, 0)), Vector(1, 0, 0),
                1e-6f);
  // About Y: (1,0,0) -> (0,0,1), which Z then leaves alone. Z before Y would
  // give (0,-1,0), which Y leaves alone.
  ExpectVecNear(RotateAround(Vector(1, 0, 0), VectorZero(), Vector(0, 90, 90)), Vector(0, 0, 1),
                1e-6f);
}

// The result is the turned offset from the centre, and the centre is not added back. In the second
// case the offset is (0,0,500), which turns to (-500,0,0); with the centre added it would be
// (-490,0,0).
TEST(Calc, RotateAroundStaysRelativeToTheCentre) {
  ExpectVecEq(RotateAround(Vector(11, 22, 33), Vector(10, 20, 30), VectorZero()), Vector(1, 2, 3));
  ExpectVecNear(RotateAround(Vector(10, 0, 500), Vector(10, 0, 0), Vector(0, 90, 0)),
                Vector(-500, 0, 0), 1e-4f);
}

}  // namespace
