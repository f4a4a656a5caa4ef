// The stand-in CD drive: the extensions' functions, device request headers and their status
// words, and the audio tracks the drive accepts.
#include "machine/cdrom.h"
#include "machine/dosfs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machine/machine.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Little-endian byte strings: u32 is the low half then the high half, so u32(16) is the bytes 10
// 00 00 00.
std::string u16(uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string u32(uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }

// The 16-byte format body; the byte rate is rate × channels × bits / 8, which for 44100 Hz stereo
// 16-bit is 176400 bytes a second.
std::string fmt_chunk(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
  return "fmt " + u32(16) + u16(tag) + u16(channels) + u32(rate) + u32(rate * channels * bits / 8) +
         u16(channels * bits / 8) + u16(bits);
}

// The RIFF size counts the four "WAVE" bytes plus every chunk after them.
std::string riff(const std::string& chunks) { return "RIFF" + u32(4 + uint32_t(chunks.size())) + "WAVE" + chunks; }

// Both addresses are multiples of 16, so each is reached as a segment (address >> 4) with offset
// 0.
constexpr uint32_t HEADER = 0x1000;    // linear address of the request header
constexpr uint32_t TRANSFER = 0x1100;  // and of its transfer area

class CdDrive : public testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_test_dir("vd_cdrom");
    // Track 02 of one second (75 sectors) and track 03 of half a second.
    write_file(dir / "track02.wav", riff(fmt_chunk(1, 2, 44100, 16) + "data" + u32(176400) + std::string(176400, '\0')));
    // 88200 bytes is 37.5 sectors of 2352 bytes (176400 / 75), so the track takes 38 sectors on
    // the disc.
    write_file(dir / "track03.wav", riff(fmt_chunk(1, 2, 44100, 16) + "data" + u32(88200) + std::string(88200, '\0')));
    MachineSettings s = headless_machine();
    s.cd_folder = dir.string();
    s.cd_drive = 'E';
    machine_init(s);
  }
  void TearDown() override {
    machine_shutdown();
    fs::remove_all(dir);
  }

  // Fills real-mode registers with AX, CX (the drive number, counted from A: as 0, so 4 is E:) and
  // ES:BX pointing at the header, then asks DPMI function 0300h to run real-mode interrupt 2Fh
  // with them; the registers come back as the interrupt left them.
  RealModeRegs call(uint16_t ax, uint16_t cx = 4) {
    RealModeRegs r{};
    r.eax = ax;
    r.ecx = cx;
    r.es = HEADER >> 4;
    r.ebx = 0;
    CpuRegs c;
    c.eax = 0x0300;
    c.ebx = 0x2F;
    c.es_edi = &r;
    int386x(0x31, c);
    return r;
  }
  // A request with `length` header bytes; the transfer area holds `block`.
  uint16_t request(uint8_t command, uint8_t length, std::string block = "", uint32_t a = 0, uint32_t b = 0) {
    uint8_t* h = conv_ptr(HEADER, 32);
    std::memset(h, 0, 32);
    h[0] = length;
    h[2] = command;
    if (command == 3 || command == 12) {
      std::string far = u32((TRANSFER >> 4) << 16);
      std::memcpy(h + 14, far.data(), 4);
      std::string n = u16(uint32_t(block.size()));
      std::memcpy(h + 18, n.data(), 2);
      std::memcpy(conv_ptr(TRANSFER, 16), block.data(), block.size());
    } else if (command == 131) {
      std::memcpy(h + 20, u32(a).data(), 4);
    } else if (command == 132) {
      std::memcpy(h + 14, u32(a).data(), 4);
      std::memcpy(h + 18, u32(b).data(), 4);
    }
    call(0x1510);
    // The status word is header bytes 3 and 4, low byte first.
    return static_cast<uint16_t>(h[3] | h[4] << 8);
  }
  const uint8_t* transfer() { return conv_ptr(TRANSFER, 16); }

  fs::path dir;
};

}  // namespace

