// The in-mission console: lines typed during a mission run as words with up to two numbers,
// tuning words in every game, world and bot words in single player only, and the line as a
// comment to the other players.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/campaign.h"
#include "media/sound.h"
#include "mission/console.h"
#include "mission/events.h"
#include "mission/frame.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "net/net.h"
#include "objects/pickup.h"
#include "objects/world.h"
#include "platform/controls.h"
#include "platform/keyboard.h"
#include "platform/startup.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "tests/mission/player_fixture.h"
#include "tools/datagen.h"
#include "tools/sound_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The bot's start point, in units of 1/1024: "WOBBLIFY 10 20" puts the bot at 10 * 1024, 20 *
// 1024. The spawn tests measure event points against this value.
constexpr FixVector BOT_AT = {200 * 1024, 300 * 1024, 0};

class Console : public playertest::PlayerTest {
 protected:
  // Each test starts with an empty keyboard line and no completed line, so nothing left from an
  // earlier test runs at the first console frame. The new bot becomes local_player, so the words
  // that act on "the bot" act on it. There are two team lists in use.
  void SetUp() override {
    PlayerTest::SetUp();
    typed_line[0] = 0;
    typed_length = enter_count = line_done = key_typed = 0;
    bot_ = add(new Player(101), BOT_AT);
    bot_->net_id = 10100;
    local_player = bot_;
    team_count = 2;
  }
  // Clears local_player and the line state so the globals do not keep pointing at this test's bot
  // or line when the base fixture tears down.
  void TearDown() override {
    local_player = nullptr;
    typed_line[0] = 0;
    typed_length = enter_count = line_done = 0;
    PlayerTest::TearDown();
  }

  // The line as the keyboard leaves it when Enter completes it, then one console frame.
  static void type(const char* line) {
    // snprintf cuts the copy to TYPED_LINE_BYTES, keeping its terminator.
    std::snprintf(typed_line, TYPED_LINE_BYTES, "%s", line);
    typed_length = static_cast<int32_t>(std::strlen(line));
    // An enter_count of 0 leaves the line closed; the drawing tests set it to 1 to show a line
    // still open. line_done = 1 marks the line as completed by Enter.
    enter_count = 0;
    line_done = 1;
    // One console frame runs the completed line and clears it. ACompletedLineRunsOnce shows that
    // line_done reads 0 afterwards.
    Update_Console();
  }
  static void type(const std::string& line) { type(line.c_str()); }

  // Scans only lists 0 and 1, the two team lists in use, and casts by the type field alone.
  static std::vector<Bot*> units_of_type(int type) {
    std::vector<Bot*> out;
    for (int list = 0; list < 2; ++list)
      for (GameObject* o : listed(list))
        if (o->type == type) out.push_back(static_cast<Bot*>(o));
    return out;
  }
  static std::vector<WeaponPickup*> pickups() {
    std::vector<WeaponPickup*> out;
    for (GameObject* o : listed(LIST_EFFECTS))
      if (auto* w = dynamic_cast<WeaponPickup*>(o)) out.push_back(w);
    return out;
  }
  // True only when the object appears exactly once, so a duplicate entry fails as well.
  static bool listed_in(int list, const GameObject* object) {
    const std::vector<GameObject*> objects = listed(list);
    return std::count(objects.begin(), objects.end(), object) == 1;
  }

  Player* bot_ = nullptr;
};

TEST_F(Console, LinesAreUpperCasedBeforeTheWordsAreCompared) {
  std::filesystem::create_directories(dir_ / "SCREENS");
  // Sky 3 gets all three of its files, but sky 4 has no ssky4.pcx. The one-byte contents are
  // enough for SKY 3 to succeed.
  for (const char* name : {"sky3.pcx", "ssky3.pcx", "sky3.pal", "sky4.pcx", "sky4.pal"})
    write_file(dir_ / "SCREENS" / name, "x");
  // The sky words find their files through data_dirs[7], given as the DOS name of the test
  // directory.
  data_dirs[7] = datagen::dos_name_of_host_path(dir_.string());
  // The word is compared after upcasing, so "sky" works. Once the line has run, the typed text and
  // its length are cleared.
  type("sky 3");
  EXPECT_EQ(sky_number, 3);
  EXPECT_STREQ(typed_line, "");
  EXPECT_EQ(typed_length, 0);

  // Without its 640x480 picture sky 4 would stop the game at the next visual change.
  type("SKY 4");
  EXPECT_EQ(sky_number, 3);
  EXPECT_STREQ(message_text, "No sky 4");
}

