// Damaged data and settings files read at start-up and by a mission: the real program must
// stop with a message that says what is wrong, or carry on, but never crash, hang or trip a
// sanitizer; a pipe, a folder or a device in a file's place is named as no file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sanitized.h"
#include "tests/support/fixture_file.h"
#include "tests/support/main_road.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

// What is done to a file. The first five change what it holds, Empty, Cut, Random, FirstRow
// (a table kept to its count line and first row), LastRowCut (a table that ends inside its
// last counted row) and LastRowUnended (whose last counted row lost its ';' but kept its line
// end) replace it whole; the others take it away, make it a 4 GiB hole or put something that
// is no file in its place: a pipe that no one writes, a folder, an endless device.
enum class Damage {
  Truncate, Fill, PutI32, PutU16, Replace,
  Empty, Cut, Random, FirstRow, LastRowCut, LastRowUnended,
  Missing, Sparse, Fifo, Folder, Device
};

struct Case {
  std::string file;  // relative to the start directory
  Damage damage;
  long at = 0;            // a negative offset counts from the end of the file
  long length = 0;        // bytes of FFh for Fill
  int64_t value = 0;      // for PutI32 / PutU16
  // What the run must mention (stdout, stderr or the screen); the file's own name when empty.
  const char* names = "";
  std::string bytes = {};  // what the file holds instead, for Replace
};

