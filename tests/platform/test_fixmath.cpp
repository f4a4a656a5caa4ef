/*
 * Checks the fixed-point library, where 1024 is one unit and a full turn is 4096 angle steps. It
 * covers scalar multiply and divide, 32-bit wrapping vector sums, exact and fast lengths and
 * normalization, the trig and reciprocal tables, matrix construction and products, and segment-box
 * entry. Each case gives an exact value chosen to pin down the rounding direction or the overflow
 * behaviour. FixMathTest fills the tables once per suite, so only TEST_F cases may read them,
 * while plain TEST cases use only arithmetic and constants. The segment tests also read the global
 * box_hit_face that the entry functions write.
 */
#include "platform/fixmath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>

// Readable failure messages; found by argument lookup, so they live beside the types.
static std::ostream& operator<<(std::ostream& os, const FixVector& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
static std::ostream& operator<<(std::ostream& os, const FixMatrix& m) {
  return os << "{" << m.axis0 << " " << m.axis1 << " " << m.axis2 << "}";
}

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The tables are filled once for the whole suite, before its first test, rather than once per
// test.
class FixMathTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_trig_tables();
    init_scale_tables();
  }
};

TEST(FixMath, MulRoundsTowardMinusInfinityAndKeepsLow32Bits) {
  struct Case { int32_t a, b, expected; };
  // fix_mul shifts the product right by 10 bits, which floors it. So -1025 / 1024 is about -1.001
  // and becomes -2. For kMax * 2048 the shifted product is 0xFFFFFFFE, which read as an int32 is
  // -2.
  const Case cases[] = {
      {-1, 1, -1},             // floor, not truncation
      {1, 1, 0},
      {-1025, 1, -2},
      {1023, 1, 0},
      {1024, 1024, 1024},
      {-1024, 512, -512},
      {-3, 512, -2},           // -1.5 -> -2
      {3, 512, 1},             // 1.5 -> 1
      {kMax, 2048, -2},        // 64-bit product 0xFFFFFFFE, low 32 bits
      {1 << 20, 1 << 20, 1 << 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fix_mul(c.a, c.b), c.expected) << c.a << " * " << c.b;
  }
}

TEST(FixMath, DivTruncatesTowardZeroWith64BitDividend) {
  struct Case { int32_t a, b, expected; };
  // fix_div scales the dividend by 1024 and truncates. So 1024 * 1024 / 3 = 349525.33 gives
  // 349525, and -3 * 1024 / 2048 = -1.5 gives -1.
  const Case cases[] = {
      {-1, 2048, 0},           // truncation, unlike fix_mul
      {1, 2048, 0},
      {-3, 2048, -1},          // -1.5 -> -1
      {3, -2048, -1},
      {1024, 3, 349525},
      {-1024, 3, -349525},
      {1 << 30, 1024, 1 << 30},  // a * 1024 needs 64 bits
      {kMin, -1024, kMin},       // 2^31 does not fit: low 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fix_div(c.a, c.b), c.expected) << c.a << " / " << c.b;
  }
}

TEST(FixMath, SumsWrapIn32Bits) {
  // Component sums and differences wrap rather than saturate, and negating kMin gives kMin.
  EXPECT_EQ(vec_add({kMax, kMin, 5}, {1, -1, -5}), (FixVector{kMin, kMax, 0}));
  EXPECT_EQ(vec_sub({kMin, kMax, 0}, {1, -1, kMin}), (FixVector{kMax, kMin, kMin}));
  EXPECT_EQ(vec_negate({kMin, 7, -7}), (FixVector{kMin, -7, 7}));
  // Three products of 2^30 sum to 3 * 2^30, which wraps to -2^30.
  const FixVector big = {1 << 20, 1 << 20, 1 << 20};
  EXPECT_EQ(vec_dot(big, big), -(1 << 30));
  // 2^30 - (-2^30) wraps to -2^31.
  EXPECT_EQ(vec_cross({1 << 20, -(1 << 20), 0}, {1 << 20, 1 << 20, 0}).z, kMin);
}

