// The mission frame's rules, step by step: the time-step measurement, pause, ESC, the view keys,
// ejection, the message line, the mission-area warning, the frame-rate figure, the memory bar,
// the music track, and the mission globals' lookups.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>
#include <vector>
#include <string>

#include "machine/machine.h"
#include "media/cdaudio.h"
#include "mission/console.h"
#include "mission/cues.h"
#include "mission/frame.h"
#include "mission/netduty.h"
#include "net/net.h"
#include "platform/draw2d.h"
#include "platform/fade.h"
#include "platform/keyboard.h"
#include "mission/visual.h"
#include "render/sky.h"
#include "net/roster.h"
#include "net/session.h"
#include "tests/mission/player_fixture.h"
#include "tests/support/png_read.h"
#include "tests/support/test_support.h"

namespace {

class FrameTest : public playertest::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    frame_reset();
    graphics_init();
    svga_mode = 0;
    frame_buffer = frame_memory;
    clip_window = {0, 318, 0, 198};
    play_mode = 0;
    game_mode = 1;
    view_mode = 0;
    time_step = 512;
    // One objective still open, so the mission is undecided.
    objective_count = 1;
    objectives[1].current = 0;
    objectives[1].target = 1;
  }
  void TearDown() override {
    local_player = nullptr;
    frame_reset();
    PlayerTest::TearDown();
  }

  // The binding comes on in this frame (it was off in the previous one).
  static void press(int binding) {
    controls.bindings[binding].state = 1;
    controls.previous_state[binding] = 0;
  }
  static void release_all() {
    for (int b = 0; b < NUM_BINDINGS; ++b) controls.bindings[b].state = controls.previous_state[b] = 0;
  }

  // A human's bot standing at (x, y), the mission's local player.
  Player* local_bot(int32_t x = 200 * 1024, int32_t y = 200 * 1024) {
    Player* p = add(new Player(1), {x, y, 0});
    local_player = p;
    return p;
  }

  // Runs Measure_Time_Step for 20 frames spread evenly over `ticks`, starting at clock `from`.
  static void measure_20_frames(int32_t from, int32_t ticks) {
    for (int i = 1; i <= 20; ++i) {
      frame_clock = from + ticks * i / 20;
      Measure_Time_Step();
    }
  }
};

TEST_F(FrameTest, TheFirstNineteenFramesKeepTheStartingStep) {
  last_measure_clock = 1000;
  for (int i = 1; i <= 19; ++i) {
    frame_clock = 1000 + 2 * i;
    Measure_Time_Step();
    EXPECT_EQ(time_step, 512) << "frame " << i;
  }
  frame_clock = 1040;
  Measure_Time_Step();
  EXPECT_EQ(time_step, 341);
}

TEST_F(FrameTest, TwentyFramesSetTheStepFromTheirTicks) {
  // 20 frames at 50 a second take 40 ticks: 40 * 1024 / 120. At 5 a second 400 ticks give 3413,
  // more than two nominal frames.
  const struct {
    int32_t ticks, step;
  } cases[] = {{40, 341}, {120, 1024}, {240, 2048}, {400, 2048}, {1, 8}};
  for (const auto& c : cases) {
    frame_reset();
    time_step = 512;
    last_measure_clock = 5000;
    measure_20_frames(5000, c.ticks);
    EXPECT_EQ(time_step, c.step) << c.ticks << " ticks";
    EXPECT_EQ(saved_time_step, c.step);
  }
}

