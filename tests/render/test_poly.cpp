// The polyhedron library: record layout, empty slots, and the refusal of files that would
// overflow the drawers' buffers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "render/bitmaps.h"
#include "render/poly.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "tools/poly_writer.h"

namespace fs = std::filesystem;
using datagen::PolyModel;

namespace {

// Appends the value as four bytes, lowest first: 5 becomes 05 00 00 00 and -1 becomes FF FF FF FF,
// the order in which the loader reads its counts.
void put_i32(std::string& out, int32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((uint32_t(value) >> shift) & 0xFF));
}

// Builds the 8-byte head of a record, vertex count then face count; counts(0, 0) is what every
// unfilled slot of library() holds.
std::string counts(int32_t v, int32_t f) {
  std::string out;
  put_i32(out, v);
  put_i32(out, f);
  return out;
}

// A unit cube: 8 vertices, 6 quads, clockwise seen from outside.
PolyModel cube(int32_t half = 1024, uint8_t type = FACE_FLAT, int32_t page = 0) {
  // Vertex i takes +half or -half on x, y and z from its bits 0, 1 and 2, so vertex 7 is (+half,
  // +half, +half), which the record-length check at the end of the field test relies on.
  PolyModel m;
  for (int i = 0; i < 8; ++i)
    m.vertices.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half, 0, 0, 0});
  // Each face gets its own colour, 10 to 15, while type and page are shared by all six.
  m.faces = {datagen::poly_face({0, 2, 3, 1}, 10, type, page), datagen::poly_face({4, 5, 7, 6}, 11, type, page),
             datagen::poly_face({0, 1, 5, 4}, 12, type, page), datagen::poly_face({2, 6, 7, 3}, 13, type, page),
             datagen::poly_face({0, 4, 6, 2}, 14, type, page), datagen::poly_face({1, 3, 7, 5}, 15, type, page)};
  datagen::set_vertex_normals(m);
  return m;
}

// A library of `slots` records: empty ones except those given.
std::string library(const std::vector<std::pair<int, std::string>>& records, int slots = MAX_POLYHEDRA) {
  // Slots are written in order, so a record's slot number is simply its position; when a slot is
  // named twice, the later entry wins because the inner loop keeps overwriting.
  std::string out;
  for (int i = 0; i < slots; ++i) {
    std::string record = counts(0, 0);
    for (const auto& [slot, bytes] : records)
      if (slot == i) record = bytes;
    out += record;
  }
  return out;
}

class PolyLibrary : public testing::Test {
 protected:
  // The threadsafe style makes each death test start the test binary afresh, so the child repeats
  // this setup before running the statement that should exit.
  void SetUp() override {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    start_headless_machine();
    dir = fresh_test_dir("vd_poly");
    // The loader is given the bare name world1.pol, so the machine's current directory must be the
    // fresh test directory.
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    // The loader owns its models: freeing them here would leave it to free them again.
    poly_reset();
    dosfs_init();
    fs::remove_all(dir);
  }
  // Overwrites the same file each time, so a test can load several libraries one after another.
  void write(const std::string& bytes, const char* name = "world1.pol") {
    ASSERT_TRUE(datagen::write_file((dir / name).string(), bytes));
  }
  fs::path dir;
};

}  // namespace

TEST_F(PolyLibrary, EmptyRecordsAreEightBytesAndLeaveTheirSlotEmpty) {
  // Slot 0 has faces but no vertices and slot 1 has vertices but no faces; both are expected to
  // stay empty. The cube in slot 3 still loads as 8 and 6 only if each of the three records before
  // it took exactly 8 bytes.
  write(library({{0, counts(0, 5)}, {1, counts(5, 0)}, {3, datagen::encode_poly_record(cube())}}));
  load_poly_library("world1.pol");
  for (int i : {0, 1, 2}) EXPECT_EQ(poly_list[i], nullptr) << i;
  ASSERT_NE(poly_list[3], nullptr);
  EXPECT_EQ(poly_list[3]->vertex_count, 8);
  EXPECT_EQ(poly_list[3]->face_count, 6);
  for (int i = 4; i < MAX_POLYHEDRA; ++i) ASSERT_EQ(poly_list[i], nullptr) << i;
}

TEST_F(PolyLibrary, SlotNumbersArePositionsInTheFile) {
  // 998 empty 8-byte records come before the cube, so only its position in the file gives it slot
  // 998.
  write(library({{998, datagen::encode_poly_record(cube())}}));
  load_poly_library("world1.pol");
  ASSERT_NE(poly_list[998], nullptr);
  EXPECT_EQ(poly_list[997], nullptr);
  EXPECT_EQ(poly_list[999], nullptr);
  // The load index ends at 999, one past the only slot that loaded.
  EXPECT_EQ(poly_load_index, 999);
}