TEST(FixMath, ComponentOperations) {
  EXPECT_EQ(vec_make(1, -2, 3), (FixVector{1, -2, 3}));
  // Scaling floors each product, so -1 * 512 becomes -1. vec_div truncates instead, so -1 / 2048
  // becomes 0.
  EXPECT_EQ(vec_scale({-1, 3, 1024}, 512), (FixVector{-1, 1, 512}));
  EXPECT_EQ(vec_div({-1, 3, 1024}, 2048), (FixVector{0, 1, 512}));
  EXPECT_EQ(vec_dot({1024, 2048, -512}, {512, 512, 1024}), 512 + 1024 - 512);
  EXPECT_EQ(vec_dot({-1, 0, 0}, {1, 0, 0}), -1);
  EXPECT_EQ(vec_cross({1024, 0, 0}, {0, 1024, 0}), (FixVector{0, 0, 1024}));
  EXPECT_EQ(vec_cross({0, 1024, 0}, {0, 0, 1024}), (FixVector{1024, 0, 0}));
  EXPECT_EQ(vec_cross({0, 0, 1024}, {1024, 0, 0}), (FixVector{0, 1024, 0}));
  EXPECT_EQ(vec_cross({0, 1024, 0}, {1024, 0, 0}), (FixVector{0, 0, -1024}));
  // Float conversion truncates toward zero: -2.7 * 1024 = -2764.8 gives -2764, and -0.001 * 1024
  // gives -1. 1e9 is too large for int32, so it clamps to kMax.
  EXPECT_EQ(vec_from_floats(1.5f, -0.001f, -2.7f), (FixVector{1536, -1, -2764}));
  EXPECT_EQ(vec_from_floats(0.0009f, -0.0009f, 1e9f), (FixVector{0, 0, kMax}));
}

TEST(FixMath, Length) {
  struct Case { FixVector v; int32_t expected; };
  // Each square is taken with fix_mul and the squares are summed in 32 bits before the root. So
  // {1024, 1024, 0} gives two squares of 1024 summing to 2048, with length 1448. {32, 0, 0}
  // squares to 1 and comes back as 32. 900000 squares to 791015625, still below kMax, so its
  // length is returned unchanged.
  const Case cases[] = {
      {{1024, 0, 0}, 1024},
      {{3072, 4096, 0}, 5120},
      {{-3072, 0, -4096}, 5120},
      {{1024, 1024, 0}, 1448},             // sqrt 2 truncated
      {{0, 0, 0}, 0},
      {{1, -1, 1}, 0},                     // each square shifts to 0
      {{32, 0, 0}, 32},
      {{1 << 20, 0, 0}, 1 << 20},
      {{1 << 20, 1 << 20, 0}, 0},          // sum of squares overflows: counts as 0
      {{900000, 0, 0}, 900000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vec_length(c.v), c.expected) << c.v;
  }
}

TEST(FixMath, LengthFast) {
  struct Case { FixVector v; int32_t expected; };
  // The fast length is the largest magnitude plus a quarter of each of the other two, with each
  // quarter truncated. So {3000, -400, 100} gives 3000 + 100 + 25 = 3125.
  const Case cases[] = {
      {{3000, -400, 100}, 3125},
      {{3072, 4096, 0}, 4864},
      {{0, 0, -1024}, 1024},
      {{-5, -8, 3}, 8 + 1 + 0},
      {{-4, -4, -4}, 6},
      {{0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vec_length_fast(c.v), c.expected) << c.v;
  }
}

TEST(FixMath, Normalize) {
  struct Case { FixVector v, expected, expected_fast; };
  // Each component is divided by the length. For 3072 against the exact length 5120, 3072 * 1024 /
  // 5120 = 614.4 gives 614. Against the fast length 4864 it is 646.7, truncated to 646. {1, 0, 0}
  // has exact length 0 but fast length 1, so only the fast form rescales it, to 1024.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},  // no division
      {{3072, 4096, 0}, {614, 819, 0}, {646, 862, 0}},
      {{-3072, 0, -4096}, {-614, 0, -819}, {-646, 0, -862}},
      {{3000, -400, 100}, {1014, -135, 33}, {983, -131, 32}},
      {{1, 0, 0}, {1, 0, 0}, {1024, 0, 0}},  // exact length is 0: unchanged
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vec_normalize(c.v), c.expected) << c.v;
    EXPECT_EQ(vec_normalize_fast(c.v), c.expected_fast) << c.v;
  }
}

