// One frame of a running mission, step by step in the order Mission_Frame calls them, the wait
// for the other players before play, and the loop state the steps share.
#pragma once

#include <cstdint>

// Loop state. The measuring-valid flag and the saved time step keep their values from one
// mission to the next.
extern int32_t frame_counter;       // frames since the last time-step measurement, 0..19
extern int32_t flush_phase;         // the network flush runs in every second frame
extern int32_t esc_countdown;       // frames in which a second ESC ends the mission
extern int32_t exit_asked;          // the pilot asked to leave: the mission ends, a falling bot's blast first
extern int32_t pause_count;         // 1 while paused
extern int32_t pause_start;         // clock at which the pause began
extern int32_t last_measure_clock;  // clock of the last time-step measurement
extern int32_t measure_valid;       // 0: the next measurement spans a pause or ESC, thrown away
extern int32_t saved_time_step;     // the time step a pause returns to
extern int32_t joining;             // this machine joined a game in progress
extern int32_t last_status_time;    // clock of the last status broadcast; 0: none yet
extern int32_t last_outcome_sent;   // the outcome last broadcast in a cooperative game

// The binding numbers the loop reads.
constexpr int BINDING_NORMAL_VIEW = 11;
constexpr int BINDING_VIRTUAL_VIEW = 12;
constexpr int BINDING_EXTERNAL_VIEW = 13;
constexpr int BINDING_MAP_VIEW = 14;
constexpr int BINDING_OBJECTIVES = 15;
constexpr int BINDING_PAUSE = 31;
constexpr int BINDING_HELP = 33;
constexpr int BINDING_EXIT_MISSION = 34;

// The mission's square inside which no warning shows, in world units.
constexpr int32_t MISSION_AREA_MIN = 16384;
constexpr int32_t MISSION_AREA_MAX = 507904;

void Update_Fps_Counter();
// The console's FPS word: the count starts afresh from now.
void Restart_Fps_Count();
// Single player: the Pause binding; while paused time_step is 0 and the frame stops after it.
void Handle_Pause();
void Measure_Time_Step();
void Handle_Escape();
void Simulate_World();
void Render_View();
// The smaller steps of a frame, in their order: Ctrl+X ejects the bot, the view keys, the
// message line and the mission-area warning.
void Handle_Ejection();
void Handle_View_Keys();
void Update_Message_Line();
void Check_Mission_Area();
// The outcome: the complete or failed line with its voice cue, mission_result, and in a
// cooperative network game the outcome sent to the others when it changes.
void Check_Outcome();
void Net_Mission_Tick();
// The edge column and row that the 3D view leaves to the frame (the terrain's last column
// among them) blanked to colour 0; the clip window is (0, 318, 0, 198) after. Draw_Overlays
// does it first.
void Blank_View_Edges();
void Draw_Overlays();
void Present_Frame();
// The frame as the current visual shows it (interleaved, page flip or plain), without the
// palette's fade step: the paused loop's picture.
void Show_Visual_Frame();

// The CD track of the mission's music: 4 + sky_number mod (the disc's tracks - 3); 0 (none)
// when the disc has no track from 4 on.
int32_t Mission_Music_Track();

// One whole frame, its steps in order.
void Mission_Frame();
// Network game from the start: waits until no other human is still loading.
void Wait_For_Peers();
// Whether no other human is still loading, after the wait has lasted `waited` ticks. A peer
// still loading once the time a silent one is dropped after has passed is dropped ("timed
// out"), though it is heard: waiting on would strand this machine, and playing on without it
// would part the worlds.
bool Everyone_Loaded(int32_t waited);

// The front end's services the mission uses; the front end sits above the mission, so the
// program sets these (until then they do nothing, or give the binding table's name).
extern void (*store_bot_loadout_hook)();
extern const char* (*binding_name_hook)(int32_t binding);
extern void (*draw_map_terrain_hook)();
extern void (*draw_map_markers_hook)();

// Back to the start state (tests and benchmarks): the loop state as at program start.
void frame_reset();