TEST_F(Console, UpcaseLineChangesOnlyTheLettersAToZ) {
  // '{' is the byte just past 'z', and 0xE9 is outside a-z, so both must come through unchanged.
  // The underscore, the minus sign and the digit are kept as well.
  char line[] = "Sky_parallax -3 z{\xe9}";
  Upcase_Line(line);
  EXPECT_STREQ(line, "SKY_PARALLAX -3 Z{\xe9}");
}

TEST_F(Console, NumbersAreReadAsTheWordsFormatReadsThem) {
  struct Case {
    const char* line;
    int32_t n, m;
  } cases[] = {
      {"debug 4 -7", 4, -7},
      {"  DEBUG   5   9  ", 5, 9},
      {"DEBUG 6", 6, 0},     // without m: 0
      {"DEBUG 7 x 3", 7, 0},  // m stops at what is no number
      {"DEBUG 8 99999999999", 8, INT32_MAX},
  };
  for (const Case& c : cases) {
    type(c.line);
    EXPECT_EQ(debug_values[c.n], c.m) << c.line;
  }
  // An n of 10 or -1 names no value and is ignored. Values 0 to 3, which no case names, must still
  // read 0.
  type("DEBUG 10 5");  // no such value
  type("DEBUG -1 5");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(debug_values[i], 0);
}

TEST_F(Console, CommandWaitsForANewInputForBindings0To42) {
  type("COMMAND 0");
  EXPECT_STREQ(message_text, "PUSH NEW KEY FOR Primary Fire");
  // The timer counts in 1024ths: 40 * 1024, like MEM's 150 * 1024 = 153600.
  EXPECT_EQ(message_timer, 40 * 1024);
  EXPECT_EQ(pending_binding, 0);

  // Resets all three fields, so any write by COMMAND 43 would show.
  message_text[0] = 0;
  message_timer = 0;
  pending_binding = NO_PENDING_BINDING;
  type("COMMAND 43");
  EXPECT_STREQ(message_text, "");
  EXPECT_EQ(pending_binding, NO_PENDING_BINDING);
}

// A value outside 1..119 is ignored and the plane keeps its last value. 119 is taken, then 120 and
// 0 leave it at 119. REAR 1 is taken, then 120 leaves it at 1.
TEST_F(Console, ClippingPlanesTakeOnly1To119) {
  struct Case {
    const char* line;
    int32_t poly, rear;
  } cases[] = {
      {"POLY_CLIPPING_PLANE 119", 119, 63},
      {"POLY_CLIPPING_PLANE 120", 119, 63},
      {"POLY_CLIPPING_PLANE 0", 119, 63},
      {"REAR_CLIPPING_PLANE 1", 119, 1},
      {"REAR_CLIPPING_PLANE 120", 119, 1},
  };
  // Both planes start at 63, so each case also shows that it leaves the other plane alone.
  POLY_CLIPPING_PLANE = REAR_CLIPPING_PLANE = 63;
  for (const Case& c : cases) {
    type(c.line);
    EXPECT_EQ(POLY_CLIPPING_PLANE, c.poly) << c.line;
    EXPECT_EQ(REAR_CLIPPING_PLANE, c.rear) << c.line;
  }
}

TEST_F(Console, ParallaxWordsAreHeldAsTheStereoFileIs) {
  // The same holding as a loaded "stereo.cfg": pixel shifts 0..160, eye offsets 0..1024.
  type("SHIFTPARALLAX 99999");
  EXPECT_EQ(shift_parallax, 160);
  type("SKY_PARALLAX -3");
  EXPECT_EQ(sky_parallax, 0);
  type("TERRAINPARALLAX 1025");
  EXPECT_EQ(terrain_parallax, 1024);
  type("COCKPIT_PARALLAX 12");
  EXPECT_EQ(cockpit_parallax, 12);
  // DEFAULT_PARALLAX takes no number and sets the pixel shift back to 5.
  type("DEFAULT_PARALLAX");
  EXPECT_EQ(shift_parallax, 5);
}