TEST(FixMath, NormalizeLeavesOverflowedVectorUnchanged) {
  // The 32-bit sum of squares goes negative; such a vector has length 0 and is returned
  // as it is rather than divided by the square root of a negative number.
  const FixVector cases[] = {
      {1 << 20, 1 << 20, 0},
      {1 << 20, -(1 << 20), 1 << 20},
      {1000000, -1000000, 1000000},
  };
  for (const FixVector& v : cases) {
    EXPECT_EQ(vec_length(v), 0) << v;
    EXPECT_EQ(vec_normalize(v), v) << v;
  }
}

TEST_F(FixMathTest, AngleTableValues) {
  struct Case { const int32_t* table; const char* name; int index; int32_t expected; };
  // sin and cos run over 4096 steps, so index 1024 is a quarter turn with value 1024. asin and
  // acos have 2048 entries, where index i stands for the ratio (i - 1024) / 1024 and the entry is
  // an angle in steps. For example, asin of -0.5 is -30 degrees, which is 4096 / 12 = 341.33
  // steps, stored as -341.
  const Case cases[] = {
      {sin_table, "sin", 0, 0},        {sin_table, "sin", 1, 1},
      {sin_table, "sin", 512, 724},    {sin_table, "sin", 1024, 1024},
      {sin_table, "sin", 2048, 0},     {sin_table, "sin", 3072, -1024},
      {sin_table, "sin", 4095, -1},    {cos_table, "cos", 0, 1024},
      {cos_table, "cos", 1, 1023},     {cos_table, "cos", 1024, 0},
      {cos_table, "cos", 2048, -1024}, {cos_table, "cos", 3072, 0},
      {asin_table, "asin", 0, -1023},  {asin_table, "asin", 512, -341},
      {asin_table, "asin", 1024, 0},   {asin_table, "asin", 1536, 341},
      {asin_table, "asin", 2047, 995}, {acos_table, "acos", 0, 2047},
      {acos_table, "acos", 1024, 1023}, {acos_table, "acos", 2047, 28},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.table[c.index], c.expected) << c.name << "[" << c.index << "]";
  }
}

TEST_F(FixMathTest, AngleTablesAreBoundedAndMonotonicWhereExpected) {
  // Every sin and cos entry stays within one unit.
  for (int i = 0; i < ANGLE_STEPS; ++i) {
    ASSERT_LE(std::abs(sin_table[i]), 1024) << i;
    ASSERT_LE(std::abs(cos_table[i]), 1024) << i;
  }
  // asin never decreases and acos never increases across the input range.
  for (int i = 1; i < 2048; ++i) {
    ASSERT_GE(asin_table[i], asin_table[i - 1]) << i;
    ASSERT_LE(acos_table[i], acos_table[i - 1]) << i;
  }
}

TEST_F(FixMathTest, ReciprocalTables) {
  struct Case { const int32_t* table; const char* name; int index; int32_t expected; };
  // Entry i is the scale times 65536 divided by i, truncated, and entry 0 is 0. So 200 * 65536 / 3
  // = 4369066.67 gives 4369066, and 120 * 65536 / 1000 gives 7864.
  const Case cases[] = {
      {recip200_table, "200", 0, 0},     {recip200_table, "200", 1, 13107200},
      {recip200_table, "200", 3, 4369066}, {recip200_table, "200", 8191, 1600},
      {recip240_table, "240", 0, 0},     {recip240_table, "240", 1, 15728640},
      {recip240_table, "240", 7, 2246948}, {recip240_table, "240", 8191, 1920},
      {recip120_table, "120", 0, 0},     {recip120_table, "120", 1, 7864320},
      {recip120_table, "120", 1000, 7864}, {recip120_table, "120", 8191, 960},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.table[c.index], c.expected) << c.name << "[" << c.index << "]";
  }
  // The recip200, recip240 and recip120 pointers refer to the tables themselves.
  EXPECT_EQ(recip200, recip200_table);
  EXPECT_EQ(recip240, recip240_table);
  EXPECT_EQ(recip120, recip120_table);
  // (value * entry) >> 20 projects: 1024 units across at depth 4096 is 50 lines of 200.
  EXPECT_EQ((int64_t{1024} * recip200[4096 >> 4]) >> 20, 50);
}