bool no_file(Damage d) { return d == Damage::Fifo || d == Damage::Folder || d == Damage::Device; }

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes a damaged file holds in place of `bytes`.
std::string damaged(std::string bytes, const Case& c) {
  size_t at = c.at < 0 ? bytes.size() - size_t(-c.at) : size_t(c.at);
  at = std::min(at, bytes.size());
  switch (c.damage) {
    case Damage::Truncate:
      bytes.resize(at);
      break;
    case Damage::Fill:
      for (size_t i = at; i < bytes.size() && i < at + size_t(c.length); ++i) bytes[i] = '\xFF';
      break;
    case Damage::PutI32:
    case Damage::PutU16: {
      const size_t n = c.damage == Damage::PutI32 ? 4 : 2;
      if (bytes.size() < at + n) bytes.resize(at + n);
      const auto v = static_cast<uint32_t>(c.value);
      for (size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
      break;
    }
    case Damage::Replace:
      return c.bytes;
    case Damage::Empty:
      return {};
    case Damage::Cut:
      bytes.resize(bytes.size() / 2);
      break;
    case Damage::Random: {
      // The same bytes on every run, so that a failure comes back.
      uint32_t state = uint32_t(std::hash<std::string>{}(c.file));
      for (char& b : bytes) b = char((state = state * 1664525u + 1013904223u) >> 24);
      break;
    }
    case Damage::FirstRow: {
      // The count line, the comments after it and the first row, with its line end.
      size_t end = bytes.find('\n');
      while (end != std::string::npos && end + 1 < bytes.size()) {
        const bool comment = bytes[end + 1] == ';';
        end = bytes.find('\n', end + 1);
        if (!comment) break;
      }
      if (end != std::string::npos) bytes.resize(end + 1);
      break;
    }
    case Damage::LastRowCut:
    case Damage::LastRowUnended: {
      // The row the count on the first line makes the last: halved (no ';', no line end), or
      // without its ';' alone.
      const int count = std::stoi(bytes.substr(7, 2));
      int row = 0;
      for (size_t start = bytes.find('\n'); start != std::string::npos && start + 1 < bytes.size();
           start = bytes.find('\n', start + 1)) {
        if (bytes[start + 1] == ';' || ++row < count) continue;
        const size_t end = std::min(bytes.find('\n', start + 1), bytes.size());
        if (c.damage == Damage::LastRowCut) bytes.resize(start + 1 + (end - start - 1) / 2);
        else bytes.erase(bytes.rfind(';', end), 1);
        break;
      }
      break;
    }
    default:
      break;
  }
  return bytes;
}

const char* damage_name(Damage d) {
  const char* names[] = {"truncated",     "FFh run",      "int32",        "uint16",
                         "replaced",      "empty",        "cut in half",  "random bytes",
                         "cut after its first row",       "cut inside its last row",
                         "without the ';' of its last row",
                         "missing",       "a sparse 4 GiB file",          "a pipe",
                         "a folder",      "an endless device"};
  return names[int(d)];
}

std::string describe(const Case& c) {
  std::string s = c.file + ": " + damage_name(c.damage);
  if (c.damage <= Damage::PutU16) s += " at " + std::to_string(c.at);
  if (c.damage == Damage::Fill) s += " length " + std::to_string(c.length);
  if (c.damage == Damage::PutI32 || c.damage == Damage::PutU16) s += " = " + std::to_string(c.value);
  return s;
}

// Puts `c`'s damage in place of its file under `start`.
void put_damage(const fs::path& start, const Case& c) {
  const fs::path path = start / c.file;
  const std::string original = read_all(path);
  fs::remove(path);
  switch (c.damage) {
    case Damage::Missing:
      break;
    case Damage::Sparse:
      vd_test::write_fixture(path, "");
      fs::resize_file(path, uintmax_t(4) << 30);
      break;
    case Damage::Fifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
      break;
    case Damage::Folder:
      fs::create_directory(path);
      break;
    case Damage::Device:
      fs::create_symlink("/dev/zero", path);
      break;
    default:
      vd_test::write_fixture(path, damaged(original, c));
      break;
  }
}

// Offsets into "world1.pol": the first model with faces, its vertex count and its first face.
struct PolyRecord {
  long counts = 0;
  long first_face = 0;
};

PolyRecord first_model(const std::string& pol) {
  auto i32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(pol[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
  };
  size_t at = 0;
  while (at + 8 <= pol.size()) {
    int32_t v = i32(at), f = i32(at + 4);
    if (v != 0 && f != 0) return {long(at), long(at + 8 + 24 * size_t(v))};
    at += 8;
  }
  return {};
}

// How long one run may take, sanitizers included, before it counts as hung.
constexpr int SECONDS_ALLOWED = 60;

// World 1's first mission launched, the program quits soon after its first frame.
constexpr double MISSION_OPEN = 7.6;

// The real program run with files damaged, each put back afterwards.
class DamagedRun : public programrun::ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    // The starter set has no "vdrake.ini"; one with every option that takes a value.
    vd_test::write_fixture(start_ / "vdrake.ini",
                           "-handle Tester\r\n-socket 5\r\n-timeout 30\r\n-control 123\r\n-nocd\r\n");
  }

  // Runs the script with every case's damage in place; returns the exit code.
  int run_damaged(const std::vector<Case>& cases, const std::string& script, double quit_after) {
    std::vector<std::string> originals;
    for (const Case& c : cases) {
      EXPECT_TRUE(fs::is_regular_file(start_ / c.file)) << c.file;
      originals.push_back(read_all(start_ / c.file));
      put_damage(start_, c);
    }
    console_.clear();
    fs::remove(start_ / "text.log");
    const int code = run(script, quit_after, SECONDS_ALLOWED);
    log_ = text_log();
    for (size_t i = 0; i < cases.size(); ++i) {
      fs::remove_all(start_ / cases[i].file);
      vd_test::write_fixture(start_ / cases[i].file, originals[i]);
    }
    return code;
  }

  // The run ended by itself, with 0 or with the 1 of a refusal, and no sanitizer spoke.
  void expect_clean_end(int code) const {
    if (code == -1) return;  // killed, or not started: failed already
    EXPECT_TRUE(code == 0 || code == 1) << "exit " << code << "\n" << errors_;
    EXPECT_EQ(errors_.find("Sanitizer"), std::string::npos) << errors_;
    EXPECT_EQ(errors_.find("runtime error:"), std::string::npos) << errors_;
  }

  // The text was said on the console, the error output or the screen.
  bool said(const std::string& text) const {
    if (console_.find(text) != std::string::npos || errors_.find(text) != std::string::npos) return true;
    return std::any_of(log_.begin(), log_.end(),
                       [&](const programrun::LoggedText& t) { return t.text.find(text) != std::string::npos; });
  }

  // The mission's clock shows: it is played.
  bool played() const { return !programrun::frames_at(log_, 157, 2, 252, "0:00").empty(); }

  // The results screen says which of the files of world 1's first mission could not be read
  // or found, and shows nothing else of the mission: no objective, verdict or reward.
  bool refused(const std::vector<std::string>& files) const {
    const bool named = std::any_of(log_.begin(), log_.end(), [&](const programrun::LoggedText& t) {
      if (t.x != 25 || t.y != 184 || t.text.find(" in ") == std::string::npos ||
          t.text.find("world_1\\miss1") == std::string::npos)
        return false;
      for (const std::string& f : files) {
        const std::string name = fs::path(f).filename().string();
        if (t.text.rfind("Could not read " + name + " in ", 0) == 0 ||
            t.text.rfind("Could not find " + name + " in ", 0) == 0)
          return true;
      }
      return false;
    });
    const bool told_more = std::any_of(log_.begin(), log_.end(), [](const programrun::LoggedText& t) {
      for (const char* text : {"MISSION OBJECTIVE", "COMPLETE", "MISSION ABORTED", "MISSION FAILED", "NEW EQUIPMENT:"})
        if (t.text.find(text) != std::string::npos) return true;
      return false;
    });
    return named && !told_more;
  }

  std::string output() const { return "\nstdout:\n" + console_ + "\nstderr:\n" + errors_; }

  std::vector<programrun::LoggedText> log_;
};