TEST_F(FrameTest, AMeasurementAcrossAPauseOrAnEscIsThrownAway) {
  for (int by_escape = 0; by_escape <= 1; ++by_escape) {
    frame_reset();
    release_all();
    time_step = saved_time_step = 512;
    last_measure_clock = 0;
    if (by_escape) {
      view_mode = 2;  // ESC only returns to the cockpit, yet it still spoils the measurement
      press(BINDING_EXIT_MISSION);
      Handle_Escape();
    } else {
      press(BINDING_PAUSE);
      frame_clock = 0;
      Handle_Pause();
      release_all();
      Handle_Pause();
      press(BINDING_PAUSE);
      Handle_Pause();
    }
    ASSERT_EQ(pause_count, 0);
    release_all();
    measure_20_frames(0, 40);
    EXPECT_EQ(time_step, 512) << (by_escape ? "escape" : "pause");
    measure_20_frames(40, 40);
    EXPECT_EQ(time_step, 341) << (by_escape ? "escape" : "pause");
  }
}

TEST_F(FrameTest, AThirtySecondPauseLeavesTheMissionClock) {
  mission_start_clock = 700;
  saved_time_step = 600;
  frame_clock = 10000;
  press(BINDING_PAUSE);
  Handle_Pause();
  EXPECT_EQ(pause_count, 1);
  EXPECT_EQ(time_step, 0);
  EXPECT_EQ(pause_start, 10000);
  // Held, the key is not pressed again; the game stays paused.
  controls.previous_state[BINDING_PAUSE] = 1;
  frame_clock = 11000;
  Handle_Pause();
  EXPECT_EQ(time_step, 0);
  release_all();
  frame_clock = 13000;
  press(BINDING_PAUSE);
  Handle_Pause();
  EXPECT_EQ(pause_count, 0);
  EXPECT_EQ(time_step, 600);
  EXPECT_EQ(mission_start_clock, 3700);
}

TEST_F(FrameTest, PauseDoesNothingInANetworkGame) {
  play_mode = 1;
  press(BINDING_PAUSE);
  Handle_Pause();
  EXPECT_EQ(pause_count, 0);
  EXPECT_EQ(time_step, 512);
}

// ESC in the views of the map, the objectives and the chase camera returns to the cockpit; while
// the bot falls it does nothing there, except for an anarchy pilot, whose ESC asks to leave in
// every view (a pilot killed as it left would otherwise have to fly again first).
TEST_F(FrameTest, EscapeByViewAndWhileDying) {
  const struct {
    int32_t play, game, view, dying, view_after;
    const char* message;
  } cases[] = {
      {0, 1, 0, 0, 0, "Hit ESC Again to Exit"}, {0, 1, 1, 0, 1, "Hit ESC Again to Exit"}, {0, 1, 2, 0, 0, ""},
      {0, 1, 3, 0, 0, ""}, {0, 1, 4, 0, 0, ""}, {0, 1, 2, 5, 2, ""}, {0, 1, 3, 5, 3, ""}, {0, 1, 4, 5, 4, ""},
      {1, 1, 2, 5, 2, ""},  // cooperative: the fall ends the mission by itself
      {1, 2, 3, 0, 0, ""},  // anarchy, standing: back to the cockpit
      {1, 2, 2, 5, 2, "Hit ESC Again to Exit"}, {1, 2, 3, 5, 3, "Hit ESC Again to Exit"},
      {1, 2, 4, 5, 4, "Hit ESC Again to Exit"},
  };
  for (const auto& c : cases) {
    frame_reset();
    Free_World_Lists();
    play_mode = c.play;
    game_mode = c.game;
    Player* p = local_bot();
    p->dying_time = c.dying;
    message_timer = 0;
    message_text[0] = 0;
    mission_done = 0;
    view_mode = c.view;
    press(BINDING_EXIT_MISSION);
    Handle_Escape();
    const std::string what = "game " + std::to_string(c.play * c.game) + " view " + std::to_string(c.view) +
                             " dying " + std::to_string(c.dying);
    EXPECT_EQ(view_mode, c.view_after) << what;
    EXPECT_STREQ(message_text, c.message) << what;
    EXPECT_EQ(mission_done, 0);
    EXPECT_EQ(esc_countdown, *c.message ? 99 : 0) << what;
  }
}