TEST_F(PolyLibrary, FieldsAreReadInOrderAndCornersKeepTheirLowByte) {
  PolyModel m = cube();
  // A y of 70000 does not fit in 16 bits, so reading it back whole shows each coordinate is read
  // as a full 32-bit value.
  m.vertices[5] = {-3000, 70000, 12, 0, 1024, 0};
  datagen::PolyFace& face = m.faces[2];
  face.colour = 0x1234;
  face.texture_page = 7;
  face.face_type = FACE_TEXTURED_MASKED;
  face.filler = 0xBEEF;  // ignored
  // Only the low byte of each corner field is kept: 300 becomes 44 and 0x1FF becomes 0xFF, as the
  // checks below expect.
  face.corners[1] = {1, 300, 63, 0x1FF};
  face.corners[2] = {5, 0, 300, -1};
  // The 44 extra vertices bring the count to 52, so the corner index 300 cut to 44 still names a
  // real vertex.
  for (int extra = 0; extra < 44; ++extra) m.vertices.push_back({extra, 0, 0, 0, 0, 1024});
  face.corners[3] = {300, 1, 2, 3};  // 300 -> vertex 44 of 52
  // A second record follows so that a wrong byte count in the first shows up as a misread second
  // model.
  write(library({{0, datagen::encode_poly_record(m)}, {1, datagen::encode_poly_record(cube(512))}}));
  load_poly_library("world1.pol");

  const Polyhedron* p = poly_list[0];
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->lit, 1);
  EXPECT_EQ(p->vertex_count, 52);
  EXPECT_EQ(p->vertices[5], (FixVector{-3000, 70000, 12}));
  EXPECT_EQ(p->normals[5], (FixVector{0, 1024, 0}));
  // No intensity is read from the file; every vertex starts at zero.
  for (int i = 0; i < p->vertex_count; ++i) ASSERT_EQ(p->intensities[i], 0);
  const PolyFace& f = p->faces[2];
  EXPECT_EQ(f.vertex_count, 4);
  EXPECT_EQ(f.colour, 0x1234);
  EXPECT_EQ(f.texture_page, 7);
  EXPECT_EQ(f.face_type, FACE_TEXTURED_MASKED);
  EXPECT_EQ(f.corner[1], 1);
  EXPECT_EQ(f.tex_u[1], 44);
  EXPECT_EQ(f.tex_v[1], 63);
  EXPECT_EQ(f.corner_extra[1], 0xFF);
  EXPECT_EQ(f.tex_v[2], 44);
  EXPECT_EQ(f.corner_extra[2], 0xFF);
  EXPECT_EQ(f.corner[3], 44);
  // The record after it starts right after its last corner.
  ASSERT_NE(poly_list[1], nullptr);
  EXPECT_EQ(poly_list[1]->vertices[7], (FixVector{512, 512, 512}));
}