class CorruptFiles : public DamagedRun {
 protected:
  // The start-up with `c`'s file damaged: it ends cleanly, or with a message naming the file;
  // what is no file is named as such whether or not the program goes on.
  void check(const Case& c) {
    SCOPED_TRACE(describe(c));
    const int code = run_damaged({c}, "", 1);
    expect_clean_end(code);
    if (code == 1 || no_file(c.damage)) {
      std::string wanted = *c.names ? c.names : fs::path(c.file).filename().string();
      if (no_file(c.damage)) wanted = fs::path(c.file).filename().string() + " is not a file";
      EXPECT_TRUE(said(wanted)) << "no mention of " << wanted << output();
    }
  }
};

}  // namespace

TEST_F(CorruptFiles, StartUpFilesNeverCrashTheProgram) {
  const std::string pol = read_all(start_ / "GAMEDATA/polys/world1.pol");
  const PolyRecord model = first_model(pol);
  ASSERT_GT(model.first_face, 0);
  const char* const POL = "GAMEDATA/polys/world1.pol";
  const char* const TEX = "GAMEDATA/textures/texlib.tex";
  const char* const FONT = "GAMEDATA/graphics/font.pcx";
  const char* const SVGA = "GAMEDATA/graphics/svgafont.pcx";

  const char* const ANI = "GAMEDATA/animate/player0.ani";
  const Case cases[] = {
      // A damaged "dir.flt" points the data somewhere else: the polyhedron library goes missing,
      // and the console has said which entry of which line is no folder.
      {"dir.flt", Damage::Truncate, 0, 0, 0, "dir.flt names no folder"},
      {"dir.flt", Damage::Fill, 0, 5000, 0, "dir.flt line 1: "},
      {"dir.flt", Damage::Fifo, 0},
      // Damaged at its start only, the library still loads; the walk animations are the first
      // files missed.
      {"dir.flt", Damage::Fill, 3, 1, 0, "biped0.ani"},
      {"vdrake.ini", Damage::Truncate, 11},
      {"vdrake.ini", Damage::Fill, 8, 300},
      {"vdrake.ini", Damage::Fill, 24, 40},
      {"player.cfg", Damage::Truncate, 0},
      {"player.cfg", Damage::Truncate, 6},
      {"player.cfg", Damage::PutI32, 0, 0, -1},
      {"player.cfg", Damage::Fill, 4, 335},  // every field FFh: NaN calibration, -1 everywhere
      {"player.cfg", Damage::PutI32, 76, 0, INT32_MIN},
      {"player.cfg", Damage::PutI32, 331, 0, 1},  // a head tracker that is not there
      {"player.cfg", Damage::Fifo, 0},
      {"options.cfg", Damage::Folder, 0},
      {"hmiset.cfg", Damage::Device, 0},
      {POL, Damage::Truncate, 0},
      {POL, Damage::Truncate, model.first_face + 10},
      // Counts out of range are refused naming the library and the model.
      {POL, Damage::PutI32, model.counts, 0, INT32_MAX, "world1.pol holds a damaged model"},
      {POL, Damage::PutI32, model.counts, 0, -7, "world1.pol holds a damaged model"},
      {POL, Damage::PutI32, model.counts + 4, 0, INT32_MIN, "world1.pol holds a damaged model"},
      {POL, Damage::PutI32, model.first_face, 0, 1 << 30, "world1.pol holds a damaged model"},    // corner count
      {POL, Damage::PutI32, model.first_face + 15, 0, 0xFF, "world1.pol holds a damaged model"},  // a vertex
      {POL, Damage::Fill, model.first_face, 15, 0, "world1.pol holds a damaged model"},  // corners -1, type FFh
      {POL, Damage::Fifo, 0},
      // Too few pages: the textured faces that name the lost ones are refused, naming both.
      {TEX, Damage::Truncate, 0, 0, 0, "of world1.pol uses texture page"},
      {TEX, Damage::Truncate, 4097, 0, 0, "in texlib.tex"},
      {TEX, Damage::Fill, 0, 9000},
      {TEX, Damage::Folder, 0},
      // A walk animation not exactly a set's size; words beyond their ranges are held.
      {ANI, Damage::Truncate, 6147, 0, 0, "player0.ani ends before"},
      {ANI, Damage::PutI32, 6148, 0, 0, "player0.ani is longer"},
      {ANI, Damage::Fill, 0, 6148},
      {ANI, Damage::Device, 0},
      {"GAMEDATA/SOUND8/button1.wav", Damage::Folder, 0},
      {"GAMEDATA/SOUND8/button1.wav", Damage::Device, 0},
      {FONT, Damage::Truncate, 0},
      {FONT, Damage::Truncate, 300},
      {FONT, Damage::Truncate, -769},
      {FONT, Damage::PutU16, 8, 0, 0xFFFF},   // xmax
      {FONT, Damage::PutU16, 4, 0, 0xFFFF},   // xmin past xmax
      {FONT, Damage::PutU16, 8, 0, 6},        // too narrow for the characters
      {FONT, Damage::Fill, 128, 400},
      {SVGA, Damage::Truncate, 100},
      {SVGA, Damage::PutU16, 8, 0, 0xFFFF},
      {SVGA, Damage::PutU16, 6, 0, 0xFFFF},
      {SVGA, Damage::Fill, 128, 2000},
      {FONT, Damage::Fifo, 0},
  };
  for (const Case& c : cases) check(c);
}