// An anarchy pilot killed around its first ESC leaves with the second, pressed as it falls: once
// the fall's blast has come (from 35 nominal frames on), which credits the kill. A second ESC
// after the blast ends the mission at once, as for a standing pilot.
TEST_F(FrameTest, AFallenAnarchyPilotsSecondEscEndsTheMissionOnceTheBlastCame) {
  play_mode = 1;
  game_mode = 2;
  for (const bool blast_came : {false, true}) {
    SCOPED_TRACE(blast_came ? "after the blast" : "before the blast");
    frame_reset();
    Free_World_Lists();
    mission_done = 0;
    Player* p = local_bot();
    view_mode = 0;
    press(BINDING_EXIT_MISSION);
    Handle_Escape();  // standing: the hint
    release_all();
    p->dying_time = blast_came ? 40 * 1024 : 1;
    p->death_event_1 = blast_came ? 0 : 1;
    view_mode = 2;
    Handle_Escape();
    press(BINDING_EXIT_MISSION);
    Handle_Escape();
    release_all();
    EXPECT_EQ(mission_done, blast_came ? 1 : 0);
    EXPECT_EQ(view_mode, 2);
    if (blast_came) continue;
    for (int frame = 0; frame < 150; ++frame) Handle_Escape();
    EXPECT_EQ(mission_done, 0) << "it waits for the blast, however long";
    p->death_event_1 = 0;
    Handle_Escape();
    EXPECT_EQ(mission_done, 1);
  }
}

TEST_F(FrameTest, ASecondEscWithinNinetyNineFramesEnds) {
  for (int gap : {1, 99, 100}) {
    frame_reset();
    mission_done = 0;
    message_timer = 0;
    press(BINDING_EXIT_MISSION);
    Handle_Escape();
    controls.previous_state[BINDING_EXIT_MISSION] = 1;
    for (int i = 1; i < gap; ++i) Handle_Escape();
    message_timer = 0;
    message_text[0] = 0;
    press(BINDING_EXIT_MISSION);
    Handle_Escape();
    EXPECT_EQ(mission_done, gap <= 99 ? 1 : 0) << "second press " << gap << " frames later";
    EXPECT_STREQ(message_text, gap <= 99 ? "" : "Hit ESC Again to Exit");
  }
}

TEST_F(FrameTest, OnceTheOutcomeStandsOneEscEnds) {
  mission_outcome = 1;
  press(BINDING_EXIT_MISSION);
  Handle_Escape();
  EXPECT_EQ(mission_done, 1);
}

TEST_F(FrameTest, EscWithEnemiesNearByGameKind) {
  const struct {
    int32_t play, game, enemy_near;
    int32_t countdown;
    const char* message;
  } cases[] = {
      {0, 1, 1, 99, "Hit ESC Again to Exit"},  // single player: always allowed
      {1, 2, 1, 99, "Hit ESC Again to Exit"},  // anarchy: always allowed
      {1, 1, 0, 99, "Hit ESC Again to Exit"},  // cooperative, nobody near
      {1, 1, 1, 0, "Enemies nearby, pickup aborted. 'CTRL-X' to eject"},
  };
  for (const auto& c : cases) {
    frame_reset();
    play_mode = c.play;
    game_mode = c.game;
    no_enemy_near = c.enemy_near ? 0 : 1;
    // A message still shows: the refusal is forced over it, the first ESC's hint is not.
    Show_Message("older", 10, 1);
    press(BINDING_EXIT_MISSION);
    Handle_Escape();
    EXPECT_EQ(esc_countdown, c.countdown) << c.message;
    EXPECT_STREQ(message_text, c.countdown ? "older" : c.message);
  }
}

