// Walk animation sets: the file layout, the slot each file goes to, the refusal of a file that
// is missing or not a set's size, and words held to their ranges.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "machine/dosfs.h"
#include "objects/animation.h"
#include "objects/objects.h"
#include "platform/bytes.h"
#include "platform/startup.h"
#include "tests/support/test_support.h"
#include "tools/animation_writer.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;

namespace {

class Animations : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
    dir = fresh_test_dir("vd_animate");
    fs::create_directories(dir / "animate");
    saved_[0] = data_dirs[0];
    saved_[1] = data_dirs[1];
    data_dirs[0] = datagen::dos_name_of_host_path(dir.string());
    data_dirs[1] = data_dirs[0];
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    Free_Animations();
    data_dirs[0] = saved_[0];
    data_dirs[1] = saved_[1];
    fs::remove_all(dir);
  }

  // A file whose every word is zero but the step length, and one chosen record.
  static std::string file_bytes(int32_t step, int frame = 0, int part = 0, const int32_t* words = nullptr) {
    std::string bytes(ANIMATION_FILE_BYTES, '\0');
    auto put = [&](size_t at, int32_t v) {
      std::string w;
      le::put_i32(w, v);
      bytes.replace(at, 4, w);
    };
    if (words)
      for (int i = 0; i < 6; ++i) put(static_cast<size_t>(frame * 384 + part * 24 + i * 4), words[i]);
    put(6144, step);
    return bytes;
  }

  fs::path dir;
  std::string saved_[2];
};

TEST_F(Animations, EachFileGoesToItsSlotAndTheDirectoryIsLeft) {
  const char* slot_files[ANIMATION_SET_COUNT] = {
      "biped0",  "biped1",  "biped2",   "quadped0", "quadped1", "quadped2", "player3", "player4", "player5", "worker0",
      "player6", "player7", "scorpion", "seeth",    "mantis",   "biped3",   "biped4",  "player0", "player1", "player2"};
  for (int s = 0; s < ANIMATION_SET_COUNT; ++s)
    write_file(dir / "animate" / (std::string(slot_files[s]) + ".ani"), file_bytes(1000 + s));
  fs::create_directories(dir / "elsewhere");
  ASSERT_EQ(dos_chdir((dir / "elsewhere").c_str()), 0);
  Load_Animations();
  for (int s = 0; s < ANIMATION_SET_COUNT; ++s) {
    ASSERT_NE(animation_sets[s], nullptr);
    EXPECT_EQ(animation_sets[s]->step_length, 1000 + s) << slot_files[s];
  }
  // Back in the first data directory, whatever was current before.
  write_file(dir / "marker", "x");
  std::FILE* marker = dos_fopen("marker", "rb");
  EXPECT_NE(marker, nullptr);
  if (marker) std::fclose(marker);
  Free_Animations();
  for (AnimationSet* set : animation_sets) EXPECT_EQ(set, nullptr);
}

TEST_F(Animations, RecordsSitAtFrameTimes384PlusPartTimes24) {
  // Frame 14, part 9: angle x, y, z, offset x, y, z; negative values keep their sign.
  const int32_t words[6] = {-300, 1024, 7, -70000, 5, 123456};
  write_file(dir / "one.ani", file_bytes(2253, 14, 9, words));
  Load_Animation("one.ani", 4);
  const AnimationRecord& r = animation_sets[4]->frames[14][9];
  EXPECT_EQ(r.angle_x, -300);
  EXPECT_EQ(r.angle_y, 1024);
  EXPECT_EQ(r.angle_z, 7);
  EXPECT_EQ(r.offset.x, -70000);
  EXPECT_EQ(r.offset.y, 5);
  EXPECT_EQ(r.offset.z, 123456);
  EXPECT_EQ(animation_sets[4]->frames[14][8].angle_x, 0);
  EXPECT_EQ(animation_sets[4]->step_length, 2253);
  // Word 1 is the yaw: a quarter turn of yaw alone points forward along -x.
  init_trig_tables();
  AnimationRecord yaw_only;
  yaw_only.angle_y = r.angle_y;
  const FixMatrix m = Animation_Orientation(yaw_only);
  EXPECT_EQ(m.axis1.x, -1024);
  EXPECT_EQ(m.axis1.z, 0);
}