namespace {

// The fault table: each file a start-up and world 1's first mission open, in each way a file
// can be lost, damaged or be no file at all. Every run ends in time, naming the file, or plays
// on where the file's absence or damage may pass without a word. The first five damages put
// bytes, or none, before the loaders; the last three are refused when the file is opened.
const Damage FAULTS[] = {Damage::Missing, Damage::Empty, Damage::Cut,  Damage::Random,
                         Damage::Sparse,  Damage::Device, Damage::Fifo, Damage::Folder};

// A run under the sanitizers costs some three times as much. There the table keeps to what a
// sanitizer can catch: the damages a loader reads (what is no file leaves a loader as a missing
// file does, and hangs and names are the normal build's to show), and the files one loader reads
// in one place share those damages out, so that every file and every damage is run, not every
// pairing.
constexpr size_t SANITIZED_KINDS = 5;

unsigned bit(Damage d) { return 1u << int(d); }

// What follows once the file is named.
enum class Then {
  Any,      // the program ends, or plays on
  PlaysOn,  // the mission is played all the same
  Refused,  // the mission is not played: its results screen says it could not be read
};

// Files damaged together: files whose damage the game plays on through share a run.
struct Row {
  std::vector<std::string> files;
  unsigned silent = 0;  // the damages that may pass without a word, the mission played
  Then then = Then::Any;
  const char* when_missing = nullptr;  // what names the file's absence instead of its name
  const char* set = nullptr;  // rows of files one loader reads in one place
  std::optional<Then> then_missing = {};  // what follows the file's absence, when not `then`
  const char* silent_file = nullptr;  // the one file `silent` is for, when not every file
};

// Whether row `i` of a set of `n` meets the damage FAULTS[k] in a sanitized run.
bool shares(size_t i, size_t n, size_t k) {
  return n >= SANITIZED_KINDS ? i % SANITIZED_KINDS == k : i == k % n;
}

std::vector<std::string> under(const std::string& folder, std::vector<std::string> names, const char* suffix) {
  for (std::string& n : names) n = folder + "/" + n + suffix;
  return names;
}

std::vector<Row> start_up_rows() {
  const unsigned MISSING = bit(Damage::Missing), EMPTY = bit(Damage::Empty), CUT = bit(Damage::Cut),
                 RANDOM = bit(Damage::Random);
  std::vector<Row> rows = {
      // Options and settings: lines that are no option are passed over; a settings file
      // missing, short or of no known version leaves the settings as they are or the defaults,
      // and any nine words are options.
      {{"vdrake.ini"}, MISSING | EMPTY | CUT | RANDOM, Then::PlaysOn},
      {{"player.cfg"}, MISSING | EMPTY | CUT | RANDOM, Then::PlaysOn},
      {{"options.cfg"}, MISSING | RANDOM, Then::PlaysOn},
      // Without the list the data is looked for in the start directory, where it is not; a
      // short list repeats its last folder.
      {{"dir.flt"}, CUT, Then::Any},
      {{"hmiset.cfg"}},
      {{"GAMEDATA/polys/world1.pol"}},
      // Pages without a header: any bytes are texels.
      {{"GAMEDATA/textures/texlib.tex"}, RANDOM},
      {{"GAMEDATA/graphics/font.pcx"}, 0, Then::Any, nullptr, "fonts"},
      {{"GAMEDATA/graphics/svgafont.pcx"}, 0, Then::Any, nullptr, "fonts"},
      // A film that is not there is not played; the player stops the title's films before
      // they reach a cut.
      {under("GAMEDATA/MOVIES", {"intro", "film7"}, ".mve"), MISSING | CUT, Then::PlaysOn},
      // The sounds of the screens and the mission, in one run: one missing is named and not
      // played; any bytes are a raw sample, a cut one plays what it holds.
      {under("GAMEDATA/SOUND8",
             {"button1", "space1",  "puwepn1", "dropwpen", "scr_wr",  "compclk", "exp2",    "exp6",    "dooropen",
              "smlasr2", "smlasr3", "smlasr4", "misgrnd",  "smmiss2", "enemy3",  "bot1_09", "lhitp3",  "cock01",
              "bot1_03", "bot1_02", "bot1_11", "bot1_12",  "bot1_06", "pr3f",    "impact2", "button3", "bad05",
              "bad02",   "bldexpl1", "smgat1", "smgat4",   "smgat3",  "smgat2",  "dryspin"},
             ".wav"),
       CUT | RANDOM, Then::PlaysOn},
  };
  // Any words of an animation set are held to their ranges.
  for (const std::string& f : under("GAMEDATA/animate",
                                    {"biped0", "biped1", "biped2", "biped3", "biped4", "mantis", "player0",
                                     "player1", "player2", "player3", "player4", "player5", "player6", "player7",
                                     "quadped0", "quadped1", "quadped2", "scorpion", "seeth", "worker0"},
                                    ".ani"))
    rows.push_back({{f}, RANDOM, Then::Any, nullptr, "animations"});
  return rows;
}

// The mission's tables that give their row count on their first line.
std::vector<std::string> counted_tables() {
  return under("GAMEDATA/world_1/miss1", {"trig", "time", "winc", "0bot", "1bot"}, ".dat");
}

// A table that ends before its count, or inside its last row, is as damaged as one that cannot
// be read: each one alone, so that every reader is seen to refuse it.
std::vector<Row> cut_table_rows() {
  std::vector<Row> rows;
  for (const std::string& f : counted_tables()) rows.push_back({{f}, 0, Then::Refused});
  return rows;
}

// A last row without its ';' would take its last number from elsewhere: every reader refuses
// its table, and names the row (checked by its words), all in one run.
std::vector<Row> unended_table_rows() { return {{counted_tables(), 0, Then::Refused}}; }

// What names the last counted row of `table` (its bytes) as one that ends early.
std::string last_row_ends_early(const std::string& name, const std::string& table) {
  const std::string count = std::to_string(std::stoi(table.substr(7, 2)));
  return name + " row " + count + " of its " + count + " ends early";
}

std::vector<Row> mission_rows() {
  const unsigned MISSING = bit(Damage::Missing), EMPTY = bit(Damage::Empty), CUT = bit(Damage::Cut),
                 RANDOM = bit(Damage::Random);
  std::vector<Row> rows = {
      // As the settings of the start-up; the stereo values are held to what the views can use.
      {{"graphix.cfg"}, MISSING | RANDOM, Then::PlaysOn},
      {{"stereo.cfg"}, MISSING | EMPTY | CUT | RANDOM, Then::PlaysOn},
      {under("GAMEDATA/MOVIES", {"film4", "film18"}, ".mve"), MISSING, Then::PlaysOn},
      // A voice cue that is not there is not registered, nor are the numbered ones after it;
      // any bytes are a raw sample.
      {{"GAMEDATA/CUES/W1M1T1.wav"}, MISSING | CUT | RANDOM, Then::PlaysOn, nullptr, "cues"},
      {{"GAMEDATA/CUES/W1M1T2.wav"}, MISSING | CUT | RANDOM, Then::PlaysOn, nullptr, "cues"},
      {under("GAMEDATA/CUES", {"W1M1T3", "W1M1WIN", "W1M1LOS"}, ".wav"), MISSING | CUT | RANDOM, Then::PlaysOn,
       nullptr, "cues"},
      // A table that is there but cannot be read, or ends before its count, leaves a mission that
      // cannot be won or lost as it was made. Without its events or timed events a mission plays
      // on, said on the console; a missing script leaves its slot as it was, said when a unit
      // follows it (the mission's units follow script 1, none script 0); without its objectives
      // it would be complete at once, and is not played.
      {under("GAMEDATA/world_1/miss1", {"trig", "time"}, ".dat"), 0, Then::Refused, nullptr, nullptr, Then::PlaysOn},
      {{"GAMEDATA/world_1/miss1/winc.dat"}, 0, Then::Refused},
      {under("GAMEDATA/world_1/miss1", {"0bot", "1bot"}, ".dat"), MISSING, Then::Refused, nullptr, nullptr,
       Then::PlaysOn, "0bot.dat"},
      {{"GAMEDATA/world_1/miss1/miss.mis"}, 0, Then::Refused},
      {{"GAMEDATA/world_1/miss1/cues.txt"}, MISSING | EMPTY | CUT, Then::PlaysOn},
      {{"GAMEDATA/world_1/miss1/topo.pcx"}, 0, Then::Any, nullptr, "terrain"},
      {{"GAMEDATA/world_1/miss1/topc.pcx"}, 0, Then::Any, nullptr, "terrain"},
      // A building without its files is drawn without its tree, or takes another's layout, or
      // stands as a bare body, said on the console.
      {under("GAMEDATA/bot", {"build100", "build162"}, ".bsp"), 0, Then::PlaysOn, nullptr, "buildings"},
      {under("GAMEDATA/bot", {"build100", "build162"}, ".bui"), 0, Then::PlaysOn, nullptr, "buildings"},
      {under("GAMEDATA/bot", {"build100", "build162"}, ".ebt"), MISSING, Then::PlaysOn, nullptr, "buildings"},
  };
  for (const char* f : {"cweap", "expl64", "weapons"})
    rows.push_back({{std::string("GAMEDATA/bitmaps/") + f + ".lib"}, 0, Then::Any, nullptr, "bitmaps"});
  for (const char* f : {"spacstat", "spacexit", "shiproom", "trandrop", "sky0", "cock3201", "tacVGA"})
    rows.push_back({{std::string("GAMEDATA/SCREENS/") + f + ".pcx"}, 0, Then::Any, nullptr, "pictures"});
  // Any bytes are a palette.
  for (const char* f : {"spacstat", "shiproom", "trandrop", "sky0"})
    rows.push_back({{std::string("GAMEDATA/SCREENS/") + f + ".pal"}, RANDOM, Then::Any, nullptr, "palettes"});
  return rows;
}

// A part of the table under one damage: its own test, so that the parts run side by side.
struct Part {
  Damage damage;
  bool mission;  // the files the mission opens, else those of the start-up
};

void PrintTo(const Part& part, std::ostream* out) {
  *out << damage_name(part.damage) << (part.mission ? " in the mission" : " at start-up");
}

// Every damage on every file, and the counted tables cut after their first row and inside
// their last, and their last row without its ';'.
std::vector<Part> parts() {
  std::vector<Part> all;
  for (Damage d : FAULTS)
    for (bool mission : {false, true}) all.push_back({d, mission});
  all.push_back({Damage::FirstRow, true});
  all.push_back({Damage::LastRowCut, true});
  all.push_back({Damage::LastRowUnended, true});
  return all;
}

std::string part_name(const testing::TestParamInfo<Part>& info) {
  const char* names[] = {"",       "",       "",     "",           "",         "Empty",
                         "Cut",    "Random", "FirstRowOnly",       "CutInsideItsLastRow",
                         "LastRowWithoutItsSemicolon",
                         "Missing", "Sparse", "Fifo", "Folder",    "Endless"};
  return std::string(names[int(info.param.damage)]) + (info.param.mission ? "InTheMission" : "AtStartUp");
}

size_t kind_of(Damage d) { return size_t(std::find(std::begin(FAULTS), std::end(FAULTS), d) - std::begin(FAULTS)); }

// The damages that reach a loader: a sanitizer can catch what it does with them.
bool read_by_a_loader(Damage d) {
  return d == Damage::FirstRow || d == Damage::LastRowCut || d == Damage::LastRowUnended ||
         kind_of(d) < SANITIZED_KINDS;
}

class FaultTable : public DamagedRun, public testing::WithParamInterface<Part> {
 protected:
  void SetUp() override {
    if (ADDRESS_SANITIZED && !read_by_a_loader(GetParam().damage))
      GTEST_SKIP() << "refused at the open: run in the normal build";
    DamagedRun::SetUp();
    // The stereo settings are read when a mission starts; the starter set has none. The
    // values a first start has.
    std::string stereo;
    for (int32_t v : {1, 5, 10, 120, 1})
      for (int i = 0; i < 4; ++i) stereo += char(uint32_t(v) >> (8 * i));
    vd_test::write_fixture(start_ / "stereo.cfg", stereo);
  }
};

}  // namespace