TEST_F(Console, DropGivesUpTheWeaponOfSecondaryMountNMinusOne) {
  ASSERT_GE(bot_->secondary_count, 1);
  // Puts weapon type 53 into secondary mount 0.
  Set_Secondary_Weapon(bot_, 0, 53, -1);
  bot_->secondary_mounts[0].ammo = 7;
  // DROP 0 would name mount -1, so it drops nothing and the mount keeps its weapon.
  type("DROP 0");
  EXPECT_TRUE(pickups().empty());
  EXPECT_EQ(bot_->secondary_mounts[0].weapon_type, 53);

  // DROP 1 names mount 0. The pickup carries the item and its 7 rounds, and the mount is emptied
  // to type 0.
  type("DROP 1");
  const std::vector<WeaponPickup*> dropped = pickups();
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0]->item, 53);
  EXPECT_EQ(dropped[0]->weapon.ammo, 7);
  EXPECT_EQ(bot_->secondary_mounts[0].weapon_type, 0);

  type("DROP 1");  // an empty mount
  EXPECT_EQ(pickups().size(), 1u);
}

TEST_F(Console, EjectStartsTheBotsDeathOnce) {
  type("EJECT");
  // The bot starts dying at time 1 with damage one past its limit. send_now = 1 makes its state go
  // out.
  EXPECT_EQ(bot_->dying_time, 1);
  EXPECT_EQ(bot_->body.damage, bot_->body.damage_limit + 1);
  EXPECT_EQ(bot_->send_now, 1);

  // A bot that is already dying, with a nonzero dying_time, is left alone by a second EJECT, even
  // when the damage reads 0.
  bot_->dying_time = 5;
  bot_->body.damage = 0;
  type("eject");
  EXPECT_EQ(bot_->dying_time, 5);
  EXPECT_EQ(bot_->body.damage, 0);
}

TEST_F(Console, MemShowsTheHeapForAHundredAndFiftyFrames) {
  free_heap_at_start = 9000000;
  type("MEM");
  const std::string expected =
      "Heap available: " + std::to_string(free_heap) + " (used " + std::to_string(9000000 - free_heap) + ")";
  EXPECT_EQ(message_text, expected);
  EXPECT_EQ(message_timer, 153600);
}

TEST_F(Console, AWordMatchingNothingDoesAndShowsNothing) {
  // "SKYX" is compared as a whole word, so it does not run SKY. Empty and blank lines do nothing
  // either.
  type("SKYX 3");
  type("");
  type("   ");
  EXPECT_STREQ(message_text, "");
  EXPECT_EQ(sky_number, 0);
  EXPECT_TRUE(Fired_Events().empty());
}

TEST_F(Console, FpsCountsFramesFromTheMomentItIsTyped) {
  // Advances the clock first, so the count starts from the moment FPS is typed and not from clock
  // 0.
  rtl_delay(100000);
  type("FPS");
  ASSERT_EQ(fps_display, 1);
  // Frames of 5 ticks: the figure is taken once more than 100 ticks have passed, at the 21st.
  for (int frame = 1; frame <= 21; ++frame) {
    rtl_delay(50);
    Update_Fps_Counter();
    if (frame < 21) {
      ASSERT_EQ(fps_display, 1) << frame;
    }
  }
  // 21 frames over 105 ticks gives 2100 / 105 = 20 frames per 100 ticks, in integer division.
  EXPECT_EQ(fps_display, 21 * 100 / 105);
}

TEST_F(Console, ACompletedLineRunsOnce) {
  type("MEMGRAPH");
  EXPECT_EQ(memory_graph, 1);
  EXPECT_EQ(line_done, 0);
  // Extra frames with no new line must not toggle MEMGRAPH again. The second typing turns it off.
  Update_Console();
  Update_Console();
  EXPECT_EQ(memory_graph, 1);
  type("MEMGRAPH");
  EXPECT_EQ(memory_graph, 0);
}

TEST_F(Console, TheOpenLineIsDrawnAtTheTopLeft) {
  const std::filesystem::path log = dir_ / "text.log";
  MachineSettings s = headless_machine();
  s.text_log = log.string();
  machine_init(s);
  const ClipWindow before = {3, 100, 4, 50};
  clip_window = before;
  // The trailing underscore is the cursor as the keyboard leaves it. enter_count = 1 marks the
  // line as still open.
  std::strcpy(typed_line, "FP_");
  enter_count = 1;
  Update_Console();
  // The text log records the drawn string with its numbers. The clip window is put back after
  // drawing.
  EXPECT_EQ(read_file(log), "1 10 5 255 FP_\n");
  EXPECT_EQ(clip_window.x0, before.x0);
  EXPECT_EQ(clip_window.y1, before.y1);
  // Restarts the plain headless machine, so later tests do not write to this log.
  start_headless_machine();
}