TEST_F(Animations, MissingShortOrLongFileStopsNamingIt) {
  write_file(dir / "short.ani", file_bytes(1).substr(0, ANIMATION_FILE_BYTES - 1));
  write_file(dir / "long.ani", file_bytes(1) + '\0');
  EXPECT_EXIT(Load_Animation("short.ani", 0), testing::ExitedWithCode(1), "short\\.ani ends before");
  EXPECT_EXIT(Load_Animation("long.ani", 0), testing::ExitedWithCode(1), "long\\.ani is longer");
  EXPECT_EXIT(Load_Animation("gone.ani", 0), testing::ExitedWithCode(1), "gone\\.ani");
}

TEST_F(Animations, WordsBeyondTheirRangesAreHeldToThem) {
  // A turn either way for angles, the map's width (512 x 1024) for offsets, 0..65536 for the
  // stride; values inside stay as they are.
  struct Case {
    int32_t word, angle, offset, step;
  } cases[] = {
      {INT32_MIN, -4096, -524288, 0},
      {-4097, -4096, -4097, 0},
      {-4096, -4096, -4096, 0},
      {4096, 4096, 4096, 4096},
      {4097, 4096, 4097, 4097},
      {524289, 4096, 524288, 65536},
      {INT32_MAX, 4096, 524288, 65536},
  };
  for (const Case& c : cases) {
    const int32_t words[6] = {c.word, c.word, c.word, c.word, c.word, c.word};
    write_file(dir / "wide.ani", file_bytes(c.word, 3, 7, words));
    Load_Animation("wide.ani", 5);
    const AnimationRecord& r = animation_sets[5]->frames[3][7];
    EXPECT_EQ(r.angle_x, c.angle) << c.word;
    EXPECT_EQ(r.angle_y, c.angle) << c.word;
    EXPECT_EQ(r.angle_z, c.angle) << c.word;
    EXPECT_EQ(r.offset.x, c.offset) << c.word;
    EXPECT_EQ(r.offset.y, c.offset) << c.word;
    EXPECT_EQ(r.offset.z, c.offset) << c.word;
    EXPECT_EQ(animation_sets[5]->step_length, c.step) << c.word;
  }
}

TEST_F(Animations, BlendingTheWidestWordsDoesNotOverflow) {
  // A set made in memory is not held: half-way from INT32_MIN to INT32_MAX is
  // INT32_MIN + floor((2^32 - 1) / 2) = -1, and a quarter of the way back down from INT32_MAX
  // is INT32_MAX - 2^30 = 1073741823.
  AnimationSet set;
  set.frames[0][2] = {INT32_MIN, INT32_MAX, INT32_MIN, {INT32_MIN, INT32_MAX, 0}};
  set.frames[1][2] = {INT32_MAX, INT32_MIN, INT32_MAX, {INT32_MAX, INT32_MIN, 0}};
  const BlendedRecord half = Blend_Record(set, 0, 1, 512, 2);
  EXPECT_EQ(half.pitch, -1);
  EXPECT_EQ(half.yaw, -1);  // the other way: INT32_MAX + floor(-(2^32 - 1) / 2) = 2^31 - 1 - 2^31
  EXPECT_EQ(half.offset.x, -1);
  const BlendedRecord quarter = Blend_Record(set, 1, 0, 256, 2);
  EXPECT_EQ(quarter.pitch, 1073741823);
}

TEST_F(Animations, StarterSetsAllLoad) {
  ASSERT_TRUE(datagen::write_starter_animations(dir.string()));
  Load_Animations();
  for (int c = 0; c < 7; ++c) {
    const AnimationSet& s = *animation_sets[PLAYER_ANIMATION_SLOTS[c]];
    EXPECT_GT(s.step_length, 0) << "chassis " << c + 1;
    // Walking frames stand the body up on its legs; the collapse lowers it.
    EXPECT_GT(s.frames[0][0].offset.z, s.frames[8][0].offset.z);
    // The secondary mounts sit on the torso, above the hips.
    for (int m = 10; m < 14; ++m) EXPECT_GT(s.frames[15][m].offset.z, 0);
  }
}

}  // namespace