TEST_F(FixMathTest, MatrixFromAngles) {
  struct Case { int32_t yaw, pitch, roll; FixMatrix expected; };
  // The axes are the matrix columns, so a quarter yaw carries the first axis from x onto y.
  const Case cases[] = {
      {0, 0, 0, mat_identity},
      {4096, -4096, 8192, mat_identity},
      {1024, 0, 0, {{0, 1024, 0}, {-1024, 0, 0}, {0, 0, 1024}}},     // quarter yaw
      {2048, 0, 0, {{-1024, 0, 0}, {0, -1024, 0}, {0, 0, 1024}}},
      {0, 1024, 0, {{1024, 0, 0}, {0, 0, 1024}, {0, -1024, 0}}},     // forward turns up
      {0, 0, 1024, {{0, 0, 1024}, {0, 1024, 0}, {-1024, 0, 0}}},     // roll about forward
      {512, 512, 512, {{872, 150, 511}, {-511, 511, 724}, {-150, -872, 511}}},
      // Negative sines exercise rounding toward minus infinity in the products.
      {-512, -512, 0, {{724, -724, 0}, {512, 511, -724}, {511, 512, 724}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mat_from_angles(c.yaw, c.pitch, c.roll), c.expected)
        << c.yaw << " " << c.pitch << " " << c.roll;
  }
  // Angles wrap modulo 4096, so -1 acts as 4095 and 300 plus five full turns acts as 300.
  EXPECT_EQ(mat_from_angles(-1, -1, -1), mat_from_angles(4095, 4095, 4095));
  EXPECT_EQ(mat_from_angles(300 + 4096 * 5, 77 - 4096, -9), mat_from_angles(300, 77, 4087));
}

TEST(FixMath, ConstantsBeforeTables) {
  EXPECT_EQ(zero_vector, (FixVector{0, 0, 0}));
  // mat_identity is constexpr, so its axes are checked at compile time without any table.
  static_assert(mat_identity.axis0 == FixVector{FIX_ONE, 0, 0});
  static_assert(mat_identity.axis1 == FixVector{0, FIX_ONE, 0});
  static_assert(mat_identity.axis2 == FixVector{0, 0, FIX_ONE});
  static_assert(FIX_ONE == 1024 && ANGLE_STEPS == 4096);
}

TEST(FixMath, MatrixFromRowsStoresColumnsAsAxes) {
  const FixMatrix m = mat_from_rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
  // Each axis holds one column of the row-major arguments.
  EXPECT_EQ(m.axis0, (FixVector{1, 4, 7}));
  EXPECT_EQ(m.axis1, (FixVector{2, 5, 8}));
  EXPECT_EQ(m.axis2, (FixVector{3, 6, 9}));
  // Row r of the matrix times v is component r of the result.
  EXPECT_EQ(mat_mul_vec(mat_from_rows(1024, 2048, 0, 0, 1024, 0, 0, 0, 1024), {1024, 1024, 0}),
            (FixVector{3072, 1024, 0}));
}

TEST_F(FixMathTest, MatrixTimesVector) {
  const FixMatrix quarter = mat_from_angles(1024, 0, 0);
  EXPECT_EQ(mat_mul_vec(quarter, {1024, 0, 0}), (FixVector{0, 1024, 0}));
  EXPECT_EQ(mat_mul_vec(quarter, {0, 2048, 5}), (FixVector{-2048, 0, 5}));
  // Each of the nine products is rounded on its own: three -0.5 units give -3, not -2.
  const FixMatrix half = mat_from_rows(512, 512, 512, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(mat_mul_vec(half, {-1, -1, -1}).x, -3);
  // Sums wrap: 2^30 + 2^30.
  const FixMatrix big = mat_from_rows(1 << 20, 1 << 20, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(mat_mul_vec(big, {1 << 20, 1 << 20, 0}).x, kMin);
}

TEST_F(FixMathTest, MatrixProduct) {
  const FixMatrix quarter = mat_from_angles(1024, 0, 0);
  EXPECT_EQ(mat_mul(quarter, quarter), mat_from_angles(2048, 0, 0));
  EXPECT_EQ(mat_mul(mat_identity, mat_from_angles(512, 512, 512)), mat_from_angles(512, 512, 512));
  FixMatrix r;
  mat_mul_fast(&quarter, &quarter, &r);
  EXPECT_EQ(r, mat_from_angles(2048, 0, 0));

  // mat_mul rounds each product, mat_mul_fast the sum once.
  const FixMatrix ones = mat_from_rows(1, 1, 1, 1, 1, 1, 1, 1, 1);
  const FixMatrix halves = {{512, 512, 0}, {-512, 0, 0}, {0, 0, 0}};
  mat_mul_fast(&ones, &halves, &r);
  // Take the row of ones against the column {512, 512, 0}. mat_mul floors each 512 to 0 and sums
  // to 0, but mat_mul_fast sums 1024 first and gets 1.
  EXPECT_EQ(mat_mul(ones, halves).axis0.x, 0);
  EXPECT_EQ(r.axis0.x, 1);
  // For -512, both forms floor -0.5 to -1.
  EXPECT_EQ(mat_mul(ones, halves).axis1.x, -1);
  EXPECT_EQ(r.axis1.x, -1);

  // mat_mul_fast forms 32-bit products: 2^16 * 2^16 wraps to 0.
  const FixMatrix wide = mat_from_rows(1 << 16, 0, 0, 0, 0, 0, 0, 0, 0);
  mat_mul_fast(&wide, &wide, &r);
  // The 32-bit product 2^32 wraps to 0. mat_mul keeps the wider product and gets 2^32 >> 10 =
  // 2^22.
  EXPECT_EQ(r.axis0.x, 0);
  EXPECT_EQ(mat_mul(wide, wide).axis0.x, 1 << 22);
}

// A part's orientation on its parent: the identity gives the parent's back exactly, whatever its
// entries (each times 1024 shifted back is itself), and a turn is a full product.
TEST_F(FixMathTest, LocalProduct) {
  const FixMatrix quarter = mat_from_angles(1024, 0, 0);
  const FixMatrix extreme = {{kMin, kMax, -1}, {1, 0, kMax}, {-1024, 1023, kMin}};
  struct Case {
    const char* name;
    FixMatrix a, b, expected;
  };
  const Case cases[] = {
      {"identity keeps extreme entries", extreme, mat_identity, extreme},
      {"quarter turn twice", quarter, quarter, {{-1024, 0, 0}, {0, -1024, 0}, {0, 0, 1024}}},
      {"identity times a turn", mat_identity, quarter, quarter},
  };
  for (const Case& c : cases) EXPECT_EQ(mat_mul_local(c.a, c.b), c.expected) << c.name;
}

// Three floored products fall short of the floored sum by less than 3, so the two
// products of rotations agree within 2 units (a difference of 2 is common).
TEST_F(FixMathTest, FastProductAgreesWithMatMulOnRotations) {
  // A fixed seed makes the 2000 cases repeatable, and angles spanning two turns each way also
  // exercise wrapping.
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int32_t> angle(-8192, 8192);
  for (int i = 0; i < 2000; ++i) {
    const FixMatrix a = mat_from_angles(angle(rng), angle(rng), angle(rng));
    const FixMatrix b = mat_from_angles(angle(rng), angle(rng), angle(rng));
    const FixMatrix slow = mat_mul(a, b);
    FixMatrix fast;
    mat_mul_fast(&a, &b, &fast);
    const FixVector* sv[3] = {&slow.axis0, &slow.axis1, &slow.axis2};
    const FixVector* fv[3] = {&fast.axis0, &fast.axis1, &fast.axis2};
    for (int j = 0; j < 3; ++j) {
      // The difference is signed, so this also checks that the fast product is never below
      // mat_mul.
      for (int32_t d : {fv[j]->x - sv[j]->x, fv[j]->y - sv[j]->y, fv[j]->z - sv[j]->z}) {
        ASSERT_GE(d, 0) << i << " axis " << j;
        ASSERT_LE(d, 2) << i << " axis " << j;
      }
    }
  }
}

TEST_F(FixMathTest, FastProductMayWriteOverAnOperand) {
  const FixMatrix a = mat_from_angles(100, 200, 300);
  const FixMatrix b = mat_from_angles(-700, 50, 1000);
  FixMatrix expected;
  // The product written to a separate output is the reference for both aliased calls below.
  mat_mul_fast(&a, &b, &expected);
  FixMatrix ra = a, rb = b;
  // Here the output aliases the first operand, then the second. Both must match, so no part of the
  // result may land in the output while an operand is still being read.
  mat_mul_fast(&ra, &b, &ra);
  mat_mul_fast(&a, &rb, &rb);
  EXPECT_EQ(ra, expected);
  EXPECT_EQ(rb, expected);
}

// One segment case: its endpoints, whether an entry is expected, and the expected entry point and
// face index.
struct SegmentCase {
  const char* name;
  FixVector p0, p1;
  bool hit;
  FixVector point;
  int32_t face;
};

TEST(FixMath, SegmentBoxEntry) {
  const FixVector lo = {0, 0, 0}, hi = {1024, 1024, 1024};
  // Faces are numbered 0 and 1 for x-min and x-max, 2 and 3 for y, and 4 and 5 for z. A segment
  // that touches a plane only at an endpoint, passes through an edge or corner, or runs along a
  // face plane counts as a miss.
  const SegmentCase cases[] = {
      {"x-min", {-1024, 512, 512}, {2048, 512, 512}, true, {0, 512, 512}, 0},
      {"x-max", {2048, 256, 768}, {-1024, 256, 768}, true, {1024, 256, 768}, 1},
      {"y-min ending inside", {512, -512, 512}, {512, 512, 512}, true, {512, 0, 512}, 2},
      {"y-max", {100, 3000, 900}, {100, -3000, 900}, true, {100, 1024, 900}, 3},
      {"z-min", {700, 300, -1}, {700, 300, 2000}, true, {700, 300, 0}, 4},
      {"z-max", {10, 20, 5000}, {10, 20, 1}, true, {10, 20, 1024}, 5},
      {"oblique", {-1024, 0, 512}, {1024, 1024, 512}, true, {0, 512, 512}, 0},
      {"starts on x-min plane", {0, 512, 512}, {2048, 512, 512}, false, {}, 0},
      {"ends on x-min plane", {-1024, 512, 512}, {0, 512, 512}, false, {}, 0},
      {"through an edge", {-512, -512, 512}, {512, 512, 512}, false, {}, 0},
      {"through a corner", {-512, -512, -512}, {512, 512, 512}, false, {}, 0},
      {"wholly outside", {-1024, 2048, 512}, {2048, 2048, 512}, false, {}, 0},
      {"short of the box", {-1024, 512, 512}, {-1, 512, 512}, false, {}, 0},
      {"along a face plane", {-512, 0, 512}, {2048, 0, 512}, false, {}, 0},
  };
  for (const SegmentCase& c : cases) {
    // Both variants must agree on every segment that starts outside the box.
    for (bool inside_variant : {false, true}) {
      // Sentinel values for the point and for box_hit_face reveal any write made on a miss.
      const FixVector sentinel = {-7, -7, -7};
      FixVector point = sentinel;
      box_hit_face = 99;
      bool hit = inside_variant ? segment_box_entry_inside(c.p0, c.p1, lo, hi, &point)
                                : segment_box_entry(c.p0, c.p1, lo, hi, &point);
      EXPECT_EQ(hit, c.hit) << c.name;
      if (c.hit) {
        EXPECT_EQ(point, c.point) << c.name;
        EXPECT_EQ(box_hit_face, c.face) << c.name;
      } else {
        // A miss leaves both the hit point and the face alone.
        EXPECT_EQ(point, sentinel) << c.name;
        EXPECT_EQ(box_hit_face, 99) << c.name;
      }
    }
  }
}

TEST(FixMath, SegmentBoxEntryInterpolatesWithFixRounding) {
  const FixVector lo = {-1024, -1024, -1024}, hi = {1024, 1024, 1024};
  FixVector point;
  // n = 3, d = 8: fix_mul(-7, 3) = -1, then fix_div(-1, 8) = -128.
  ASSERT_TRUE(segment_box_entry({-1027, 0, 0}, {-1019, -7, 0}, lo, hi, &point));
  EXPECT_EQ(point, (FixVector{-1024, -128, 0}));
  // The same step upward rounds to 0.
  ASSERT_TRUE(segment_box_entry({-1027, 0, 0}, {-1019, 7, 0}, lo, hi, &point));
  EXPECT_EQ(point, (FixVector{-1024, 0, 0}));
}

TEST(FixMath, SegmentBoxEntryTriesFacesInOrder) {
  // Rounding lets both the x-max crossing (8, 3, 4) and the y-max crossing (1, 8, 4) lie
  // on the box; x-max comes first.
  const FixVector lo = {0, 0, 0}, hi = {8, 8, 8};
  FixVector point;
  ASSERT_TRUE(segment_box_entry({27, 28, 4}, {-13, -11, 4}, lo, hi, &point));
  EXPECT_EQ(box_hit_face, 1);
  EXPECT_EQ(point, (FixVector{8, 3, 4}));
  // Mirrored: now the y-max crossing (3, 8, 4) comes earlier along the segment, but the
  // x-max face is still tried first and wins.
  ASSERT_TRUE(segment_box_entry({28, 27, 4}, {-11, -13, 4}, lo, hi, &point));
  EXPECT_EQ(box_hit_face, 1);
  EXPECT_EQ(point, (FixVector{8, 1, 4}));
}

TEST(FixMath, SegmentStartingInsideBox) {
  const FixVector lo = {0, 0, 0}, hi = {1024, 1024, 1024};
  const FixVector start = {512, 100, 1000}, end = {5000, 5000, 5000};
  FixVector point = {};
  // On a segment that starts inside the box, segment_box_entry reports no entry yet still writes
  // the start point and face 1. The inside variant writes the same outputs but returns true.
  box_hit_face = 4;
  EXPECT_FALSE(segment_box_entry(start, end, lo, hi, &point));
  EXPECT_EQ(point, start);
  EXPECT_EQ(box_hit_face, 1);

  point = {};
  box_hit_face = 4;
  EXPECT_TRUE(segment_box_entry_inside(start, end, lo, hi, &point));
  EXPECT_EQ(point, start);
  EXPECT_EQ(box_hit_face, 1);
}

TEST(FixMath, SegmentBoxEntryHugeCoordinatesAreDefined) {
  // Differences beyond 32 bits wrap instead of being undefined; the result only has to
  // be computed without faults.
  const FixVector lo = {-10, -10, -10}, hi = {10, 10, 10};
  FixVector point = {};
  // These calls only have to finish, and their results are not checked.
  segment_box_entry({kMin, kMax, kMin}, {kMax, kMin, kMax}, lo, hi, &point);
  segment_box_entry({kMax, 0, 0}, {kMin, 0, 0}, lo, hi, &point);
  // Running from kMin to kMax along x, the segment enters at the x-min face, -10.
  EXPECT_TRUE(segment_box_entry({kMin, 0, 0}, {kMax, 0, 0}, lo, hi, &point));
  EXPECT_EQ(point, (FixVector{-10, 0, 0}));
}

}  // namespace