TEST_F(FrameTest, ExternalViewTwiceReturnsToTheCockpitAndEachEntryResetsTheChase) {
  Player* p = local_bot();
  view_mode = 0;
  press(BINDING_EXTERNAL_VIEW);
  Handle_View_Keys();
  EXPECT_EQ(view_mode, 2);
  EXPECT_EQ(p->chase_angle, 1536);
  EXPECT_EQ(p->chase_distance, 6144);
  p->chase_angle = 100;
  p->chase_distance = 9000;
  Handle_View_Keys();
  EXPECT_EQ(view_mode, 0);
  view_mode = 3;
  Handle_View_Keys();
  EXPECT_EQ(view_mode, 2);
  EXPECT_EQ(p->chase_angle, 1536);
  EXPECT_EQ(p->chase_distance, 6144);
}

TEST_F(FrameTest, MapAndObjectivesToggleWithTheCockpit) {
  const struct {
    int binding, from, to;
  } cases[] = {
      {BINDING_MAP_VIEW, 0, 3},       {BINDING_MAP_VIEW, 3, 0},     {BINDING_MAP_VIEW, 4, 3},
      {BINDING_OBJECTIVES, 2, 4},     {BINDING_OBJECTIVES, 4, 0},   {BINDING_NORMAL_VIEW, 3, 0},
      {BINDING_VIRTUAL_VIEW, 4, 1},
  };
  for (const auto& c : cases) {
    release_all();
    view_mode = c.from;
    press(c.binding);
    Handle_View_Keys();
    EXPECT_EQ(view_mode, c.to) << "binding " << c.binding << " from view " << c.from;
  }
}

TEST_F(FrameTest, TheMissionAreaWarningStartsSixteenCellsFromTheEdge) {
  const struct {
    int32_t x, y;
    bool warned;
  } cases[] = {
      {16383, 200000, true},  {16384, 200000, false}, {507904, 200000, false}, {507905, 200000, true},
      {200000, 16383, true},  {200000, 507905, true}, {200000, 16384, false},
  };
  for (const auto& c : cases) {
    Free_World_Lists();
    Player* p = local_bot();
    p->position.x = c.x;
    p->position.y = c.y;
    message_timer = 0;
    message_text[0] = 0;
    Check_Mission_Area();
    EXPECT_EQ(std::string(message_text) == "YOU ARE EXITING THE MISSION AREA. CHECK YOUR MAP", c.warned)
        << c.x << ", " << c.y;
  }
}

TEST_F(FrameTest, WithoutALocalBotTheBotStepsDoNothing) {
  local_player = nullptr;
  press(BINDING_EXTERNAL_VIEW);
  Handle_View_Keys();
  EXPECT_EQ(view_mode, 2);
  Handle_Ejection();
  Check_Mission_Area();
  Render_View();
  EXPECT_EQ(message_timer, 0);
}

TEST_F(FrameTest, TheMessageLineCountsDownByTheStepAndStopsAtZero) {
  ASSERT_TRUE(Show_Message("HELLO", 1, 0));
  EXPECT_EQ(message_timer, 1024);
  time_step = 600;
  Update_Message_Line();
  EXPECT_EQ(message_timer, 424);
  Update_Message_Line();
  EXPECT_EQ(message_timer, 0);
  // Blank strip at the top, as the line is drawn over it.
  for (int x = 0; x < 319; ++x) EXPECT_EQ(frame_memory[8 * 320 + x], 0) << x;
}

TEST_F(FrameTest, ShowMessageKeepsAShowingLineUnlessForcedAndCutsLongTexts) {
  ASSERT_TRUE(Show_Message("FIRST", 20, 0));
  EXPECT_EQ(message_timer, 20 * 1024);
  EXPECT_FALSE(Show_Message("SECOND", 40, 0));
  EXPECT_STREQ(message_text, "FIRST");
  EXPECT_TRUE(Show_Message("THIRD", 40, 1));
  EXPECT_STREQ(message_text, "THIRD");
  EXPECT_EQ(message_timer, 40 * 1024);

  const std::string long_text(250, 'x');
  EXPECT_TRUE(Show_Message(long_text.c_str(), 5, 1));
  EXPECT_EQ(std::strlen(message_text), 199u);
}

