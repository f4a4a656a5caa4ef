// INI reader: opening, section and key search, value tokens, write-back.
#include "platform/ini.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "machine/dosfs.h"
#include "tests/support/fixture_file.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The destination is preset to this value, so a failed read can be shown to leave it as it was.
constexpr int32_t UNTOUCHED = 0x5A5A5A5A;

class IniTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dosfs_init(); }

  void SetUp() override {
    // The process id plus a per-process counter gives every test its own folder, so concurrent
    // runs of the binary do not share files.
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("vd-ini-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Closes a file that a test left open. Tests that close it themselves leave text null.
    if (ini_.text) ini_close(ini_);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  // Writes `bytes` to hmiset.cfg in the test's folder and returns its absolute path.
  std::string write(const std::string& bytes, const char* name = "hmiset.cfg") {
    fs::path p = dir_ / name;
    vd_test::write_fixture(p, bytes);
    return p.string();
  }
  std::string read(const std::string& path) {
    return read_file(path);
  }
  // A failed ASSERT in this void helper returns only from the helper, not from the test that
  // called it.
  void open(const std::string& bytes) { ASSERT_EQ(ini_open(ini_, write(bytes).c_str()), 1); }

  fs::path dir_;
  IniFile ini_;
};

TEST_F(IniTest, OpenLoadsWholeFileWithSpareRoomAndClearsModified) {
  const std::string text = "[DIGITAL]\r\nDeviceIRQ=7\r\n";
  // The flag is preset so the check below proves that opening clears it.
  ini_.flags = INI_MODIFIED;
  std::string path = write(text);
  ASSERT_EQ(ini_open(ini_, path.c_str()), 1);
  EXPECT_EQ(ini_.flags & INI_MODIFIED, 0);
  EXPECT_STREQ(ini_.file_name, path.c_str());
  ASSERT_EQ(ini_.length, text.size());
  // The buffer holds the text plus 1024 spare bytes.
  EXPECT_EQ(ini_.capacity, text.size() + 1024);
  EXPECT_EQ(std::string(ini_.text, ini_.length), text);
  // The text is NUL-terminated at its length.
  EXPECT_EQ(ini_.text[ini_.length], '\0');
  EXPECT_EQ(ini_close(ini_), 1);
  // Closing frees the buffer and sets text to null.
  EXPECT_EQ(ini_.text, nullptr);
}

TEST_F(IniTest, OpenFailsForMissingFileAndOverlongName) {
  EXPECT_EQ(ini_open(ini_, (dir_ / "hmiset.cfg").string().c_str()), 0);
  EXPECT_EQ(ini_.text, nullptr);

  // The file exists, but its 150-character name inside the temp folder is refused, and open
  // returns 0.
  std::string name = write("[DIGITAL]\r\n", std::string(150, 'a').c_str());
  EXPECT_EQ(ini_open(ini_, name.c_str()), 0);
  EXPECT_EQ(ini_.text, nullptr);
}

TEST_F(IniTest, FileThatNeverEndsOrIsFarTooLargeDoesNotOpen) {
  // A link to an endless device opened before as an empty text.
  const fs::path endless = dir_ / "endless.cfg";
  fs::create_symlink("/dev/zero", endless);
  // Opening refuses the endless device rather than reading it forever.
  EXPECT_EQ(ini_open(ini_, endless.string().c_str()), 0);
  EXPECT_EQ(ini_.text, nullptr);
  const std::string big = "[DIGITAL]\r\nDeviceIRQ=7\r\n";
  // One byte over INI_MAX_BYTES is refused; exactly INI_MAX_BYTES opens below.
  EXPECT_EQ(ini_open(ini_, write(big + std::string(INI_MAX_BYTES - big.size() + 1, ' ')).c_str()), 0);
  EXPECT_EQ(ini_.text, nullptr);
  // At the limit it still opens.
  ASSERT_EQ(ini_open(ini_, write(big + std::string(INI_MAX_BYTES - big.size(), ' ')).c_str()), 1);
  int32_t irq = 0;
  ASSERT_EQ(ini_find_section(ini_, "DIGITAL"), 1);
  // The trailing blanks do not get in the way of reading the section.
  EXPECT_EQ(ini_get_int(ini_, "DeviceIRQ", &irq), 1);
  EXPECT_EQ(irq, 7);
}

TEST_F(IniTest, EmptyFileOpensButHoldsNothing) {
  open("");
  EXPECT_EQ(ini_.length, 0u);
  // Empty text still gets the 0 + 1024 spare bytes.
  EXPECT_EQ(ini_.capacity, 1024u);
  int32_t v = UNTOUCHED;
  EXPECT_EQ(ini_find_section(ini_, "DIGITAL"), 0);
  EXPECT_EQ(ini_get_int(ini_, "DeviceID", &v), 0);
  EXPECT_EQ(v, UNTOUCHED);
}

TEST_F(IniTest, SectionNamesMatchWholeAndCaseSensitive) {
  // "DIGITAL" is found inside "[[DIGITAL]" through its second bracket. A name must be followed at
  // once by ']' (DIGI fails), case counts, and text after the bracket (as in [MIDI] comment) is
  // allowed.
  open("; sound\r\n[[DIGITAL]\r\nDeviceID=1\r\n[DIGITALX]\r\n[MIDI] comment\r\nDeviceID=2\r\n");
  struct Case {
    const char* name;
    int found;
  } cases[] = {
      {"DIGITAL", 1}, {"digital", 0}, {"DIGI", 0}, {"DIGITALX", 1}, {"DIGITALXY", 0},
      {"MIDI", 1},    {"MID", 0},     {"", 0},     {"DIGITAL]", 0}, {"SOUND", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini_find_section(ini_, c.name), c.found) << c.name;
}

TEST_F(IniTest, SectionBodyStartsAfterHeaderLineAndFailedSearchKeepsIt) {
  const std::string text = "[A]\r\nK=1\r\n[MIDI] trailing\r\nK=2\r\n";
  open(text);
  ASSERT_EQ(ini_find_section(ini_, "MIDI"), 1);
  size_t header = text.find("[MIDI]");
  // section_offset is the offset of the header's '['. section points past the rest of that line
  // and its CR LF.
  EXPECT_EQ(ini_.section_offset, header);
  EXPECT_EQ(ini_.section, ini_.text + text.find("K=2"));

  // A failed search leaves the earlier section in place, so K still reads 2.
  EXPECT_EQ(ini_find_section(ini_, "NONE"), 0);
  int32_t v = UNTOUCHED;
  EXPECT_EQ(ini_get_int(ini_, "K", &v), 1);
  EXPECT_EQ(v, 2);
}

TEST_F(IniTest, KeysAreNotReadBeforeAnySectionIsFound) {
  open("K=1\r\n");
  int32_t v = UNTOUCHED;
  // Until a section is found, no key is read, even one that is present.
  EXPECT_EQ(ini_get_int(ini_, "K", &v), 0);
  EXPECT_EQ(v, UNTOUCHED);
}

// One section of CR LF lines; every key's result, and the destination left alone on failure.
// A token whose second character is 'x' is hexadecimal (at most 8 digits, a non-digit counting
// as -1 at its place); any other is read as the run-time's decimal conversion reads it.
TEST_F(IniTest, ValueTokens) {
  open(
      "[DIGITAL]\r\n"
      "DeviceIRQ=7\r\n"
      "DeviceID=0x3f\r\n"
      "DevicePort = 0x220\r\n"
      "NoEquals 5\r\n"
      "Empty=\r\n"
      "Blanks=   \r\n"
      "Comma=,3\r\n"
      "Neg=-12\r\n"
      "Plus=+3\r\n"
      "Upper=0XFF\r\n"
      "Lower=0xabcdef\r\n"
      "AllOnes=0xFFFFFFFF\r\n"
      "NineDigits=0x123456789\r\n"
      "HexNoDigits=0x\r\n"
      "Letters=abc\r\n"
      "BadHex=0xZZ\r\n"
      "HexGap=0x2G0\r\n"
      "Trailing=12abc\r\n"
      "Comment=7;irq\r\n"
      "CommentAfter=5 ;port\r\n"
      "OneX=1x5\r\n"
      "SignOnly=-\r\n"
      "TooBig=2147483648\r\n"
      "Largest=2147483647\r\n"
      "Smallest=-2147483648\r\n"
      "TooSmall=-2147483649\r\n"
      "Tabbed=9\t; irq\r\n"
      "LeadTab=\t4\r\n"
      "List=4 , 5\r\n"
      "Len31=0000000000000000000000000000031\r\n"
      "Len32=00000000000000000000000000000032\r\n"
      "Dma=1\r\n");
  ASSERT_EQ(ini_find_section(ini_, "DIGITAL"), 1);
  struct Case {
    const char* key;
    int found;
    int32_t value;
  } cases[] = {
      {"DeviceID", 1, 63},
      {"DeviceIRQ", 1, 7},
      {"DevicePort", 1, 544},
      {"Device", 1, 7},  // first occurrence wins, also as the start of a longer name
      {"NoEquals", 0, 0},
      {"Empty", 0, 0},
      {"Blanks", 0, 0},
      {"Comma", 0, 0},
      {"Neg", 1, -12},
      {"Plus", 1, 3},
      {"Upper", 1, 0},  // 'X' is not 'x': decimal, which stops at the X
      {"Lower", 1, 0xabcdef},
      {"AllOnes", 1, -1},
      {"NineDigits", 1, 0x12345678},  // the first eight digits
      {"HexNoDigits", 1, 0},
      {"Letters", 1, 0},
      {"BadHex", 1, -1 * 16 + -1},
      {"HexGap", 1, 2 * 256 - 1 * 16 + 0},
      {"Trailing", 1, 12},
      {"Comment", 1, 7},
      {"CommentAfter", 1, 5},
      {"OneX", 1, 5},
      {"SignOnly", 1, 0},
      {"TooBig", 1, INT32_MIN},  // 2^31 taken modulo 2^32
      {"Largest", 1, 2147483647},
      {"Smallest", 1, INT32_MIN},
      {"TooSmall", 1, 2147483647},  // -(2^31 + 1) modulo 2^32
      {"Tabbed", 1, 9},
      {"LeadTab", 1, 4},
      {"List", 1, 4},
      {"Len31", 1, 31},
      {"Len32", 1, 3},  // only the first 31 characters are the token
      {"Missing", 0, 0},
      {"dma", 0, 0},
  };
  for (const Case& c : cases) {
    int32_t v = UNTOUCHED;
    EXPECT_EQ(ini_get_int(ini_, c.key, &v), c.found) << c.key;
    // On failure the value must still be UNTOUCHED.
    EXPECT_EQ(v, c.found ? c.value : UNTOUCHED) << c.key;
  }
}

TEST_F(IniTest, ListCursorStopsAfterBlanksAndOneComma) {
  open("[S]\r\nList=4 , 5\r\n");
  ASSERT_EQ(ini_find_section(ini_, "S"), 1);
  int32_t v = 0;
  ASSERT_EQ(ini_get_int(ini_, "List", &v), 1);
  ASSERT_NE(ini_.list_cursor, nullptr);
  // After "4" the cursor skips " ," and stops on the blank before 5.
  EXPECT_EQ(*ini_.list_cursor, ' ');
  EXPECT_EQ(ini_.list_cursor[1], '5');
}

TEST_F(IniTest, KeyOnlyInLaterSectionIsNotFound) {
  open("[DIGITAL]\r\nDeviceID=0x3f\r\n[MIDI]\r\nDeviceID=0xa\r\nMidiOnly=3\r\n");
  int32_t v = UNTOUCHED;
  ASSERT_EQ(ini_find_section(ini_, "DIGITAL"), 1);
  // The key search ends at the next header, so MidiOnly in MIDI is not found from DIGITAL.
  EXPECT_EQ(ini_get_int(ini_, "MidiOnly", &v), 0);
  EXPECT_EQ(v, UNTOUCHED);
  ASSERT_EQ(ini_find_section(ini_, "MIDI"), 1);
  EXPECT_EQ(ini_get_int(ini_, "DeviceID", &v), 1);
  // 0xa is hexadecimal 10.
  EXPECT_EQ(v, 10);
  EXPECT_EQ(ini_get_int(ini_, "MidiOnly", &v), 1);
  EXPECT_EQ(v, 3);
}

// Files with bare LF line ends: a value ends at the LF, and a line without '=' does not take
// the next line's value.
TEST_F(IniTest, LineFeedOnlyFile) {
  open("[DIGITAL]\nDeviceIRQ=7\nDeviceID=0x3f\nNoEquals 5\nOther=3\nEmpty=\nAfter=8\n");
  ASSERT_EQ(ini_find_section(ini_, "DIGITAL"), 1);
  int32_t v = UNTOUCHED;
  EXPECT_EQ(ini_get_int(ini_, "DeviceIRQ", &v), 1);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(ini_get_int(ini_, "DeviceID", &v), 1);
  EXPECT_EQ(v, 63);
  v = UNTOUCHED;
  // The search does not run on from "NoEquals 5" into the next line's "Other=3".
  EXPECT_EQ(ini_get_int(ini_, "NoEquals", &v), 0);
  // The empty value does not take "8" from the line after it.
  EXPECT_EQ(ini_get_int(ini_, "Empty", &v), 0);
  EXPECT_EQ(v, UNTOUCHED);
}

TEST_F(IniTest, TextEndingWithoutLineEnd) {
  struct Case {
    const char* text;
    const char* key;
    int found;
    int32_t value;
  } cases[] = {
      {"[S]\r\nK=12", "K", 1, 12},
      {"[S]\r\nK=", "K", 0, 0},
      {"[S]\r\nK", "K", 0, 0},
      {"[S]\r\nKe", "Key", 0, 0},
      {"[S]", "K", 0, 0},
      {"[S]\r\n", "K", 0, 0},
  };
  for (const Case& c : cases) {
    open(c.text);
    ASSERT_EQ(ini_find_section(ini_, "S"), 1) << c.text;
    int32_t v = UNTOUCHED;
    EXPECT_EQ(ini_get_int(ini_, c.key, &v), c.found) << c.text;
    EXPECT_EQ(v, c.found ? c.value : UNTOUCHED) << c.text;
    // ini_ is reused for each case, so it is closed before the next open.
    ini_close(ini_);
  }
}

// Whatever lies in the buffer's spare room after the text is never read as text.
TEST_F(IniTest, NothingIsReadPastTheText) {
  open("[S]\r\nK=12");
  const char spare[] = "345\r\nZ=1\r\n[T]\r\nZ=2\r\n";
  static_assert(sizeof spare <= 1024);
  // The memcpy overwrites the NUL at text[length]. If reads ignored the length, K would come out
  // as 12345 and T and Z would be found.
  std::memcpy(ini_.text + ini_.length, spare, sizeof spare);

  int32_t v = UNTOUCHED;
  EXPECT_EQ(ini_find_section(ini_, "T"), 0);
  ASSERT_EQ(ini_find_section(ini_, "S"), 1);
  EXPECT_EQ(ini_get_int(ini_, "K", &v), 1);
  EXPECT_EQ(v, 12);
  v = UNTOUCHED;
  EXPECT_EQ(ini_find_key(ini_, "Z"), 0);
  EXPECT_EQ(ini_get_int(ini_, "Z", &v), 0);
  EXPECT_EQ(v, UNTOUCHED);
  ini_close(ini_);

  // A header on the text's last line: its section is empty.
  open("[S]");
  const char after_header[] = "\r\nK=5\r\n";
  std::memcpy(ini_.text + ini_.length, after_header, sizeof after_header);
  ASSERT_EQ(ini_find_section(ini_, "S"), 1);
  // A header on the last line gives a section that starts at the text's end, so the K in the spare
  // room is not found.
  EXPECT_EQ(ini_.section, ini_.text + ini_.length);
  EXPECT_EQ(ini_find_key(ini_, "K"), 0);
}

TEST_F(IniTest, CloseWritesBackOnlyModifiedText) {
  const std::string text = "[S]\r\nK=1\r\n";
  std::string path = write(text);

  ASSERT_EQ(ini_open(ini_, path.c_str()), 1);
  // Index 7 is the value digit of "K=1". Without INI_MODIFIED, close writes nothing back.
  ini_.text[7] = '2';
  EXPECT_EQ(ini_close(ini_), 1);
  EXPECT_EQ(read(path), text);

  ASSERT_EQ(ini_open(ini_, path.c_str()), 1);
  ini_.text[7] = '3';
  // Only with INI_MODIFIED set does close write the changed text back.
  ini_.flags |= INI_MODIFIED;
  EXPECT_EQ(ini_close(ini_), 1);
  EXPECT_EQ(ini_.text, nullptr);
  EXPECT_EQ(read(path), "[S]\r\nK=3\r\n");
}

TEST_F(IniTest, CloseReportsFailedWriteBackAndStillFrees) {
  ASSERT_EQ(ini_open(ini_, write("[S]\r\n").c_str()), 1);
  std::string gone = (dir_ / "no-such-folder" / "hmiset.cfg").string();
  // Pointing file_name into a folder that does not exist makes the write-back fail. Close still
  // returns 0 after freeing the text, and the folder is not created.
  std::strcpy(ini_.file_name, gone.c_str());
  ini_.flags |= INI_MODIFIED;
  EXPECT_EQ(ini_close(ini_), 0);
  EXPECT_EQ(ini_.text, nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

}  // namespace
