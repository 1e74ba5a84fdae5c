// The 5 x 5 table from the nine averages and its write as parameters 0x00..0x31.
#include "calibration_test_support.h"
#include "command_client.h"
#include "linearization_table.h"

namespace {

// Nine averages with distinct x and y per target, placed in entries 0..8.
void FillTargets(LinearizationTable& t, const CalibrationPoint (&m)[9]) {
  // The -1 in all 25 entries is a marker: none of the expected values here is negative, so an
  // entry that the build leaves unwritten fails its comparison.
  for (auto& e : t) e = {-1, -1};
  // The build works in place. Entries 0..8 are its input and also part of its output, so target 1,
  // for example, starts in entry 1 and must end up in entry 2 before entry 1 takes a midpoint.
  for (int k = 0; k < 9; ++k) t[k] = m[k];
}

// The order is a serpentine: targets 0..2 run left to right along the top, 3..5 right to left
// through the middle and 6..8 left to right along the bottom. Here y is largest at the top.
const CalibrationPoint kTargets[9] = {{300, 3801},  {2050, 3790}, {3800, 3803},
                                      {3811, 2047}, {2047, 2040}, {301, 2051},
                                      {296, 310},   {2049, 305},  {3799, 299}};

TEST(UtilityLinearizationTable, NineEqualAveragesGiveTwentyFiveEqualEntries) {
  LinearizationTable t;
  CalibrationPoint same[9];
  // Equal inputs make every average exact, as (1234 + 1234) >> 1 and (4 * 1234) >> 2 are both
  // 1234, so a difference here means a wrong or unwritten entry and not rounding.
  for (auto& p : same) p = {1234, 2345};
  FillTargets(t, same);
  BuildLinearizationTable(t);
  for (const auto& e : t) {
    EXPECT_EQ(e.x, 1234);
    EXPECT_EQ(e.y, 2345);
  }
}

TEST(UtilityLinearizationTable, MidpointsFloor) {
  LinearizationTable t;
  CalibrationPoint m[9];
  for (auto& p : m) p = {1000, 1000};
  // Both sums with target 0 are odd, 2003 for x and 2001 for y, so rounding up would give 1002 and
  // 1001.
  m[1] = {1003, 1001};
  FillTargets(t, m);
  BuildLinearizationTable(t);
  EXPECT_EQ(t[1].x, 1001);  // (1000 + 1003) >> 1
  EXPECT_EQ(t[1].y, 1000);  // (1000 + 1001) >> 1
}

TEST(UtilityLinearizationTable, CellCentresUseFlooredNeighbours) {
  LinearizationTable t;
  CalibrationPoint m[9];
  for (auto& p : m) p = {0, 0};
  m[0] = {300, 1};
  m[1] = {2050, 2};
  m[4] = {2047, 2};
  m[5] = {301, 3};
  FillTargets(t, m);
  BuildLinearizationTable(t);
  EXPECT_EQ(t[1].x, 1175);
  EXPECT_EQ(t[5].x, 300);
  EXPECT_EQ(t[7].x, 2048);
  EXPECT_EQ(t[11].x, 1174);
  // 1175 + 300 + 2048 + 1174 = 4697, and 4697 >> 2 = 1174. The raw targets add up to 4698 and also
  // give 1174, so x cannot tell the two formulas apart and the check on y is needed.
  EXPECT_EQ(t[6].x, 1174);
  // y: E1 = 1, E5 = 2, E7 = 2, E11 = 2 give 7 >> 2 = 1; the raw targets would give 8 >> 2 = 2.
  EXPECT_EQ(t[6].y, 1);
}

// Every entry against its formula, with the targets in their serpentine places.
TEST(UtilityLinearizationTable, EveryEntryByItsFormula) {
  LinearizationTable t;
  FillTargets(t, kTargets);
  BuildLinearizationTable(t);
  const CalibrationPoint* M = kTargets;
  auto half = [](LONG a, LONG b) { return (a + b) >> 1; };
  // One set of formulas serves both axes; m and e pick x or y by the axis of the current pass.
  for (int axis = 0; axis < 2; ++axis) {
    auto m = [&](int k) { return axis == 0 ? M[k].x : M[k].y; };
    auto e = [&](int n) { return axis == 0 ? t[n].x : t[n].y; };
    LONG expected[25] = {};
    expected[0] = m(0);
    expected[1] = half(m(0), m(1));
    expected[2] = m(1);
    expected[3] = half(m(1), m(2));
    expected[4] = m(2);
    expected[5] = half(m(0), m(5));
    expected[7] = half(m(1), m(4));
    expected[9] = half(m(2), m(3));
    expected[10] = m(5);
    expected[11] = half(m(5), m(4));
    expected[12] = m(4);
    expected[13] = half(m(4), m(3));
    expected[14] = m(3);
    expected[15] = half(m(5), m(6));
    expected[17] = half(m(4), m(7));
    expected[19] = half(m(3), m(8));
    expected[20] = m(6);
    expected[21] = half(m(6), m(7));
    expected[22] = m(7);
    expected[23] = half(m(7), m(8));
    expected[24] = m(8);
    // The cell centres come last because they read the floored midpoints above. For x, entry 8 is
    // (2925 + 2048 + 3805 + 2929) >> 2 = 11707 >> 2 = 2926.
    expected[6] = (expected[1] + expected[5] + expected[7] + expected[11]) >> 2;
    expected[8] = (expected[3] + expected[7] + expected[9] + expected[13]) >> 2;
    expected[16] = (expected[11] + expected[15] + expected[17] + expected[21]) >> 2;
    expected[18] = (expected[13] + expected[17] + expected[19] + expected[23]) >> 2;
    for (int n = 0; n < 25; ++n) EXPECT_EQ(e(n), expected[n]) << "entry " << n << " axis " << axis;
  }
  // The serpentine: middle right (target 3) is entry 14, middle left (target 5) entry 10.
  EXPECT_EQ(t[14].x, kTargets[3].x);
  EXPECT_EQ(t[10].x, kTargets[5].x);
}

using WriteTableTest = UtilityTest;

LinearizationTable& BuiltTable() {
  // The table is static so that the returned reference outlives the call. Each call refills and
  // rebuilds the same object.
  static LinearizationTable t;
  FillTargets(t, kTargets);
  BuildLinearizationTable(t);
  return t;
}

TEST_F(WriteTableTest, FiftyParametersInAscendingOrder) {
  FakeUtpController& fake = PlugFakeController();
  LinearizationTable& t = BuiltTable();
  EXPECT_EQ(WriteLinearizationTable(t), 1);
  std::vector<int> indices;
  for (const FakeUtpCall& call : fake.calls) {
    if (call.code != 13) continue;
    ASSERT_EQ(call.input.size(), 12u);
    // The index is two hex digits at offset 5, after three leading bytes and the letters "SP".
    indices.push_back(ParseHexDigits(&call.input[5], 2));
  }
  ASSERT_EQ(indices.size(), 50u);
  for (int p = 0; p < 50; ++p) EXPECT_EQ(indices[p], p);
  for (int e = 0; e < 25; ++e) {
    // Entry e goes to parameters 2e (x) and 2e + 1 (y), so entry 12 fills 0x18 and 0x19.
    EXPECT_EQ(fake.parameters[2 * e], t[e].x) << e;
    EXPECT_EQ(fake.parameters[2 * e + 1], t[e].y) << e;
  }
  // The centre target's x and y, and the top right target's y last.
  EXPECT_EQ(fake.parameters[0x18], kTargets[4].x);
  EXPECT_EQ(fake.parameters[0x19], kTargets[4].y);
  EXPECT_EQ(fake.parameters[0x31], kTargets[8].y);
}

TEST_F(WriteTableTest, EntryOneYOf2047GoesToParameter03) {
  FakeUtpController& fake = PlugFakeController();
  LinearizationTable t = {};
  t[1].y = 2047;
  EXPECT_EQ(WriteLinearizationTable(t), 1);
  // Each parameter takes two calls, so parameters 0 to 2 fill calls 0 to 5 and parameter 3 starts
  // at call 6. The value is sent as four upper-case hex digits: 2047 is "07FF".
  EXPECT_EQ(fake.calls[3 * 2].input, Bytes("01 0A 01 53 50 30 33 30 37 46 46 0D"));
}

TEST_F(WriteTableTest, StopsAtTheFirstParameterNotAcknowledged) {
  FakeUtpController& fake = PlugFakeController();
  fake.refuseSetIndex = 0x10;
  EXPECT_EQ(WriteLinearizationTable(BuiltTable()), 0);
  std::vector<int> indices;
  for (const FakeUtpCall& call : fake.calls) {
    if (call.code == 13) indices.push_back(ParseHexDigits(&call.input[5], 2));
  }
  std::vector<int> expected;
  for (int p = 0; p < 0x10; ++p) expected.push_back(p);
  // The refused parameter is sent four times in all before the write gives up, which makes 16 + 4
  // = 20 sends.
  for (int i = 0; i < 4; ++i) expected.push_back(0x10);
  EXPECT_EQ(indices, expected);
  EXPECT_EQ(fake.parameters.count(0x11), 0u);
}

}  // namespace
