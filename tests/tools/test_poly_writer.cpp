// The polyhedron library writer and the starter library it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/bitmap_writer.h"
#include "tests/support/starter_cache.h"
#include "tools/datagen.h"
#include "tools/models.h"
#include "tools/poly_writer.h"

namespace {

// Reads a little-endian signed word by shifting in the byte at offset + 3 first and the byte at
// offset last. bytes.at throws std::out_of_range past the end, which fails the running test
// instead of reading beyond the string.
int32_t i32_at(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = (value << 8) | static_cast<uint8_t>(bytes.at(offset + static_cast<size_t>(k)));
  return static_cast<int32_t>(value);
}

}  // namespace

// A record is an 8-byte header of vertex and face counts, then 24 bytes per vertex as six words.
// Each face then has a 15-byte header (corner count, colour, texture page, one type byte, two
// filler bytes) followed by 16 bytes per corner.
TEST(PolyWriter, RecordBytesFieldByField) {
  datagen::PolyModel model;
  // The values -70000 and -1024 check that values beyond 16 bits, and negative ones, keep all four
  // bytes.
  model.vertices = {{1, -2, 3, 0, 0, 1024}, {1024, 0, -70000, 1024, 0, 0}, {0, 2048, 0, 0, -1024, 0}};
  datagen::PolyFace face;
  // Corner 2's vertex 300 needs more than one byte and corner 1 ends in -1, so every corner field
  // must be a full word.
  face.corners = {{0, 5, 6, 7}, {1, 63, 0, -1}, {300, 0, 63, 0}};
  face.colour = 0x01020304;
  face.texture_page = 499;
  face.face_type = FACE_TEXTURED_MASKED;
  face.filler = 0xBEEF;
  model.faces = {face};

  std::string bytes = datagen::encode_poly_record(model);
  // 8 + 3 × 24 + 15 + 3 × 16 = 143 bytes for this single three-corner face.
  ASSERT_EQ(bytes.size(), 8u + 24u * 3 + 15u + 16u * 3);
  EXPECT_EQ(i32_at(bytes, 0), 3);
  EXPECT_EQ(i32_at(bytes, 4), 1);
  const int32_t vertex_fields[3][6] = {
      {1, -2, 3, 0, 0, 1024}, {1024, 0, -70000, 1024, 0, 0}, {0, 2048, 0, 0, -1024, 0}};
  for (size_t v = 0; v < 3; ++v)
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(i32_at(bytes, 8 + v * 24 + k * 4), vertex_fields[v][k]) << v << " " << k;
  size_t f = 8 + 24 * 3;
  // The face header starts at 8 + 72 = 80, with its corner count first.
  EXPECT_EQ(i32_at(bytes, f), 3);
  EXPECT_EQ(i32_at(bytes, f + 4), 0x01020304);
  EXPECT_EQ(static_cast<uint8_t>(bytes[f + 4]), 0x04);  // little-endian: low byte first
  EXPECT_EQ(i32_at(bytes, f + 8), 499);
  // The face type is a single byte at f + 12, and FACE_TEXTURED_MASKED must read as 5.
  EXPECT_EQ(static_cast<uint8_t>(bytes[f + 12]), 5);
  // The filler follows as two bytes, low byte first, so 0xBEEF gives 0xEF then 0xBE.
  EXPECT_EQ(static_cast<uint8_t>(bytes[f + 13]), 0xEF);
  EXPECT_EQ(static_cast<uint8_t>(bytes[f + 14]), 0xBE);
  // Corners start at f + 15, off any four-byte boundary, and take 16 bytes each.
  const int32_t corner_fields[3][4] = {{0, 5, 6, 7}, {1, 63, 0, -1}, {300, 0, 63, 0}};
  for (size_t c = 0; c < 3; ++c)
    for (size_t k = 0; k < 4; ++k)
      EXPECT_EQ(i32_at(bytes, f + 15 + c * 16 + k * 4), corner_fields[c][k]) << c << " " << k;
}

