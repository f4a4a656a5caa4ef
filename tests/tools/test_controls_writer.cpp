// The builder's control settings: the game's defaults as documented, and the twelve files of
// the start directory in the "player.cfg" layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/default_bindings.h"
#include "tests/support/test_support.h"
#include "tools/controls_writer.h"

namespace fs = std::filesystem;

TEST(ControlsWriter, DefaultsAreTheDocumentedOnes) {
  const datagen::PlayerConfigFile d = datagen::default_player_config();
  for (int i = 0; i < 43; ++i) {
    EXPECT_EQ(d.bindings[i].source, DEFAULT_BINDING_ROWS[i].source) << DEFAULT_BINDING_ROWS[i].name;
    EXPECT_EQ(d.bindings[i].code, DEFAULT_BINDING_ROWS[i].code) << DEFAULT_BINDING_ROWS[i].name;
  }
  for (int a = 0; a < 4; ++a) {
    EXPECT_EQ(d.axes[a].source, DEFAULT_AXIS_SOURCE_ROWS[a]);
    EXPECT_EQ(d.axes[a].invert, 0);
    EXPECT_EQ(d.axes[a].mode, 1);
  }
  EXPECT_EQ(d.version, 7002);
  EXPECT_EQ(d.joystick_enabled, 0);
}

TEST(ControlsWriter, StartDirectoryHoldsPlayerCfgAndTheElevenPresets) {
  const fs::path dir = fresh_test_dir("vd_controls_writer");
  ASSERT_TRUE(datagen::write_control_files(dir.string()));
  const std::set<std::string> wanted = {"player.cfg",   "keyboard.cfg", "mouse.cfg",    "joykey.cfg",
                                        "flightsk.cfg", "thrustms.cfg", "wingmanx.cfg", "firebird.cfg",
                                        "phoenix.cfg",  "4axis.cfg",    "flghtrud.cfg", "thrstrud.cfg"};
  std::set<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    found.insert(name);
    const std::string bytes = read_file(e.path());
    // Version 7002 (5Ah 1Bh 00h 00h) and its 339 bytes.
    ASSERT_EQ(bytes.size(), 339u) << name;
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x5A\x1B\0\0", 4)) << name;
    // Every binding names a source of the layout: mouse, joystick, key or puck button.
    for (int i = 0; i < 43; ++i) {
      const uint8_t source = static_cast<uint8_t>(bytes[116 + 5 * i]);
      EXPECT_TRUE(source >= 1 && source <= 4) << name << " binding " << i;
    }
  }
  EXPECT_EQ(found, wanted);
  fs::remove_all(dir);
}
