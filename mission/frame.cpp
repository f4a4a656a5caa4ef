// The mission's frame loop: the steps of one frame in their fixed order.
#include "mission/frame.h"

#include "mission/mission.h"

int32_t frame_counter = 0;
int32_t flush_phase = 0;
int32_t esc_countdown = 0;
int32_t pause_count = 0;
int32_t pause_start = 0;
int32_t last_measure_clock = 0;
int32_t measure_valid = 1;
int32_t saved_time_step = 1024;
int32_t joining = 0;
int32_t last_status_time = 0;
int32_t last_outcome_sent = 0;

void (*store_bot_loadout_hook)() = [] {};
const char* (*binding_name_hook)(int32_t) = [](int32_t) { return ""; };
void (*draw_map_terrain_hook)() = [] {};
void (*draw_map_markers_hook)() = [] {};

void Update_Fps_Counter() {}
void Handle_Pause() {}
void Measure_Time_Step() {}
void Handle_Escape() {}
void Simulate_World() {}
void Render_View() {}
void Net_Mission_Tick() {}
void Draw_Overlays() {}
void Present_Frame() {}
void Mission_Frame() {}
void Wait_For_Peers() {}

void frame_reset() {
  frame_counter = flush_phase = esc_countdown = pause_count = pause_start = 0;
  last_measure_clock = 0;
  measure_valid = 1;
  saved_time_step = 1024;
  joining = last_status_time = last_outcome_sent = 0;
}