// When either count is zero the record is only its 8-byte header, yet the header keeps the true
// counts: {0, 5} writes a face count of 5 with no face bytes. A reader must therefore treat a zero
// in either count as an empty record, as the walk in HasExactlyOneThousandRecordsThatReadBack
// does.
TEST(PolyWriter, EmptyRecordsAreTheirTwoCounts) {
  struct Case {
    size_t vertices, faces;
  };
  for (Case c : {Case{0, 0}, Case{0, 5}, Case{5, 0}}) {
    datagen::PolyModel model;
    model.vertices.resize(c.vertices);
    // These faces name vertices 0 to 2 even where the model has none. No face bytes are written,
    // so those indices are never read.
    for (size_t i = 0; i < c.faces; ++i) model.faces.push_back(datagen::poly_face({0, 1, 2}, 9));
    std::string bytes = datagen::encode_poly_record(model);
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(i32_at(bytes, 0), static_cast<int32_t>(c.vertices));
    EXPECT_EQ(i32_at(bytes, 4), static_cast<int32_t>(c.faces));
  }
  // Records follow one another with nothing between: a library with only slot 2 filled.
  std::vector<datagen::PolyModel> library(4);
  library[2].vertices = {{}, {}, {}};
  library[2].faces = {datagen::poly_face({0, 1, 2}, 9)};
  std::string bytes = datagen::encode_poly_library(library);
  // Slots 0, 1 and 3 give 8 bytes each. Slot 2 starts at 16 and slot 3's header fills the last 8
  // bytes, so slot 2's record is the substring from 16 of length size − 24.
  ASSERT_EQ(bytes.size(), 8u * 3 + datagen::encode_poly_record(library[2]).size());
  EXPECT_EQ(bytes.substr(16, bytes.size() - 24), datagen::encode_poly_record(library[2]));
}

TEST(PolyWriter, NormalsPointOutOfClockwiseFaces) {
  // One triangle in the plane z = 0, clockwise seen from above: its normal points up.
  datagen::PolyModel model;
  model.vertices = {{0, 0, 0}, {0, 1024, 0}, {1024, 0, 0}};
  model.faces = {datagen::poly_face({0, 1, 2}, 9)};
  // The expected (0, 0, 1024) is the up direction scaled to length 1024. Each vertex is used by
  // this face alone, so each must take the face's own direction.
  datagen::set_vertex_normals(model);
  for (const auto& v : model.vertices) {
    EXPECT_EQ(v.nx, 0);
    EXPECT_EQ(v.ny, 0);
    EXPECT_EQ(v.nz, 1024);
  }
}

// Each change breaks one limit and must give exactly one problem, so a broken limit is neither
// missed, reported twice, nor tripping another rule. The second argument is the page count, so
// page 10 is out of range when it is 10.
TEST(PolyWriter, ProblemsNameEachBrokenLimit) {
  datagen::PolyModel sound;
  sound.vertices = {{0, 0, 0}, {0, 1024, 0}, {1024, 0, 0}};
  sound.faces = {datagen::poly_face({0, 1, 2}, 9, FACE_TEXTURED, 3)};
  datagen::set_vertex_normals(sound);
  // With normals set and page 3 under the default page count, this model reports nothing, so every
  // problem below comes from its one change.
  EXPECT_TRUE(datagen::poly_model_problems(sound).empty());

  auto broken = [&](auto change) {
    datagen::PolyModel model = sound;
    change(model);
    return datagen::poly_model_problems(model, 10).size();
  };
  EXPECT_EQ(broken([](datagen::PolyModel& m) { m.faces[0].corners.resize(11); }), 1u);
  EXPECT_EQ(broken([](datagen::PolyModel& m) { m.faces[0].corners.resize(2); }), 1u);
  EXPECT_EQ(broken([](datagen::PolyModel& m) { m.faces[0].corners[1].vertex = 3; }), 1u);
  EXPECT_EQ(broken([](datagen::PolyModel& m) { m.faces[0].texture_page = 10; }), 1u);
  EXPECT_EQ(broken([](datagen::PolyModel& m) { m.faces[0].face_type = 8; }), 1u);
  EXPECT_EQ(broken([](datagen::PolyModel& m) { m.faces[0].corners[2].u = 64; }), 1u);
  EXPECT_EQ(broken([](datagen::PolyModel& m) { m.vertices[0].nz = 0; }), 1u);
  EXPECT_EQ(broken([](datagen::PolyModel& m) { m.vertices.resize(101, m.vertices[0]); }), 1u);
  EXPECT_EQ(broken([](datagen::PolyModel& m) { m.faces.resize(101, m.faces[0]); }), 1u);
}

// ---------------------------------------------------------------------------------------------
// The starter library.