// Once the outcome stands the line is its own: every other writer of the message line is
// refused, and when the outcome's time runs out it is the outcome's text that comes back.
TEST_F(FrameTest, OnceTheOutcomeStandsNoOtherTextTakesTheMessageLine) {
  Player* p = local_bot();
  char cue[] = "Warning: a raider has set off\n";
  cue_texts[1] = cue;
  auto two_players = [] {
    roster_count = human_count = 2;
    own_index = 0;
    std::snprintf(roster[0].name, sizeof roster[0].name, "ANNA");
    std::snprintf(roster[1].name, sizeof roster[1].name, "BEN");
    roster[0].id = 1;
    roster[1].id = 2;
  };
  struct Writer {
    const char* name;
    std::function<void()> write;
  } writers[] = {
      {"a forced text", [] { Show_Message("forced", 50, 1); }},
      {"an event's cue",
       [] {
         Parse_Event_Line("text,1,0;", 5);
         Run_Event(0, 0, 5);
       }},
      {"a timed event's cue",
       [] {
         Parse_Event_Line("text,1,0;", 6);
         timed_events[0] = {0, 6};
         timed_event_count = 1;
         Run_Timed_Events();
       }},
      {"the mission-area warning",
       [p] {
         p->position.x = 1000;
         Check_Mission_Area();
         p->position.x = 200 * 1024;
       }},
      {"the ESC refusal with enemies near",
       [] {
         play_mode = 1;
         no_enemy_near = 0;
         press(BINDING_EXIT_MISSION);
         Handle_Escape();
         play_mode = 0;
       }},
      {"a console word's reply",
       [] {
         std::snprintf(typed_line, TYPED_LINE_BYTES, "MEM");
         Execute_Console_Command();
       }},
      {"a player timed out",
       [&] {
         two_players();
         Drop_Timed_Out(1);
       }},
      {"a kill in a network game",
       [&] {
         two_players();
         Record_Kill(0, 1);
       }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    // Undecided, the writer reaches the line.
    Clear_Message_Line();
    objectives[1] = {};
    objectives[1].target = 1;
    objectives[1].must_hold = 1;
    objectives[1].current = 1;
    w.write();
    EXPECT_GT(message_timer, 0);
    EXPECT_STRNE(message_text, "");

    // Failed: the outcome's text, then nothing else, however long it has been showing.
    Clear_Message_Line();
    objectives[1].current = 0;
    Check_Outcome();
    EXPECT_STREQ(message_text, "MISSION FAILED PRESS ESC TO EXIT");
    w.write();
    EXPECT_STREQ(message_text, "MISSION FAILED PRESS ESC TO EXIT");
    EXPECT_EQ(message_timer, 200 * 1024);
    message_timer = 0;
    w.write();
    EXPECT_EQ(message_timer, 0);
    Check_Outcome();
    EXPECT_STREQ(message_text, "MISSION FAILED PRESS ESC TO EXIT");
    EXPECT_EQ(message_timer, 200 * 1024);
  }
  cue_texts[1] = nullptr;
}

// A text still showing when the outcome comes keeps its time; the outcome follows it.
TEST_F(FrameTest, TheOutcomeWaitsForATextStillShowing) {
  objectives[1].must_hold = 1;
  ASSERT_TRUE(Show_Message("Warning: a raider has set off", 200, 1));
  Check_Outcome();
  EXPECT_STREQ(message_text, "Warning: a raider has set off");
  EXPECT_EQ(message_timer, 200 * 1024);
  message_timer = 0;
  Check_Outcome();
  EXPECT_STREQ(message_text, "MISSION FAILED PRESS ESC TO EXIT");
}

// A new mission's line is open again.
TEST_F(FrameTest, ANewMissionsLineIsNotHeld) {
  objectives[1].must_hold = 1;
  Check_Outcome();
  ASSERT_STREQ(message_text, "MISSION FAILED PRESS ESC TO EXIT");
  Clear_Message_Line();
  EXPECT_TRUE(Show_Message("Warning: a raider has set off", 200, 0));
}

TEST_F(FrameTest, CtrlXEjectsALivingBotOnce) {
  Player* p = local_bot();
  p->body.damage_limit = 300;
  key_state[KEY_CTRL] = key_state[KEY_X] = 1;
  Handle_Ejection();
  EXPECT_EQ(p->dying_time, 1);
  EXPECT_EQ(p->body.damage, 301);
  EXPECT_EQ(p->send_now, 1);
  p->dying_time = 50;
  p->body.damage = 0;
  Handle_Ejection();
  EXPECT_EQ(p->dying_time, 50);
  EXPECT_EQ(p->body.damage, 0);
  key_state[KEY_CTRL] = key_state[KEY_X] = 0;
}

TEST_F(FrameTest, TheFrameRateFigureIsNeverBelowOne) {
  fps_display = 1;
  rtl_delay(5000);  // one frame in five seconds: 100 / 500 is 0, shown as 1
  Update_Fps_Counter();
  EXPECT_EQ(fps_display, 1);
  // 51 frames 20 ms apart span 102 ticks: 51 * 100 / 102.
  for (int i = 0; i < 51; ++i) {
    rtl_delay(20);
    Update_Fps_Counter();
  }
  EXPECT_EQ(fps_display, 50);
}

TEST_F(FrameTest, TheMemoryBarIsLeftOutWithoutAStartingHeapFigure) {
  memory_graph = 1;
  free_heap_at_start = 0;
  Draw_Overlays();
  for (int y = 100; y <= 150; ++y)
    for (int x = 10; x < 30; ++x) ASSERT_EQ(frame_memory[y * 320 + x], 255) << x << ", " << y;
}

TEST_F(FrameTest, TheMusicTrackFollowsTheSky) {
  const struct {
    int32_t tracks, sky, track;
  } cases[] = {
      {5, 0, 4}, {5, 1, 5}, {5, 2, 4}, {8, 3, 7}, {8, 6, 5}, {4, 3, 4}, {3, 0, 0}, {2, 1, 0}, {0, 0, 0},
  };
  for (const auto& c : cases) {
    cd_track_count = c.tracks;
    sky_number = c.sky;
    EXPECT_EQ(Mission_Music_Track(), c.track) << c.tracks << " tracks, sky " << c.sky;
  }
}

TEST_F(FrameTest, FindPlayerObjectLooksOnlyAtPlayersOfTheTeamsInPlay) {
  team_count = 2;
  Player* a = add(new Player(1));
  a->player_id = 3;
  a->net_id = 10401;
  Player* b = add(new Player(1));
  b->player_id = 4;
  b->net_id = 10000;  // not a player's network id
  Player* c = new Player(1);
  c->player_id = 5;
  c->net_id = 10501;
  Team_List_Add(c, &world_lists[2]);  // a team beyond team_count
  EXPECT_EQ(Find_Player_Object(3), a);
  EXPECT_EQ(Find_Player_Object(4), nullptr);
  EXPECT_EQ(Find_Player_Object(5), nullptr);
  EXPECT_EQ(Find_Player_Object(6), nullptr);
}

TEST_F(FrameTest, StereoVisualsAreOneTwoThreeAndFive) {
  const bool stereo[] = {false, false, true, true, true, false, true};
  for (int v = -1; v <= 5; ++v) {
    current_visual = v;
    EXPECT_EQ(Is_Stereo_Visual(), stereo[v + 1]) << v;
  }
  current_visual = NO_VISUAL;
}

}  // namespace

