/*
 * Checks how numbers become text and how typed text becomes a number, comparing each result with
 * an exact literal. The two floating-point formatters share one table type and differ in
 * precision: 0.1f widened to double shows its extra digits in the general form and loses them in
 * the readable one. Parsing goes the other way and answers bad input with an empty optional, not
 * with a partial value.
 */
#include "model/NumberFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct TFormatCase {
  double Value;
  const char* Text;
};

TEST(FormatGeneral, WidenedSinglesAndDoublesGiveTheGeneralFormat) {
  // Fifteen significant digits are kept, and the exponent form takes over from 1E15 upwards and
  // below 0.00001. So 0.00001 stays in plain digits, while 1e-5f, which widens to slightly less,
  // becomes 9.99999974737875E-6.
  const TFormatCase cases[] = {
      {0.1f, "0.100000001490116"},
      {-4.371139e-8f, "-4.37113882867379E-8"},
      {1e15, "1E15"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.5, "1E15"}, // rounding to 15 digits carries into a 16th
      {0.00001, "0.00001"},
      {1e-5f, "9.99999974737875E-6"},
      {0.0, "0"},
      {-0.0, "0"},
      {12.5, "12.5"},
      {-3.0, "-3"},
      {100.0, "100"},
      {0.25f, "0.25"},
      {27.75f, "27.75"},
      {1.5e20, "1.5E20"},
      {-2.5e-10, "-2.5E-10"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const TFormatCase& c : cases) EXPECT_EQ(FormatGeneral(c.Value), c.Text) << c.Text;
}

// The reports' numbers: three decimals at most, rounded, without the
// digits a single-precision value gains by widening.
TEST(FormatReadable, AtMostThreeDecimalsWithoutTrailingZeros) {
  // A value that rounds to zero loses its minus sign, so -0.0004 gives 0, while 0.0005 rounds up
  // to 0.001.
  const TFormatCase cases[] = {
      {18.6466808319092, "18.647"},
      {0.1f, "0.1"},
      {-4.371139e-8f, "0"},
      {-0.0004, "0"},
      {-2.5, "-2.5"},
      {100.0, "100"},
      {0.0005, "0.001"},
      {123456789012345.0, "123456789012345"},
      {1.5e20, "1.5E20"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const TFormatCase& c : cases) EXPECT_EQ(FormatReadable(c.Value), c.Text) << c.Text;
}

TEST(FormatCount, GroupsThousandsWithCommas) {
  EXPECT_EQ(FormatCount(0), "0");
  EXPECT_EQ(FormatCount(999), "999");
  EXPECT_EQ(FormatCount(1599), "1,599");
  EXPECT_EQ(FormatCount(100000), "100,000");
  EXPECT_EQ(FormatCount(4294967295u), "4,294,967,295");
}

TEST(FormatFlags, EightUpperCaseHexDigitsAndH) {
  EXPECT_EQ(FormatFlags(0), "00000000h");
  EXPECT_EQ(FormatFlags(0x1A2B3C4D), "1A2B3C4Dh");
  EXPECT_EQ(FormatFlags(0xFFFFFFFF), "FFFFFFFFh");
}

// Typed numbers, as the tag origin boxes and pelorim-cli edit read them,
// whatever the user's locale.
TEST(ParseDecimal, ReadsSignPointAndExponentAndNothingElse) {
  // Outer spaces are accepted but a tab is not. 1e39 exceeds the largest float, about 3.4e38, and
  // 1e-50 lies below the smallest, about 1.4e-45; both are refused rather than turned into
  // infinity or zero.
  const struct {
    const char* Text;
    std::optional<float> Value;
  } cases[] = {
      {"1.5", 1.5f},
      {"-2", -2.0f},
      {"1e2", 100.0f},
      {"  +2.5E-1  ", 0.25f},
      {".5", 0.5f},
      {"3.", 3.0f},
      {"-0", -0.0f},
      {"1,5", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"e5", std::nullopt},
      {"+-1", std::nullopt},
      {"1 5", std::nullopt},
      {"\t1", std::nullopt},
      {"inf", std::nullopt},
      {"-nan", std::nullopt},
      {"0x10", std::nullopt},
      {"1e39", std::nullopt},
      {"1e-50", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.Text), c.Value) << '"' << c.Text << '"';
}

} // namespace