TEST_F(CdDrive, AnswersTheInstallCheckAndOnlyItsOwnLetter) {
  RealModeRegs r = call(0x1500);
  EXPECT_EQ(r.ebx & 0xFFFF, 1u);
  EXPECT_EQ(r.ecx & 0xFFFF, 4u);  // E:
  // The same request for D: (CX 3) is refused with the carry flag set and AX 000Fh.
  r = call(0x1510, 3);
  EXPECT_TRUE(r.flags & CARRY_FLAG);
  EXPECT_EQ(r.eax & 0xFFFF, 0x000Fu);

  // Without a cd_folder the install check reports a drive count of zero.
  machine_init(headless_machine());  // no disc folder: no drive
  r = call(0x1500);
  EXPECT_EQ(r.ebx & 0xFFFF, 0u);
}

TEST_F(CdDrive, RequestHeaders) {
  // Track 02 starts at 4500 (Red Book 01:02:00), track 03 at 4575 (01:03:00), lead-out 4613
  // (01:03:38).
  struct Case {
    const char* what;
    uint8_t command, length;
    std::string block;
    uint16_t status;
    std::string answer;
  } cases[] = {
      {"disk info", 3, 26, std::string("\x0A\0\0\0\0\0\0", 7), 0x0100, std::string("\x0A\x01\x03\x26\x03\x01\x00", 7)},
      {"track 02", 3, 26, std::string("\x0B\x02\0\0\0\0\0", 7), 0x0100, std::string("\x0B\x02\x00\x02\x01\x00\x00", 7)},
      {"track 01", 3, 26, std::string("\x0B\x01\0\0\0\0\0", 7), 0x0100, std::string("\x0B\x01\x00\x02\x00\x00\x40", 7)},
      {"track 04", 3, 26, std::string("\x0B\x04\0\0\0\0\0", 7), 0x810C, ""},
      {"channels", 3, 26, std::string("\x04\0\0\0\0\0\0\0\0", 9), 0x0100,
       std::string("\x04\x00\xFF\x01\xFF\x02\x00\x03\x00", 9)},
      {"head", 3, 26, std::string("\x01\x00\0\0\0\0", 6), 0x0100, std::string("\x01\x00\x00\x00\x00\x00", 6)},
      {"short header", 3, 13, std::string("\x0A\0\0\0\0\0\0", 7), 0x810C, ""},
      {"unknown IOCTL", 3, 26, std::string("\x63\0", 2), 0x8103, ""},
      {"unknown command", 7, 13, "", 0x8103, ""},
  };
  // Each Red Book time is the sector plus 150: 4500 + 150 = 4650 frames = 62 s at 75 frames a
  // second = 01:02:00. The lead-out, 4613, is 4575 plus track 03's 38 sectors.
  for (const Case& c : cases) {
    EXPECT_EQ(request(c.command, c.length, c.block), c.status) << c.what;
    // Error cases give no answer, so only their status word is checked.
    if (!c.answer.empty()) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(transfer()), c.answer.size()), c.answer) << c.what;
    }
  }
}

TEST_F(CdDrive, PlaysAtSeventyFiveSectorsASecond) {
  // 0x0300 is the 0x0100 of a finished request with bit 9 added while the audio plays.
  EXPECT_EQ(request(132, 22, "", 4500, 75), 0x0300);  // busy while it plays
  machine_advance_us(400000);
  EXPECT_EQ(request(3, 26, std::string("\x01\x00\0\0\0\0", 6)), 0x0300);
  // 0.4 s at 75 sectors a second moves the head 30 sectors: 4500 + 30 = 4530.
  EXPECT_EQ(transfer()[2] | transfer()[3] << 8, 4530);
  EXPECT_EQ(request(3, 26, std::string("\x01\x01\0\0\0\0", 6)), 0x0300);  // Red Book 01:02:30
  // The time comes back as frame, second, minute: 0x1E = 30, 0x02 = 2, 0x01 = 1, from 4530 + 150 =
  // 4680 = 62 s and 30 frames.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(transfer()) + 2, 3), std::string("\x1E\x02\x01", 3));
  machine_advance_us(700000);  // the play has ended at its last sector
  // After 1.1 s in all, the 75-sector play is over: the busy bit is clear and the head rests at
  // 4500 + 75 = 4575.
  EXPECT_EQ(request(3, 26, std::string("\x01\x00\0\0\0\0", 6)), 0x0100);
  EXPECT_EQ(transfer()[2] | transfer()[3] << 8, 4575);
  EXPECT_EQ(request(132, 22, "", 4500, 75), 0x0300);
  EXPECT_EQ(request(133, 13), 0x0100);  // stop
  EXPECT_FALSE(cdrom_playing());
  EXPECT_EQ(request(131, 24, "", 4560), 0x0100);  // seek
  EXPECT_EQ(cdrom_head_sector(), 4560u);
}