namespace {

TEST_F(FrameTest, APausedFrameStillPresentsSoTheClockRuns) {
  pause_count = 1;
  const int32_t before = rtl_clock();
  for (int i = 0; i < 70; ++i) Mission_Frame();
  EXPECT_EQ(pause_count, 1);
  EXPECT_EQ(time_step, 0);
  EXPECT_GE(rtl_clock() - before, 99);  // 70 frames of 1/70 s
}

TEST_F(FrameTest, WaitingForALoadingPeerLetsTimeRunUntilTheWaitEnds) {
  // A peer that never finishes loading: the wait ends through the peer's time-out or the
  // machine's quit time, either of which needs machine time to move on.
  MachineSettings settings = headless_machine();
  settings.quit_after = 30;
  machine_init(settings);
  play_mode = 1;
  human_count = roster_count = 2;
  own_index = 0;
  roster[0].state = 8;
  roster[1].state = 8;
  Wait_For_Peers();
  EXPECT_GT(rtl_clock(), 0);
  EXPECT_TRUE(mission_done != 0 || roster[1].state != 8);
}

// Two humans; the peer never finishes loading. Once the drop time (10 x 200 ticks) has passed the
// wait drops it and tells "P1 timed out" on the message line over the waiting picture for the
// line's time, 50 nominal frames of 6 ticks: some 300 ticks, 210 passes at 70 a second, before
// play may begin.
TEST_F(FrameTest, APeerDroppedByTheWaitIsToldForTheLinesTimeBeforePlay) {
  const auto dir = fresh_test_dir("vd_wait_drop");
  MachineSettings settings = headless_machine();
  settings.text_log = (dir / "text.log").string();
  settings.quit_after = 60;
  machine_init(settings);
  play_mode = 1;
  send_interval = 200;
  net_timeout = 10;
  human_count = roster_count = 2;
  own_index = 0;
  for (int i = 0; i < 2; ++i) {
    roster[i] = RosterEntry{};
    roster[i].state = 8;
    roster[i].id = static_cast<int16_t>(10 + i);
    std::snprintf(roster[i].name, sizeof roster[i].name, "P%d", i);
  }
  message_timer = 0;
  const int32_t start = rtl_clock();
  Wait_For_Peers();
  const int32_t waited = rtl_clock() - start;
  EXPECT_EQ(mission_done, 0);
  EXPECT_EQ(roster_count, 1);
  EXPECT_GE(waited, 2300);
  EXPECT_LE(waited, 2310);
  std::istringstream log(read_file(dir / "text.log"));
  int told = 0;
  for (std::string line; std::getline(log, line);) told += line.find(" 2 252 P1 timed out") != std::string::npos;
  EXPECT_NEAR(told, 210, 3);
}

// Three humans; this machine (index 1) waits for index 2, heard all along but still loading.
// The wait holds it up to 20 x 200 ticks and drops it after that, as the watch drops a silent
// peer; the one already in the mission stays.
TEST_F(FrameTest, APeerStillLoadingWhenTheDropTimeHasPassedIsDropped) {
  play_mode = 1;
  send_interval = 200;
  net_timeout = 20;
  human_count = roster_count = 3;
  own_index = 1;
  const uint8_t states[3] = {7, 8, 8};
  for (int i = 0; i < 3; ++i) {
    roster[i] = RosterEntry{};
    roster[i].state = states[i];
    roster[i].id = static_cast<int16_t>(10 + i);
    std::snprintf(roster[i].name, sizeof roster[i].name, "P%d", i);
  }
  message_text[0] = 0;
  EXPECT_FALSE(Everyone_Loaded(4000));
  EXPECT_EQ(roster_count, 3);
  EXPECT_STREQ(message_text, "");
  EXPECT_TRUE(Everyone_Loaded(4001));
  EXPECT_EQ(roster_count, 2);
  EXPECT_EQ(roster[0].id, 10);
  EXPECT_EQ(roster[1].id, 11);
  EXPECT_STREQ(message_text, "P2 timed out");
}

}  // namespace

