// Part layout files: the beacon takes as many part records as the count gives (at most
// seven), the gun turret always reads its twelve records, positions come relative to the
// body's record, and a missing or short file leaves the parts as the constructor put them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/units/units_fixture.h"
#include "tools/ebt_writer.h"
#include "units/beacon.h"
#include "units/gunturret.h"

namespace {

using datagen::EbtRecord;
using unittest::UnitsTest;

constexpr FixVector PIVOT = {1000, 2000, 300};

EbtRecord record_at(FixVector p, std::array<int32_t, 9> m = {1024, 0, 0, 0, 1024, 0, 0, 0, 1024}) {
  EbtRecord r;
  r.position = {p.x, p.y, p.z};
  r.orientation = m;
  return r;
}

// The body's record, then part record i at the pivot + (100 (i + 1), -40 (i + 1), 50 (i + 1)).
std::vector<EbtRecord> records(int parts) {
  std::vector<EbtRecord> out = {record_at(PIVOT)};
  for (int i = 0; i < parts; ++i)
    out.push_back(record_at({PIVOT.x + 100 * (i + 1), PIVOT.y - 40 * (i + 1), PIVOT.z + 50 * (i + 1)}));
  return out;
}

FixVector part_offset(int i) { return {100 * (i + 1), -40 * (i + 1), 50 * (i + 1)}; }

class Layout : public UnitsTest {
 protected:
  void write(const char* name, int32_t count, const std::vector<EbtRecord>& recs) {
    ASSERT_TRUE(datagen::write_ebt((dir_ / "bot" / name).string(), count, recs));
  }
};

TEST_F(Layout, BeaconTakesAtMostSevenPartRecordsAndAsManyAsTheCountGives) {
  struct Case {
    int32_t count;
    int records_in_file;
    int parts_placed;
  } cases[] = {
      {9, 9, 7},   // more than seven: the first seven, the rest ignored
      {3, 3, 3},   // parts 3..6 stay at the body
      {3, 9, 3},   // the count rules, not the file's length
      {7, 7, 7},
      {0, 4, 0},
      {-5, 4, 0},  // a negative count reads no part
  };
  for (const Case& c : cases) {
    write("beacon.ebt", c.count, records(c.records_in_file));
    Beacon beacon(0);
    EXPECT_EQ(beacon.body.offset, PIVOT) << c.count;
    for (int i = 0; i < BEACON_PARTS; ++i) {
      const FixVector want = i < c.parts_placed ? part_offset(i) : zero_vector;
      EXPECT_EQ(beacon.parts[i].offset, want) << "count " << c.count << " part " << i;
    }
  }
}

TEST_F(Layout, OrientationsAreTakenAsReadAndPartsLandWhereTheirRecordsSay) {
  std::vector<EbtRecord> recs = records(2);
  const std::array<int32_t, 9> turned = {0, 1024, 0, -1024, 0, 0, 0, 0, 1024};  // a quarter turn
  recs[2].orientation = turned;
  write("beacon.ebt", 2, recs);
  Beacon beacon(0);
  EXPECT_EQ(beacon.parts[1].local_orientation, (FixMatrix{{0, 1024, 0}, {-1024, 0, 0}, {0, 0, 1024}}));
  EXPECT_EQ(beacon.parts[0].local_orientation, mat_identity);

  // Relative to the pivot inside, so in the world every part sits at the unit's position plus
  // its record's position.
  beacon.position = {300000, 200000, 4000};
  beacon.Place_Parts();
  EXPECT_EQ(beacon.parts[0].position, (FixVector{300000 + 1100, 200000 + 1960, 4000 + 350}));
  EXPECT_EQ(beacon.parts[1].position, (FixVector{300000 + 1200, 200000 + 1920, 4000 + 400}));
  EXPECT_EQ(beacon.parts[1].orientation, (FixMatrix{{0, 1024, 0}, {-1024, 0, 0}, {0, 0, 1024}}));
}

TEST_F(Layout, GunTurretReadsBodyBaseAndHeadWhateverTheCount) {
  for (int32_t count : {0, 3, 40}) {
    write("agun.ebt", count, records(11));
    GunTurret turret(0);
    EXPECT_EQ(turret.body.offset, PIVOT);
    for (int k = 0; k < TURRET_BASE_PARTS; ++k)
      EXPECT_EQ(turret.base_parts[k].offset, part_offset(k)) << "count " << count << " base " << k;
    for (int j = 0; j < TURRET_HEAD_PARTS; ++j)
      EXPECT_EQ(turret.head[j].offset, part_offset(TURRET_BASE_PARTS + j)) << "count " << count << " head " << j;
  }
}

TEST_F(Layout, WithoutAFileThePartsKeepTheirPlaces) {
  Beacon beacon(0);
  EXPECT_EQ(beacon.body.offset, (FixVector{0, 0, 1024}));  // the ground base's
  for (const ModelPart& part : beacon.parts) {
    EXPECT_EQ(part.offset, zero_vector);
    EXPECT_EQ(part.local_orientation, mat_identity);
  }
}

TEST_F(Layout, AFileThatEndsEarlyLeavesTheUnreadFields) {
  // The body, part 0, then only part 1's x and two bytes of its y.
  std::string bytes = datagen::encode_ebt(7, records(2));
  bytes.resize(4 + 48 * 2 + 4 + 2);
  write_file(dir_ / "bot" / "beacon.ebt", bytes);
  Beacon beacon(0);
  EXPECT_EQ(beacon.body.offset, PIVOT);
  EXPECT_EQ(beacon.parts[0].offset, part_offset(0));
  EXPECT_EQ(beacon.parts[1].offset, (FixVector{200, 0, 0}));
  EXPECT_EQ(beacon.parts[1].local_orientation, mat_identity);
  EXPECT_EQ(beacon.parts[2].offset, zero_vector);
}

TEST_F(Layout, AnEmptyFileChangesNothing) {
  write_file(dir_ / "bot" / "beacon.ebt", "");
  Beacon beacon(0);
  EXPECT_EQ(beacon.body.offset, (FixVector{0, 0, 1024}));
  EXPECT_EQ(beacon.parts[0].offset, zero_vector);
}

}  // namespace