namespace {

// One table row: the model numbers from its first cell, then the text of its next three cells.
struct Row {
  std::vector<int> models;
  std::string what, requirements, users;
};

// Strips spaces and tabs from both ends. A blank cell becomes "" because find_first_not_of then
// returns npos.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The rows of the model table in tools/MODELS.md. The number cell holds "N", "N..M" or a list
// "N, M, K".
std::vector<Row> model_table() {
  // If the file cannot be opened, the loop reads nothing and the table is empty, which
  // TableListsEveryModelAndOnlyThem reports.
  std::ifstream in(std::string(VD_TEST_SOURCE_DIR) + "/tools/MODELS.md");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line.substr(1));
    std::string cell;
    while (std::getline(ss, cell, '|')) cells.push_back(trim(cell));
    // Header and separator rows fall out here, because their first cell does not start with a
    // digit.
    if (cells.size() < 4 || cells[0].empty() || !std::isdigit(static_cast<unsigned char>(cells[0][0]))) continue;
    Row row{{}, cells[1], cells[2], cells[3]};
    size_t range = cells[0].find("..");
    if (range != std::string::npos) {
      // For "3..7", stoi reads 3 from the start (stopping at the dots) and 7 after them, giving 3,
      // 4, 5, 6 and 7.
      for (int n = std::stoi(cells[0]); n <= std::stoi(cells[0].substr(range + 2)); ++n) row.models.push_back(n);
    } else {
      // A single "N" is a one-item list, and "56, 336" gives 56 and 336. An item stoi cannot read
      // throws, which fails the test.
      std::stringstream list(cells[0]);
      std::string item;
      while (std::getline(list, item, ',')) row.models.push_back(std::stoi(trim(item)));
    }
    rows.push_back(row);
  }
  return rows;
}