namespace {

TEST_F(FrameTest, InStereoTheFirstEyesSkyMovesLeftAndTheSecondEyesRight) {
  Player* p = local_bot();
  p->heading = 267;  // 267 * 6 >> 4: the sky's offset 100
  p->aim_yaw = 0;
  p->Place_Parts();
  std::vector<uint8_t> sky(size_t(SKY_WIDTH) * SKY_HEIGHT);
  for (size_t i = 0; i < sky.size(); ++i) sky[i] = static_cast<uint8_t>(i % SKY_WIDTH);
  sky_image = sky.data();
  current_visual = 1;
  second_eye_buffer = frame_memory + 65536;
  sky_parallax = 3;
  view_mode = 0;
  Render_View();
  // Offsets 97 and 103: screen column 160 shows picture columns 63 and 57.
  EXPECT_EQ(frame_memory[160], 63);
  EXPECT_EQ(second_eye_buffer[160], 57);
  sky_image = nullptr;
  current_visual = NO_VISUAL;
}

}  // namespace

namespace {

TEST_F(FrameTest, APausedFrameIsShownTheWayItsVisualShowsFrames) {
  // The interleaved visual: the two eyes on alternate lines of a 400-line picture, paused or not.
  set_graphics_mode(0);
  set_unchained_400();
  uint8_t pal[768] = {};
  pal[5 * 3] = 63;      // colour 5 red
  pal[9 * 3 + 2] = 63;  // colour 9 blue
  set_palette(pal);
  std::vector<uint8_t> second_eye(LOW_WIDTH * LOW_HEIGHT, 9);
  second_eye_buffer = second_eye.data();
  std::memset(frame_buffer, 5, LOW_WIDTH * LOW_HEIGHT);
  current_visual = 1;
  pause_count = 1;
  Mission_Frame();
  const std::string png = (std::filesystem::temp_directory_path() / ("vd_paused_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(machine_capture(png));
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png_rgb(png, w, h, rgb));
  std::filesystem::remove(png);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 400);
  // Line 0 the frame (red), line 1 the second eye (blue), at the middle of each.
  EXPECT_EQ(rgb[(0 * 320 + 160) * 3], 255);
  EXPECT_EQ(rgb[(0 * 320 + 160) * 3 + 2], 0);
  EXPECT_EQ(rgb[(1 * 320 + 160) * 3], 0);
  EXPECT_EQ(rgb[(1 * 320 + 160) * 3 + 2], 255);
  second_eye_buffer = nullptr;
  current_visual = NO_VISUAL;
  pause_count = 0;
}

}  // namespace