TEST_F(PolyLibrary, TenCornersLoad) {
  PolyModel m;
  for (int i = 0; i < 10; ++i) m.vertices.push_back({i * 100, 0, (i % 2) * 100, 0, -1024, 0});
  m.faces = {datagen::poly_face({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5)};
  write(library({{4, datagen::encode_poly_record(m)}}));
  load_poly_library("world1.pol");
  ASSERT_NE(poly_list[4], nullptr);
  EXPECT_EQ(poly_list[4]->faces[0].vertex_count, 10);
  EXPECT_EQ(poly_list[4]->faces[0].corner[9], 9);
}

// A model the builder passes at every limit the two share loads; one past any of them is
// refused by both.
TEST_F(PolyLibrary, BuilderAndLoaderKeepTheSameLimits) {
  // 100 vertices and 100 faces of 10 corners, textured from page 499 with texels up to 63.
  PolyModel full;
  // Exactly at each limit: 100 vertices, 100 faces of 10 corners, page 499, texels 63.
  for (int i = 0; i < 100; ++i) full.vertices.push_back({i * 10, 0, 0, 0, 0, 1024});
  for (int f = 0; f < 100; ++f) {
    datagen::PolyFace face;
    // (f + k) % 100 keeps every corner inside the 100 vertices; v alternates 0 and 63 from one
    // corner to the next.
    for (int k = 0; k < 10; ++k) face.corners.push_back({(f + k) % 100, 63, 63 * (k % 2), 0});
    face.face_type = FACE_TEXTURED_MASKED;
    face.texture_page = 499;
    full.faces.push_back(face);
  }
  // The builder's own checker must find nothing to complain about in the model that sits exactly
  // at the limits.
  EXPECT_EQ(datagen::poly_model_problems(full), std::vector<std::string>{});
  write(library({{3, datagen::encode_poly_record(full)}}));
  load_poly_library("world1.pol");
  ASSERT_NE(poly_list[3], nullptr);
  EXPECT_EQ(poly_list[3]->vertex_count, 100);
  EXPECT_EQ(poly_list[3]->face_count, 100);
  EXPECT_EQ(poly_list[3]->faces[99].vertex_count, 10);
  EXPECT_EQ(poly_list[3]->faces[99].corner[9], 8);  // (99 + 9) mod 100
  EXPECT_EQ(poly_list[3]->faces[99].tex_u[9], 63);
  EXPECT_EQ(poly_list[3]->faces[99].texture_page, 499);

  struct Case {
    const char* what;
    void (*change)(PolyModel&);
  } past[] = {
      {"101 vertices", [](PolyModel& m) { m.vertices.push_back(m.vertices[0]); }},
      {"101 faces", [](PolyModel& m) { m.faces.push_back(m.faces[0]); }},
      {"11 corners", [](PolyModel& m) { m.faces[5].corners.push_back(m.faces[5].corners[0]); }},
      {"page 500", [](PolyModel& m) { m.faces[7].texture_page = 500; }},
  };
  // Each case copies the full model and pushes exactly one limit one step too far, so the builder
  // must report one problem and the loader must stop.
  for (const Case& c : past) {
    PolyModel m = full;
    c.change(m);
    EXPECT_EQ(datagen::poly_model_problems(m).size(), 1u) << c.what;
    // The encoder still writes the over-limit model, so the loader sees the bad record itself.
    write(library({{3, datagen::encode_poly_record(m)}}));
    EXPECT_EXIT(
        {
          dup2(2, 1);
          load_poly_library("world1.pol");
        },
        testing::ExitedWithCode(1), "holds a damaged model")
        << c.what;
  }
}

TEST_F(PolyLibrary, ReloadingReplacesTheModels) {
  write(library({{2, datagen::encode_poly_record(cube())}}));
  load_poly_library("world1.pol");
  write(library({{3, datagen::encode_poly_record(cube())}}));
  load_poly_library("world1.pol");  // the first set is freed (the sanitizer build sees a leak otherwise)
  EXPECT_EQ(poly_list[2], nullptr);
  EXPECT_NE(poly_list[3], nullptr);
}

TEST_F(PolyLibrary, FaultyFilesStopNamingTheModelOrTheFile) {
  // Inserting the bad face at a given index lets the message be checked for that side number, with
  // the cube's valid faces around it.
  auto with_face = [](int index, datagen::PolyFace face) {
    PolyModel m = cube();
    m.faces.insert(m.faces.begin() + index, std::move(face));
    return datagen::encode_poly_record(m);
  };
  PolyModel many_vertices = cube();
  // Padding the cube to 101 vertices gives one more than the limit of 100; the new ones carry a
  // nonzero normal.
  many_vertices.vertices.resize(101, {0, 0, 0, 0, 0, 1024});
  PolyModel many_faces = cube();
  many_faces.faces.resize(101, many_faces.faces[0]);
  // A full-length library holding one cube, which the truncation cases below cut short.
  const std::string whole = library({{5, datagen::encode_poly_record(cube())}});
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {library({{12, with_face(3, datagen::poly_face({0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2}, 1))}}),
       "world1\\.pol holds a damaged model:\nPoly 12 Side 3 uses 11 \\(max 10\\) verticies"},
      {library({{7, datagen::encode_poly_record(many_vertices)}}),
       "world1\\.pol holds a damaged model:\nPoly 7 uses 101 verticies \\(max 100\\)"},
      {library({{8, datagen::encode_poly_record(many_faces)}}),
       "world1\\.pol holds a damaged model:\nPoly 8 has 101 sides \\(max 100\\)"},
      {library({{9, counts(-3, 4)}}), "world1\\.pol holds a damaged model:\nPoly 9 uses -3 verticies"},
      {library({{9, counts(4, -1)}}), "world1\\.pol holds a damaged model:\nPoly 9 has -1 sides"},
      {library({{10, with_face(1, datagen::poly_face({0, 1, 8}, 1))}}),
       "world1\\.pol holds a damaged model:\nPoly 10 Side 1 corner 2 uses vertex 8 of 8"},
      {library({{11, with_face(0, datagen::poly_face({0, 1, 2}, 1, FACE_TEXTURED, 500))}}),
       "world1\\.pol holds a damaged model:\nPoly 11 Side 0 uses texture page 500"},
      {library({{11, with_face(2, datagen::poly_face({0, 1, 2}, 1, FACE_TEXTURED_MASKED, -1))}}),
       "world1\\.pol holds a damaged model:\nPoly 11 Side 2 uses texture page -1"},
      {whole.substr(0, whole.size() - 8), "world1\\.pol ends before the end of model 999"},
      {whole.substr(0, 5 * 8 + 100), "world1\\.pol ends before the end of model 5"},
      {std::string(), "world1\\.pol ends before the end of model 0"},
      // Model 0 empty, then two bytes of model 1's counts.
      {std::string(10, '\0'), "world1\\.pol ends before the end of model 1"},
      {whole + '\0', "world1\\.pol holds more than its 1000 models"},
  };
  // The messages are regular expressions, which is why dots and parentheses are escaped in them.
  for (const Case& c : cases) {
    write(c.bytes);
    // The console's line first, then the message.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          load_poly_library("world1.pol");
        },
        testing::ExitedWithCode(1), c.message)
        << c.message;
  }
}