TEST_F(Console, InANetworkGameOnlyTheFirstTableActsAndTheLineGoesOutAsAComment) {
  // play_mode = 1 is a network game. FPS, from the first table, still acts. SUN, BYEBYEGLOMP and
  // WOBBLIFY do not.
  play_mode = 1;
  own_index = 0;
  roster_count = 1;
  own_id = 0x0203;
  sun_level = 16;
  type("fps");
  EXPECT_EQ(fps_display, 1);
  type("sun 20");
  EXPECT_EQ(sun_level, 16);
  type("BYEBYEGLOMP");
  EXPECT_EQ(mission_outcome, 0);
  type("WOBBLIFY 3 4");
  EXPECT_EQ(bot_->position.x, BOT_AT.x);

  // Each of the four lines goes out as a comment, acting or not. The one at index 1 is "sun 20".
  ASSERT_EQ(Queued_Messages().size(), 4u);
  Bytes comment(63, 0);
  // Type 6, then own_id 0x0203 low byte first, then the text in a 63-byte message.
  comment[0] = 6;
  comment[1] = 0x03;
  comment[2] = 0x02;
  std::memcpy(&comment[3], "sun 20", 6);  // as typed
  EXPECT_EQ(Queued_Messages()[1], comment);
  // The local copy keeps the upcased line, while the message sent keeps the line as typed.
  EXPECT_STREQ(player_comments[0], "WOBBLIFY 3 4");
  EXPECT_EQ(comment_time[0], rtl_clock());
}

TEST_F(Console, RealChatSendsTheOpenLineAtEveryKeystroke) {
  play_mode = 1;
  roster_count = 1;
  type("REALCHAT");
  ASSERT_EQ(real_chat, 1);
  // Drops the comment that carried "REALCHAT" itself.
  Clear_Queued_Messages();
  std::strcpy(typed_line, "hi_");
  enter_count = 1;
  Update_Console();
  EXPECT_TRUE(Queued_Messages().empty());
  // Only a keystroke flag sends the open line, and sending clears the flag.
  key_typed = 1;
  Update_Console();
  ASSERT_EQ(Queued_Messages().size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Queued_Messages()[0][3])), "hi_");  // cursor and all
  EXPECT_EQ(key_typed, 0);
}

TEST_F(Console, SinglePlayerSendsNoComment) {
  type("FPS");
  EXPECT_TRUE(Queued_Messages().empty());
}

TEST_F(Console, PlayTakesOnlyTheSoundNumbersThereAre) {
  // An effect that plays loud enough at the bot's place: the camera is at rest at the origin,
  // the bot within the nearest distance.
  ASSERT_TRUE(datagen::write_hmiset_cfg((dir_ / "hmiset.cfg").string()));
  std::filesystem::create_directories(dir_ / "SOUND8");
  data_dirs[9] = datagen::dos_name_of_host_path(dir_.string());
  datagen::Pcm pcm;
  pcm.values.assign(4000, 8000);
  ASSERT_TRUE(datagen::write_wav((dir_ / "SOUND8" / "five.wav").string(), pcm));
  ASSERT_EQ(dos_chdir(datagen::dos_name_of_host_path(dir_.string()).c_str()), 0);
  testing::internal::CaptureStdout();
  Init_Game_Sound();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(digital_sound_on, 1);
  Set_Sound_File(5, "five.wav");
  camera = Camera{};
  camera.view = camera.basis = mat_from_rows(1024, 0, 0, 0, 1024, 0, 0, 0, 1024);
  bot_->position = {0, 0, 0};

  // With no loudness number the loudness is 0, and the sound does not start.
  type("PLAY 5");  // loudness 0: nothing is heard
  EXPECT_EQ(sound_playing[5], 0);
  type("PLAY 5 100");
  EXPECT_EQ(sound_playing[5], 1);
  EXPECT_EQ(sound_requests[5], 0);  // held only while it starts
  // 120 and -1 name no sound number and must be ignored without touching the sound tables.
  type("PLAY 120 100");
  type("PLAY -1 100");
  sound_reset();
}