struct P3 {
  double x, y, z;
};
P3 sub(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 cross3(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot3(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double len3(P3 a) { return std::sqrt(dot3(a, a)); }
P3 at(const datagen::PolyModel& m, int i) {
  const auto& v = m.vertices.at(static_cast<size_t>(i));
  return {double(v.x), double(v.y), double(v.z)};
}

// Outward normal of a face clockwise seen from outside: (c0 - c1) x (c2 - c1), summed over
// the whole outline so that one short edge does not decide it.
P3 face_normal(const datagen::PolyModel& m, const datagen::PolyFace& f) {
  // Newell's sum with its signs flipped, so a clockwise outline points outward; its length is
  // twice the face's area. For (0,0,0), (0,1024,0), (1024,0,0) only the edge from (0,1024) to
  // (1024,0) adds to z: −(0 − 1024)(1024 + 0) = 1048576, pointing up.
  P3 n{0, 0, 0};
  size_t count = f.corners.size();
  for (size_t k = 0; k < count; ++k) {
    P3 a = at(m, f.corners[k].vertex), b = at(m, f.corners[(k + 1) % count].vertex);
    n.x -= (a.y - b.y) * (a.z + b.z);
    n.y -= (a.z - b.z) * (a.x + b.x);
    n.z -= (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

// What is wrong with the shape of a model: faces not flat, not convex, not clockwise from
// their front; solids not closed or with faces turned inward. `double_sided` models are thin
// sheets whose faces come in pairs, one for each side.
std::vector<std::string> shape_problems(const datagen::PolyModel& m, bool double_sided) {
  std::vector<std::string> problems;
  auto say = [&](size_t f, const std::string& what) { problems.push_back("face " + std::to_string(f) + ": " + what); };
  for (size_t fi = 0; fi < m.faces.size(); ++fi) {
    const auto& f = m.faces[fi];
    size_t n = f.corners.size();
    P3 normal = face_normal(m, f);
    double area2 = len3(normal);
    // A face measuring under 1 has no direction to test against, so its other checks are skipped.
    if (area2 < 1) {
      say(fi, "no area");
      continue;
    }
    P3 u = {normal.x / area2, normal.y / area2, normal.z / area2};
    // The farthest corner from corner 0 sets the face's size for the flatness tolerance. A face
    // 1000 units across may bend 5 units; one under 400 across may bend only 2.
    double extent = 0;
    for (size_t k = 0; k < n; ++k)
      extent = std::max(extent, len3(sub(at(m, f.corners[k].vertex), at(m, f.corners[0].vertex))));
    // Flat: every corner within 2 units (or 0.5 % of the face's size) of the mean plane.
    P3 centre{0, 0, 0};
    for (const auto& c : f.corners)
      centre = {centre.x + at(m, c.vertex).x / n, centre.y + at(m, c.vertex).y / n, centre.z + at(m, c.vertex).z / n};
    for (const auto& c : f.corners)
      if (std::fabs(dot3(sub(at(m, c.vertex), centre), u)) > std::max(2.0, extent * 0.005)) say(fi, "not flat");
    // Convex and clockwise seen from the front: every turn of the outline turns the same way.
    for (size_t k = 0; k < n; ++k) {
      P3 a = at(m, f.corners[k].vertex), b = at(m, f.corners[(k + 1) % n].vertex),
         c = at(m, f.corners[(k + 2) % n].vertex);
      // (a − b) × (c − b) taken along the outward normal is positive at a convex clockwise corner.
      // A reflex, reversed or straight corner gives zero or less. The corner named is the middle
      // one, b.
      if (dot3(cross3(sub(a, b), sub(c, b)), u) <= 0)
        say(fi, "not convex or not clockwise at corner " + std::to_string((k + 1) % n));
    }
    // The game decides facing from corners 0, 1, 2 alone.
    P3 first = cross3(sub(at(m, f.corners[0].vertex), at(m, f.corners[1].vertex)),
                      sub(at(m, f.corners[2].vertex), at(m, f.corners[1].vertex)));
    if (dot3(first, u) <= 0) say(fi, "corners 0, 1, 2 give the wrong facing");
  }
  // Solids: faces joined by shared vertices.
  std::vector<int> parent(m.vertices.size());
  // Union-find over vertices: each face's corners join its first corner's root, so faces sharing
  // any vertex end up in one solid. root also shortens the paths it walks.
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
  std::function<int(int)> root = [&](int i) {
    return parent[static_cast<size_t>(i)] == i ? i
                                               : parent[static_cast<size_t>(i)] = root(parent[static_cast<size_t>(i)]);
  };
  for (const auto& f : m.faces)
    for (const auto& c : f.corners) parent[static_cast<size_t>(root(c.vertex))] = root(f.corners[0].vertex);
  // Counts each directed edge, keyed (from, to), across all faces.
  std::map<std::pair<int, int>, int> edges;
  for (const auto& f : m.faces)
    for (size_t k = 0; k < f.corners.size(); ++k)
      edges[{f.corners[k].vertex, f.corners[(k + 1) % f.corners.size()].vertex}]++;
  if (double_sided) {
    // Each outline is rotated to begin at its smallest vertex, so a loop compares equal wherever
    // it starts. For example, [3, 1, 2] becomes [1, 2, 3], and its reverse [2, 1, 3] becomes [1,
    // 3, 2], which the back face must supply exactly once.
    std::multiset<std::vector<int>> outlines;
    for (const auto& f : m.faces) {
      std::vector<int> o;
      for (const auto& c : f.corners) o.push_back(c.vertex);
      std::rotate(o.begin(), std::min_element(o.begin(), o.end()), o.end());
      outlines.insert(o);
    }
    for (const auto& o : outlines) {
      std::vector<int> r(o.rbegin(), o.rend());
      std::rotate(r.begin(), std::min_element(r.begin(), r.end()), r.end());
      if (outlines.count(r) != 1) problems.push_back("a sheet face without its back");
    }
    // Sheets return here without the closure and outward checks below.
    return problems;
  }
  // A closed solid with consistent winding uses every directed edge once and its reverse once,
  // from the face on the other side. A hole, an edge shared by three faces, or a flipped face
  // breaks that.
  for (const auto& [edge, count] : edges)
    if (count != 1 || !edges.count({edge.second, edge.first}) || edges.at({edge.second, edge.first}) != 1)
      problems.push_back("edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) +
                         " not shared by exactly two faces");
  // Each closed solid is convex with its faces outward: all of its vertices lie behind every
  // one of its faces.
  for (size_t fi = 0; fi < m.faces.size(); ++fi) {
    // Any vertex of the same solid more than 3 units in front of this face's plane means the solid
    // is not convex or the face points inward. Only the first such vertex is reported per face.
    const auto& f = m.faces[fi];
    P3 normal = face_normal(m, f);
    double l = len3(normal);
    if (l < 1) continue;
    P3 u = {normal.x / l, normal.y / l, normal.z / l};
    P3 p0 = at(m, f.corners[0].vertex);
    int solid = root(f.corners[0].vertex);
    for (size_t v = 0; v < m.vertices.size(); ++v)
      if (root(static_cast<int>(v)) == solid && dot3(sub(at(m, static_cast<int>(v)), p0), u) > 3) {
        say(fi, "vertex " + std::to_string(v) + " in front of it (solid not convex or face inward)");
        break;
      }
  }
  return problems;
}

class StarterLibrary : public testing::Test {
 protected:
  // Builds the library and the parsed table once for every test in the suite. They are held
  // through static pointers and freed in TearDownTestSuite.
  static void SetUpTestSuite() {
    library = new datagen::PolyLibrary(datagen::starter_poly_library());
    rows = new std::vector<Row>(model_table());
  }
  static void TearDownTestSuite() {
    delete library;
    delete rows;
  }
  static datagen::PolyLibrary* library;
  static std::vector<Row>* rows;
};
datagen::PolyLibrary* StarterLibrary::library = nullptr;
std::vector<Row>* StarterLibrary::rows = nullptr;

}  // namespace

TEST_F(StarterLibrary, HasExactlyOneThousandRecordsThatReadBack) {
  ASSERT_EQ(library->size(), 1000u);
  std::string bytes = datagen::encode_poly_library(*library);
  // Walk the records as the game reads them: every one is consumed and nothing is left.
  size_t offset = 0;
  int filled = 0;
  for (int slot = 0; slot < 1000; ++slot) {
    ASSERT_LE(offset + 8, bytes.size()) << slot;
    int32_t v = i32_at(bytes, offset), f = i32_at(bytes, offset + 4);
    offset += 8;
    const datagen::PolyModel& model = (*library)[static_cast<size_t>(slot)];
    // A zero in either count means the record is the header alone, as
    // EmptyRecordsAreTheirTwoCounts writes it.
    if (v == 0 || f == 0) {
      EXPECT_TRUE(model.empty()) << slot;
      continue;
    }
    ++filled;
    ASSERT_EQ(v, static_cast<int32_t>(model.vertices.size())) << slot;
    ASSERT_EQ(f, static_cast<int32_t>(model.faces.size())) << slot;
    offset += 24 * static_cast<size_t>(v);
    for (int k = 0; k < f; ++k) {
      int32_t n = i32_at(bytes, offset);
      // Each face takes its 15-byte header plus 16 bytes for each of the n corners read from its
      // first word.
      offset += 15 + 16 * static_cast<size_t>(n);
    }
  }
  // Ending exactly at the string's end means no bytes trail the thousandth record.
  EXPECT_EQ(offset, bytes.size());
  EXPECT_GT(filled, 250);
}

TEST_F(StarterLibrary, BuilderWritesItWhereTheGameLooks) {
  namespace fs = std::filesystem;
  // The process id keeps concurrent runs apart, and the directory is cleared first so old files
  // cannot pass the check.
  fs::path dir = fs::temp_directory_path() / ("vd_polys_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(vd_test::install_starter_data(dir.string()));
  std::ifstream in(dir / "GAMEDATA" / "polys" / "world1.pol", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file reads as an empty string and fails this comparison.
  EXPECT_EQ(bytes, datagen::encode_poly_library(*library));
  fs::remove_all(dir);
}

TEST_F(StarterLibrary, TableListsEveryModelAndOnlyThem) {
  ASSERT_FALSE(rows->empty()) << "tools/MODELS.md has no model table";
  std::set<int> listed;
  for (const Row& row : *rows)
    for (int n : row.models) {
      EXPECT_TRUE(listed.insert(n).second) << "model " << n << " listed twice";
      ASSERT_TRUE(n >= 0 && n < 1000) << n;
      EXPECT_FALSE((*library)[static_cast<size_t>(n)].empty()) << "model " << n << " (" << row.what << ") is missing";
    }
  for (int n = 0; n < 1000; ++n) {
    if (!(*library)[static_cast<size_t>(n)].empty()) {
      EXPECT_TRUE(listed.count(n)) << "model " << n << " is not in the table";
    }
  }
}

TEST_F(StarterLibrary, EveryModelMeetsItsListedRequirements) {
  for (const Row& row : *rows) {
    const std::string& r = row.requirements;
    int at_least = 0;
    size_t p = r.find("at least ");
    // "at least 12 vertices" gives 12. The number begins 9 characters after the start of "at least
    // ", and the match needs " vertices" later in the text.
    if (p != std::string::npos && r.find(" vertices", p) != std::string::npos) at_least = std::stoi(r.substr(p + 9));
    // "vertices a, b, c and d": the numbers after "vertices ", joined by ", " or " and ".
    std::vector<int> named;
    p = r.find("vertices ");
    // An occurrence of "vertices " not followed by a digit is skipped, so a phrase like "at least
    // 12 vertices and" does not end the search there.
    while (p != std::string::npos && !std::isdigit(static_cast<unsigned char>(r[p + 9])))
      p = r.find("vertices ", p + 1);
    if (p != std::string::npos) {
      p += 9;
      while (p < r.size() && std::isdigit(static_cast<unsigned char>(r[p]))) {
        size_t used = 0;
        // stoi reports in `used` how many characters it read. "vertices 4, 5, 6 and 7" gives 4, 5,
        // 6 and 7, and any other separator ends the list.
        named.push_back(std::stoi(r.substr(p), &used));
        p += used;
        if (r.compare(p, 2, ", ") == 0)
          p += 2;
        else if (r.compare(p, 5, " and ") == 0)
          p += 5;
        else
          break;
      }
    }
    int top = -1;
    p = r.find("vertex ");
    // "vertex 3 is the highest" sets top to 3, and highest is checked as the largest z.
    if (p != std::string::npos && r.find(" is the highest", p) != std::string::npos) top = std::stoi(r.substr(p + 7));
    for (int n : row.models) {
      const datagen::PolyModel& model = (*library)[static_cast<size_t>(n)];
      if (model.empty()) continue;
      int count = static_cast<int>(model.vertices.size());
      EXPECT_GE(count, at_least) << "model " << n;
      bool present = true;
      for (int v : named) {
        EXPECT_LT(v, count) << "model " << n << " lacks vertex " << v;
        present = present && v < count;
      }
      if (present && named.size() == 4) {
        // The four named vertices run round a flat quadrilateral with an area.
        P3 a = at(model, named[0]), b = at(model, named[1]), c = at(model, named[2]), d = at(model, named[3]);
        // Triangles abc and acd wind the same way only when a, b, c, d run round the quadrilateral
        // in order. A crossed order or a zero area gives a product of zero or less.
        P3 n1 = cross3(sub(b, a), sub(c, a)), n2 = cross3(sub(c, a), sub(d, a));
        EXPECT_GT(dot3(n1, n2), 0) << "model " << n << ": the named vertices do not run round a quadrilateral";
      }
      if (top >= 0 && top < count) {
        for (int v = 0; v < count; ++v) EXPECT_LE(at(model, v).z, at(model, top).z) << "model " << n;
      }
    }
  }
}

TEST_F(StarterLibrary, EveryModelKeepsTheGamesLimits) {
  for (int n = 0; n < 1000; ++n) {
    const datagen::PolyModel& model = (*library)[static_cast<size_t>(n)];
    if (model.empty()) continue;
    for (const std::string& p : datagen::poly_model_problems(model, datagen::TEXTURE_PAGE_COUNT))
      ADD_FAILURE() << "model " << n << ": " << p;
    // Hit boxes divide by the model's extent on every axis.
    int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (const auto& v : model.vertices) {
      int32_t c[3] = {v.x, v.y, v.z};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    // A model no more than 16 units thick on any axis fails, including a sheet lying in one plane.
    for (int k = 0; k < 3; ++k) EXPECT_GT(hi[k] - lo[k], 16) << "model " << n << " is flat on axis " << k;
  }
}

TEST_F(StarterLibrary, FacesAreFlatConvexClockwiseAndOutward) {
  std::set<int> sheets;
  // Rows whose requirements mention "double-sided" mark thin sheets. Their faces are checked in
  // pairs instead of as closed solids.
  for (const Row& row : *rows)
    if (row.requirements.find("double-sided") != std::string::npos) sheets.insert(row.models.begin(), row.models.end());
  for (int n = 0; n < 1000; ++n) {
    const datagen::PolyModel& model = (*library)[static_cast<size_t>(n)];
    if (model.empty()) continue;
    for (const std::string& p : shape_problems(model, sheets.count(n) != 0))
      ADD_FAILURE() << "model " << n << ": " << p;
  }
}

TEST(StarterShapes, OutwardTestCatchesAnInvertedFace) {
  // A box with one face turned inward, and one with a face bent out of its plane, are caught.
  datagen::Shape shape;
  shape.box({0, 0, 0}, {1024, 1024, 1024}, datagen::flat(88));
  datagen::PolyModel good = shape.finish();
  EXPECT_TRUE(shape_problems(good, false).empty());
  datagen::PolyModel inverted = good;
  // Reversing face 2 points it inward: its edges now run the same way as its neighbours', and the
  // box's far vertices lie 1024 units in front of it.
  std::reverse(inverted.faces[2].corners.begin(), inverted.faces[2].corners.end());
  EXPECT_FALSE(shape_problems(inverted, false).empty());
  datagen::PolyModel bent = good;
  // Raising vertex 6 by 300 bends any face through it that the move does not run along.
  bent.vertices[6].z += 300;
  EXPECT_FALSE(shape_problems(bent, false).empty());
}

// Faces that remap what lies behind them (translucent, gouraud shaded) draw as glass; hidden
// and outline faces leave holes. Only the models listed as see-through may have any of them,
// and each of those does.
TEST_F(StarterLibrary, ModelsAreOpaqueExceptThoseListedAsSeeThrough) {
  std::set<int> see_through;
  for (const Row& row : *rows)
    if (row.requirements.find("see-through") != std::string::npos)
      see_through.insert(row.models.begin(), row.models.end());
  // The requirements column must mark exactly these three models as see-through.
  EXPECT_EQ(see_through, (std::set<int>{56, 336, 508}));
  for (int n = 0; n < 1000; ++n) {
    const datagen::PolyModel& model = (*library)[static_cast<size_t>(n)];
    int remapping = 0;
    for (size_t f = 0; f < model.faces.size(); ++f) {
      const uint8_t type = model.faces[f].face_type;
      // Only these four types paint over what lies behind them, and every face of a model not
      // listed must be one of them.
      const bool covers = type == FACE_FLAT || type == FACE_GOURAUD_RAMP ||
                          type == FACE_TEXTURED || type == FACE_TEXTURED_MASKED;
      // A listed model needs at least one translucent or gouraud shaded face.
      remapping += type == FACE_TRANSLUCENT || type == FACE_GOURAUD_SHADED;
      if (!see_through.count(n)) {
        EXPECT_TRUE(covers) << "model " << n << " face " << f << " has type " << int(type);
      }
    }
    if (see_through.count(n)) {
      EXPECT_GT(remapping, 0) << "model " << n << " is listed as see-through";
    }
  }
}

TEST_F(StarterLibrary, TexturedFacesNameAPageTheTextureLibraryHolds) {
  // The game holds as many pages as whole 4096-byte pages fit in the file.
  std::vector<std::vector<uint8_t>> pages;
  for (int32_t p = 0; p < datagen::TEXTURE_PAGE_COUNT; ++p) pages.push_back(datagen::texture_page(p));
  // Integer division drops a partial page at the end, so 10000 bytes would hold 2 pages.
  const int32_t held = static_cast<int32_t>(datagen::encode_texture_library(pages).size() / 4096);
  ASSERT_GT(held, 0);
  int textured = 0;
  for (int n = 0; n < 1000; ++n)
    for (const auto& face : (*library)[static_cast<size_t>(n)].faces) {
      if (face.face_type != FACE_TEXTURED && face.face_type != FACE_TEXTURED_MASKED) continue;
      ++textured;
      EXPECT_TRUE(face.texture_page >= 0 && face.texture_page < held) << "model " << n << " page " << face.texture_page;
    }
  // At least one face must be textured, so the page check is not passing on nothing.
  EXPECT_GT(textured, 0);
}

TEST_F(StarterLibrary, FaceColoursKeepOutOfTheTerrainRamp) {
  // Colours 8..71 are each mission palette's terrain ramp. (A translucent face's colour is a
  // shade table and a ramp face's colour is not used.)
  for (int n = 0; n < 1000; ++n)
    for (const auto& face : (*library)[static_cast<size_t>(n)].faces) {
      // Only flat, gouraud shaded and outline faces are checked; colours of other face types may
      // fall in 8 to 71.
      const bool coloured = face.face_type == FACE_FLAT || face.face_type == FACE_GOURAUD_SHADED ||
                            face.face_type == FACE_OUTLINE;
      if (coloured) {
        EXPECT_FALSE(face.colour >= 8 && face.colour <= 71) << "model " << n << " colour " << face.colour;
      }
    }
}