TEST_P(FaultTable, EveryFileEndsInTimeNamedOrPlaysOn) {
  const Damage damage = GetParam().damage;
  const size_t kind = kind_of(damage);
  const bool cut_table = damage == Damage::FirstRow || damage == Damage::LastRowCut;
  const std::vector<Row> rows = cut_table                              ? cut_table_rows()
                                : damage == Damage::LastRowUnended ? unended_table_rows()
                                : GetParam().mission                   ? mission_rows()
                                                                       : start_up_rows();
  std::map<std::string, size_t> set_sizes, set_index;
  for (const Row& row : rows)
    if (row.set) ++set_sizes[row.set];
  for (const Row& row : rows) {
    const bool shared_out = row.set && !shares(set_index[row.set]++, set_sizes[row.set], kind);
    if (ADDRESS_SANITIZED && shared_out) continue;
    std::vector<Case> cases;
    for (const std::string& f : row.files) cases.push_back({f, damage});
    SCOPED_TRACE(describe(cases[0]) + (cases.size() > 1 ? " and " + std::to_string(cases.size() - 1) + " more" : ""));
    // Every run takes the main road to the mission, so that what the start-up lets pass meets
    // the screens and the mission that use it.
    const int code = run_damaged(cases, LAUNCH_FIRST_MISSION, MISSION_OPEN);
    expect_clean_end(code);
    bool named_all = true;
    for (const std::string& f : row.files) {
      const std::string name = fs::path(f).filename().string();
      const bool silent_allowed = (row.silent & bit(damage)) && (!row.silent_file || name == row.silent_file);
      std::string wanted = name;
      if (no_file(damage)) wanted += " is not a file";
      if (damage == Damage::Missing && row.when_missing) wanted = row.when_missing;
      if (damage == Damage::LastRowUnended) wanted = last_row_ends_early(name, read_all(start_ / f));
      const bool named = said(wanted);
      named_all = named_all && named;
      EXPECT_TRUE(named || silent_allowed) << "no mention of " << wanted << output();
    }
    const Then then = damage == Damage::Missing && row.then_missing ? *row.then_missing : row.then;
    if (!named_all) {
      EXPECT_TRUE(played()) << "passed without a word, but the mission was not played" << output();
    } else if (then == Then::PlaysOn) {
      EXPECT_TRUE(played()) << "named, but the mission was not played" << output();
    } else if (then == Then::Refused) {
      EXPECT_TRUE(refused(row.files)) << "named, but the results screen does not say so" << output();
      EXPECT_FALSE(played()) << "named and refused, but the mission was played" << output();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, testing::ValuesIn(parts()), part_name);

namespace {

class CorruptMission : public DamagedRun {};

}  // namespace

TEST_F(CorruptMission, ATableOrLayoutThatCannotBeReadEndsTheMissionBeforePlayNamingIt) {
  // Contents the fault table does not make: zeros, a count that is no number, a layout with
  // nothing placed. The mission could not be won or lost as it was made.
  const std::string folder = "GAMEDATA/world_1/miss1/";
  const Case cases[] = {
      {folder + "winc.dat", Damage::Replace, 0, 0, 0, "winc.dat is not text", std::string(300, '\0')},
      {folder + "time.dat", Damage::Replace, 0, 0, 0, "time.dat has no row count", "no count\r\n"},
      {folder + "miss.mis", Damage::Replace, 0, 0, 0, "miss.mis holds only zeros", std::string(216, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const int code = run_damaged({c}, LAUNCH_FIRST_MISSION, MISSION_OPEN);
    EXPECT_EQ(code, 0) << output();
    expect_clean_end(code);
    EXPECT_TRUE(said(c.names)) << output();
    EXPECT_TRUE(refused({c.file})) << output();
    EXPECT_FALSE(played()) << output();
  }
}

// Mission 1's timed events with the last row's ';' lost and its line end kept ("4,5" for the
// pickup drop at minute 4): the mission is refused, naming the row, not played as another. The
// debriefing that follows the results says what they said, not the mission's loss text (its
// "Repair, rearm and try again"): a retry cannot work until the file is mended.
TEST_F(CorruptMission, ARefusedMissionsDebriefingSaysWhatItsResultsSaid) {
  const std::string file = "GAMEDATA/world_1/miss1/time.dat";
  const std::string named = last_row_ends_early("time.dat", read_all(start_ / file));
  // The results show by the mission's first frame's time; the exit key leaves them.
  const std::string to_debriefing = "8 key Escape down\n8.1 key Escape up\n";
  const int code = run_damaged({{file, Damage::LastRowUnended}}, LAUNCH_FIRST_MISSION + to_debriefing, 9.5);
  EXPECT_EQ(code, 0) << output();
  expect_clean_end(code);
  EXPECT_TRUE(said(named)) << named << output();
  EXPECT_TRUE(refused({file})) << output();
  EXPECT_FALSE(played()) << output();
  bool debriefed = false, told = false, loss_told = false;
  for (const programrun::LoggedText& t : log_) {
    debriefed |= t.x == 40 && t.y == 60 && t.text == "Mission Debriefing";
    told |= t.x == 40 && t.y == 85 && t.text.rfind("Could not read time.dat in ", 0) == 0 &&
            t.text.find("world_1\\miss1") != std::string::npos;
    loss_told |= t.text.find("try again") != std::string::npos;
  }
  EXPECT_TRUE(debriefed) << output();
  EXPECT_TRUE(told) << output();
  EXPECT_FALSE(loss_told) << output();
}