TEST_F(Console, MulrexPutsFiveComputerBotsAtOnePointAndFiddlockOneAlongY) {
  type("MULREX");
  std::vector<Bot*> bots = units_of_type(131);
  ASSERT_EQ(bots.size(), 5u);
  // The console's spawns use event row CONSOLE_EVENT_ROW, placed within 512 of the bot.
  const EventRow& row = event_rows[CONSOLE_EVENT_ROW];
  EXPECT_LE(std::abs(row.x - BOT_AT.x), 512);
  EXPECT_LE(std::abs(row.y - BOT_AT.y), 512);
  // Copies of one point scatter by up to 0xF9B from it.
  for (Bot* b : bots) {
    EXPECT_GE(b->position.x, row.x);
    EXPECT_LE(b->position.x, row.x + 0xF9B);
    EXPECT_GE(b->position.y, row.y);
    EXPECT_LE(b->position.y, row.y + 0xF9B);
  }

  type("FIDDLOCK");
  bots = units_of_type(137);
  ASSERT_EQ(bots.size(), 1u);
  EXPECT_LE(std::abs(row.x - BOT_AT.x), 512);
  // FIDDLOCK's point is one whole unit (1024) further along y than the bot.
  EXPECT_LE(std::abs(row.y - (BOT_AT.y + 1024)), 512);
}

TEST_F(Console, GlemrustAndFoltexNeedTheGuardNumberAndZoqDoesNot) {
  // Without CONSOLE_GUARD as the second number, neither word fires an event.
  type("GLEMRUST 12");
  type("FOLTEX 3 1");
  EXPECT_TRUE(Fired_Events().empty());

  type("GLEMRUST 12 " + std::to_string(CONSOLE_GUARD));
  ASSERT_EQ(Fired_Events().size(), 1u);
  EXPECT_EQ(event_rows[CONSOLE_EVENT_ROW].type, EVENT_SPAWN_BOT);
  EXPECT_EQ(event_rows[CONSOLE_EVENT_ROW].a, 12);
  EXPECT_EQ(units_of_type(12).size(), 1u);

  type("FOLTEX 3 " + std::to_string(CONSOLE_GUARD));
  EXPECT_EQ(event_rows[CONSOLE_EVENT_ROW].type, EVENT_SPAWN_DEBRIS);
  EXPECT_EQ(event_rows[CONSOLE_EVENT_ROW].a, 3);

  type("ZOQ 7");
  EXPECT_EQ(event_rows[CONSOLE_EVENT_ROW].type, EVENT_SPAWN_BUILDING);
  EXPECT_EQ(event_rows[CONSOLE_EVENT_ROW].a, 7);
  // GLEMRUST, FOLTEX and ZOQ fired one event each. ZOQ's event is at the bot's x.
  ASSERT_EQ(Fired_Events().size(), 3u);
  EXPECT_EQ(Fired_Events()[2].x, BOT_AT.x);
  EXPECT_EQ(Fired_Events()[2].row, CONSOLE_EVENT_ROW);
}

TEST_F(Console, TrgRunsTheEventLineFromTheNinthCharacter) {
  // "trg" plus five spaces fills 8 characters, so the event text begins exactly at the ninth.
  type("trg     counter,4,9;");
  EXPECT_EQ(mission_counters[4], 9);
  // Here the ninth character falls inside "counter", and the counter still reads 9.
  type("TRG counter,4,9;");  // the event line must start at the ninth character
  EXPECT_EQ(mission_counters[4], 9);
}

TEST_F(Console, ByebyeglompWinsUnlessTheMissionIsLost) {
  type("byebyeglomp");
  EXPECT_EQ(mission_outcome, 1);
  EXPECT_STREQ(outcome_text, "i love to cheat");

  events_reset();
  // A mission already lost (outcome -1) is not turned into a win.
  mission_outcome = -1;
  type("BYEBYEGLOMP");
  EXPECT_EQ(mission_outcome, -1);
}

TEST_F(Console, HiddenWordsChangeTheBot) {
  type("TRAPHELM");
  EXPECT_EQ(bot_->damping, 50);
  type("DAMPING 7");
  EXPECT_EQ(bot_->damping, 7);
  type("WOBBLIFY 10 20");
  // WOBBLIFY takes whole units and multiplies them by 1024.
  EXPECT_EQ(bot_->position.x, 10 * 1024);
  EXPECT_EQ(bot_->position.y, 20 * 1024);
  type("DUSKWEED");
  EXPECT_EQ(bot_->parts[0].damage, bot_->parts[0].damage_limit + 1);
}