namespace {

// Ten send intervals after the last status, the bot's status goes to all: 26 bytes, field by
// field as the other machines read them.
TEST_F(FrameTest, TheStatusMessageCarriesTheBotAndTheMissionIn26Bytes) {
  play_mode = 1;
  roster_count = human_count = 1;
  own_index = 0;
  roster[0].chassis = 3;
  roster[0].team = 5;
  roster[0].reactor = 104;
  roster[0].shield = 101;
  roster[0].main_gun = 2;
  const uint8_t mounts[4] = {51, 52, 53, 54};
  std::memcpy(roster[0].mounts, mounts, 4);
  current_mission = 3;
  current_world = 4;
  mission_checksum = 0x11223344;
  Player* p = local_bot();
  p->net_id = 10500;
  roster_last_heard[0] = rtl_clock();
  last_status_time = rtl_clock() - 10 * send_interval - 1;
  Net_Mission_Tick();
  ASSERT_FALSE(Queued_Messages().empty());
  const std::vector<uint8_t> expected = {PKT_MISSION_STATUS, 3, 3, 0, 0, 0, 4, 0, 0, 0, 0x04, 0x29, 0, 0,
                                         5, 104, 101, 2, 51, 52, 53, 54, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(Queued_Messages().back(), expected);
}

}  // namespace