TEST_F(CdDrive, WithoutADiscRequestsAreNotReady) {
  ASSERT_EQ(cdrom_script_command("cd eject", true), "");
  // With the disc out, both the IOCTL and the play return 0x8102, and names on E: no longer map to
  // a host path.
  EXPECT_EQ(request(3, 26, std::string("\x0A\0\0\0\0\0\0", 7)), 0x8102);
  EXPECT_EQ(request(132, 22, "", 4500, 75), 0x8102);
  EXPECT_EQ(dos_host_path("E:\\track02.wav"), "");
  ASSERT_EQ(cdrom_script_command("cd insert", true), "");
  EXPECT_EQ(request(3, 26, std::string("\x0A\0\0\0\0\0\0", 7)), 0x0100);
  // "cd open" is not a command the drive takes, so it gets back a non-empty error text.
  EXPECT_NE(cdrom_script_command("cd open", false), "");
}

// Only PCM (tag 1), stereo, 44100 Hz and 16-bit are accepted. The data offset is 12 RIFF bytes +
// 24 format bytes + 8 data-header bytes = 44. A 3-byte LIST chunk padded to 4 adds 8 + 4, giving
// 56. A data size larger than the file is cut to the 8 bytes present.
TEST_F(CdDrive, AcceptsOnlyCdAudioTracks) {
  std::string pcm = fmt_chunk(1, 2, 44100, 16);
  struct Case {
    const char* what;
    std::string bytes;
    uint64_t file_size;  // 0: the bytes' own size
    bool ok;
    uint32_t offset, length;
  } cases[] = {
      {"plain", riff(pcm + "data" + u32(8) + std::string(8, 'x')), 0, true, 44, 8},
      {"a chunk before the data", riff(pcm + "LIST" + u32(3) + "abc" + std::string(1, '\0') + "data" + u32(4) + "xxxx"), 0,
       true, 56, 4},
      {"data size beyond the file", riff(pcm + "data" + u32(1000) + std::string(8, 'x')), 0, true, 44, 8},
      {"mono", riff(fmt_chunk(1, 1, 44100, 16) + "data" + u32(4) + "xxxx"), 0, false, 0, 0},
      {"22050 Hz", riff(fmt_chunk(1, 2, 22050, 16) + "data" + u32(4) + "xxxx"), 0, false, 0, 0},
      {"8-bit", riff(fmt_chunk(1, 2, 44100, 8) + "data" + u32(4) + "xxxx"), 0, false, 0, 0},
      {"not PCM", riff(fmt_chunk(3, 2, 44100, 16) + "data" + u32(4) + "xxxx"), 0, false, 0, 0},
      {"data before its format", riff("data" + u32(4) + "xxxx" + pcm), 0, false, 0, 0},
      {"a chunk past the end", riff(pcm + "LIST" + u32(0xFFFFFFF0)), 0, false, 0, 0},
      {"cut short", riff(pcm).substr(0, 30), 0, false, 0, 0},
      {"no tag", "RIFX" + riff(pcm).substr(4), 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    CdTrackFile t;
    // Every case leaves file_size at 0, so the size passed is the length of the bytes.
    uint64_t size = c.file_size ? c.file_size : c.bytes.size();
    bool ok = cd_parse_track_file(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), size, t);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (!ok) continue;
    EXPECT_EQ(t.data_offset, c.offset) << c.what;
    EXPECT_EQ(t.data_bytes, c.length) << c.what;
  }
}

TEST_F(CdDrive, ScriptsTakeTheDiscOutAndPutItBack) {
  std::vector<ScriptCommand> commands;
  std::string error;
  EXPECT_TRUE(parse_input_script("1.5 cd eject\n3 cd insert\n", commands, error)) << error;
  ASSERT_EQ(commands.size(), 2u);
  // A bad line fails the whole parse, and the error names its line number and the accepted forms.
  EXPECT_FALSE(parse_input_script("1 cd open\n", commands, error));
  EXPECT_EQ(error, "line 1: expected cd eject|insert");
}