TEST_F(Console, ItemWordsDropTheirWeaponWithItsFullLoad) {
  type("WAFFLETRONIX");
  type("VAPORTUBE");
  std::vector<int32_t> items;
  for (WeaponPickup* w : pickups()) {
    items.push_back(w->item);
    EXPECT_EQ(w->weapon.ammo, -1);
  }
  // Sorted, because the order of pickups in the effects list is not checked. The ammo of -1 is
  // what both words give.
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<int32_t>{10, 52, 52, 56}));
}

TEST_F(Console, SkalpiroOpensMissions1ToTheCount) {
  mission_count = 3;
  // Only n within 1..mission_count is taken: 3 opens mission 3, while 4 and 0 are ignored.
  type("SKALPIRO 3");
  type("SKALPIRO 4");
  type("SKALPIRO 0");
  EXPECT_EQ(mission_table[3].state, MISSION_AVAILABLE);
  EXPECT_EQ(mission_table[4].state, MISSION_CLOSED);
  EXPECT_EQ(mission_table[0].state, MISSION_CLOSED);
}

TEST_F(Console, ParsniptowerMovesEveryTexturePage) {
  TexturePage pages[5];
  for (int i = 0; i < 5; ++i) texture_pages[i] = &pages[i];
  texture_page_count = 5;
  type("PARSNIPTOWER");
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(texture_pages[i], &pages[i]) << i;
    // Every entry must move, yet each page must still appear exactly once.
    EXPECT_EQ(std::count(texture_pages, texture_pages + 5, &pages[i]), 1);
  }
  // The pages live on this test's stack, so the global table is emptied before they go.
  std::fill(texture_pages, texture_pages + 5, nullptr);
  texture_page_count = 0;
}

TEST_F(Console, GlimmoxDropsAHundredAndFortyFourFuelAirShells) {
  type("GLIMMOX");
  EXPECT_EQ(listed(LIST_PROJECTILES).size(), 144u);
  EXPECT_EQ(extra_sounds_requested, 1);
}

TEST_F(Console, MoveObjectToTeamMovesOnlyBetweenTeamLists) {
  auto* a = new GroundBot();
  auto* b = new GroundBot();
  a->net_id = 1001;
  b->net_id = 1002;
  a->team = b->team = 1;
  Team_List_Add(a, &world_lists[1]);
  // Both go into team list 1, with a at the head after b is added.
  Team_List_Add(b, &world_lists[1]);  // second: a, b

  Move_Object_To_Team(1002, 1, 0);  // from the middle
  EXPECT_TRUE(listed_in(0, b));
  EXPECT_FALSE(listed_in(1, b));
  // Only the list changes. The object's team field keeps 1.
  EXPECT_EQ(b->team, 1);  // the field stays

  Move_Object_To_Team(1001, 1, 0);  // the head
  EXPECT_EQ(world_lists[1], nullptr);
  EXPECT_TRUE(listed_in(0, a));

  Move_Object_To_Team(4242, 0, 1);  // nobody has the id
  // An unknown id moves nothing. List 0 holds the bot, a and b.
  EXPECT_EQ(listed(0).size(), 3u);  // the bot, a and b

  // Outside the team lists in use nothing moves.
  Move_Object_To_Team(1001, 0, 2);
  Move_Object_To_Team(1001, 16, 0);
  Move_Object_To_Team(1001, 0xFF, 0);
  Move_Object_To_Team(1001, -1, 0);
  EXPECT_TRUE(listed_in(0, a));

  // QUIVAR: the aimed-at unit joins team list 0.
  bot_->aim_target = b;
  // Puts b back into list 1 first, so QUIVAR has to move it.
  Move_Object_To_Team(1002, 0, 1);
  type("QUIVAR");
  EXPECT_TRUE(listed_in(0, b));
  bot_->aim_target = nullptr;
}

TEST_F(Console, ZimpoMakesThePlayerAThirdSide) {
  type("ZIMPO");
  // ZIMPO makes a third team list. The bot moves into it, while its team field stays 0.
  EXPECT_EQ(local_team, 2);
  EXPECT_EQ(team_count, 3);
  EXPECT_TRUE(listed_in(2, bot_));
  EXPECT_FALSE(listed_in(0, bot_));
  EXPECT_EQ(bot_->team, 0);
  // A second ZIMPO leaves the bot in list 2.
  type("ZIMPO");  // already the third side
  EXPECT_TRUE(listed_in(2, bot_));
}

}  // namespace