// The only entry is a link to /dev/zero. The loader must first report that world1.pol is not a
// file and then that it is not found.
TEST_F(PolyLibrary, LibraryThatNeverEndsIsRefused) {
  // Linked to an endless device it used to load as 1000 empty records and carry on.
  fs::create_symlink("/dev/zero", dir / "world1.pol");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        load_poly_library("world1.pol");
      },
      testing::ExitedWithCode(1), "world1\\.pol is not a file\nworld1\\.pol not found");
}

// Page 9999 would be refused on a textured face; here it loads and is kept, because the page check
// is applied only to textured faces.
TEST_F(PolyLibrary, AnyPageOnAnUntexturedFaceLoads) {
  PolyModel m = cube(1024, FACE_FLAT, 9999);
  write(library({{0, datagen::encode_poly_record(m)}}));
  load_poly_library("world1.pol");
  ASSERT_NE(poly_list[0], nullptr);
  EXPECT_EQ(poly_list[0]->faces[0].texture_page, 9999);
}

// With nothing written, the directory holds no world1.pol.
TEST_F(PolyLibrary, MissingFileSaysNotFoundAndExitsWithOne) {
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the console goes where the death test looks
        load_poly_library("world1.pol");
      },
      testing::ExitedWithCode(1), "world1\\.pol not found");
}

TEST_F(PolyLibrary, MissingModelStopsTheProgram) {
  write(library({{3, datagen::encode_poly_record(cube())}}));
  load_poly_library("world1.pol");
  EXPECT_EQ(require_polyhedron(3), poly_list[3]);
  EXPECT_EQ(find_polyhedron(3), poly_list[3]);
  // The numbers cover an empty slot (4), a negative one (-1) and one past the end (1000); for all
  // three, find returns null and require stops with exit code 1.
  for (int32_t model : {4, -1, 1000}) {
    EXPECT_EQ(find_polyhedron(model), nullptr);
    EXPECT_EXIT(
        {
          dup2(2, 1);
          require_polyhedron(model);
        },
        testing::ExitedWithCode(1), "poly_list\\[" + std::to_string(model) + "\\]==NULL");
  }
}

// The page check reads the global texture_page_count, so the test sets it itself and puts the
// saved value back at the end for the tests that follow.
TEST_F(PolyLibrary, TexturePagesAreCheckedAgainstTheLoadedLibrary) {
  write(library({{6, datagen::encode_poly_record(cube(1024, FACE_TEXTURED, 3))}}));
  load_poly_library("world1.pol");
  const int32_t saved = texture_page_count;
  texture_page_count = 4;
  // Pages are counted from zero, so page 3 needs a count of at least 4; with exactly 4 the check
  // must pass without exiting.
  check_poly_texture_pages("texlib.tex");  // page 3 of 4 is there
  texture_page_count = 3;
  EXPECT_EXIT(check_poly_texture_pages("texlib.tex"), testing::ExitedWithCode(1),
              "Poly 6 Side 0 of world1\\.pol uses texture page 3 of the 3 in texlib\\.tex");
  texture_page_count = saved;
}
