// The cockpit displays of views 0 and 1: the HUD lines and texts, the three MFDs and their
// panels, the virtual cockpit's models and the hit flash.
#include "mission/cockpit.h"

#include <algorithm>
#include <cstdio>

#include "frontend/campaign_state.h"
#include "machine/machine.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "mission/visual.h"
#include "net/net.h"
#include "objects/pickup.h"
#include "objects/world.h"
#include "platform/draw2d.h"
#include "platform/fade.h"
#include "platform/font.h"
#include "platform/packed.h"
#include "platform/spans.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/poly.h"

// Palette indexes for the HUD colour slots, one byte for each of the HUD_COLOUR_COUNT entries.
const uint8_t hud_colours[HUD_COLOUR_COUNT] = {254, 251, 252, 249, 253, 250, 248, 247};

namespace {

// Bottom clip row while the target marker and hit flash draw, so they stay above the cockpit
// image. Draw_Mfd also restores this bottom, so the reticle drawn after the MFD loop is clipped
// here as well.
constexpr int32_t HUD_CLIP_BOTTOM = 150;
// Bottom clip row for the cockpit image, the tape, the clock and the MFDs.
constexpr int32_t SCREEN_CLIP_BOTTOM = 198;
// Index into shade_tables for darkening an MFD's backdrop; when that table is null the backdrop is
// skipped.
constexpr int32_t BACKDROP_SHADE = 17;
constexpr uint8_t DEBUG_TEXT = 255;
// Row of the heading tape's dots. Ticks run to row 22 and labels start at row 24.
constexpr int32_t TAPE_Y = 20;
// Camera-space depth of the aim point that the reticle projects.
constexpr int32_t RETICLE_DEPTH = 3000;
// Targets at a camera depth of 1024 or less get no marker, which also keeps project from dividing
// by zero or by a tiny depth.
constexpr int32_t NEAREST_MARKER = 1024;
// The radar sweep is in 22.10 units. It grows by time_step until it passes SWEEP_END (radius 26)
// and then restarts at radius 3.
constexpr int32_t SWEEP_RESTART = 3072;
constexpr int32_t SWEEP_END = 0x6800;
// The network map option as the radar reads it.
constexpr int32_t MAP_FULL = 0, MAP_HALF = 2, MAP_NONE = 3;
// Item ids below 50 get the primary-fire prompt and the rest get the secondary one.
constexpr int32_t PICKUP_PROMPT_SPLIT = 50;  // ids below: the main guns
constexpr int32_t FIRST_PANEL = FIRST_COCKPIT_PART;
// Panel parts that Draw_Cockpit_Alt re-places every frame, counted from FIRST_PANEL.
constexpr int32_t PANEL_COUNT = 13;
// Leg part chains. Each part gets its own damage colour on the damage panel.
constexpr int LEFT_LEG[4] = {5, 7, 9, 11};
constexpr int RIGHT_LEG[4] = {6, 8, 10, 12};

// The virtual cockpit's models in drawing order: each group is flushed before the next, so
// the frame and consoles never cover the displays.
constexpr int PANEL_GROUPS[7][4] = {
    {22, -1}, {23, -1}, {19, -1}, {20, 21, -1}, {24, 27, -1}, {25, 26, 28, -1}, {29, 30, 31, -1},
};
// Display parts of the virtual cockpit that carry the left, middle and right MFD.
constexpr int DISPLAY_PARTS[MFD_COUNT] = {29, 30, 31};

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

void text(const char* s, int32_t x, int32_t y, uint8_t colour) { draw_text(s, x, y, colour); }

// Prints the value in decimal. Sixteen bytes hold any int32 with its sign.
void number(int32_t value, int32_t x, int32_t y, uint8_t colour) {
  char s[16];
  std::snprintf(s, sizeof s, "%d", value);
  draw_text(s, x, y, colour);
}

// One pixel at a 320x200 point inside the clip window, at its scaled place in 640x480.
void pixel(int32_t x, int32_t y, uint8_t colour) {
  // The test uses 320x200 coordinates. Only a point that passes is scaled to 640x480 in SVGA mode.
  const ClipWindow w = screen_clip_window();
  if (x < w.x0 || x > w.x1 || y < w.y0 || y > w.y1) return;
  if (svga_mode) put_pixel_hi(scale_x(x), scale_y_held(y), colour);
  else write_pixel(x, y, colour);
}

// World to camera space: subtract the camera position, then rotate by the view matrix. y is the
// depth that project divides by.
FixVector to_camera(FixVector world) { return mat_mul_vec(camera.view, vec_sub(world, camera.position)); }

// The screen point of a camera-space point in front of the viewer.
void project(FixVector v, int32_t* sx, int32_t* sy) {
  *sx = 160 + static_cast<int32_t>((int64_t{v.x} * 1024 / v.y * 240) >> 10);
  *sy = 85 - static_cast<int32_t>((int64_t{v.z} * 1024 / v.y * 200) >> 10);
}

// Screen offsets of a direction at `angle` (positive to the left of ahead) and length `len`.
int32_t dir_x(int32_t angle, int32_t len) { return -(sin_table[angle & (ANGLE_STEPS - 1)] * len >> 10); }
// The mask wraps any angle, negative ones included, into the table, which needs ANGLE_STEPS to be
// a power of two. y is negated because screen rows grow downward, so a direction ahead points up.
int32_t dir_y(int32_t angle, int32_t len) { return -(cos_table[angle & (ANGLE_STEPS - 1)] * len >> 10); }

// Only the bottom edge changes; the other edges keep whatever the clip window held.
void set_clip_bottom(int32_t y1) { clip_window.y1 = y1; }

// Hit flash of both cockpit views: the shield bubble around the pilot, or a red tint.
void draw_hit_flash(Player* p) {
  // Nothing is drawn once the flash counter has reached 0.
  if (p->shield_flash == 0) return;
  // The 3D bubble needs the option on and the shield generator part shown. Otherwise a human
  // player gets the palette tint instead.
  if (shield_flash_3d && !p->shield_generator.hidden) {
    Polyhedron* model = find_polyhedron(SHIELD_MODEL);
    if (!model) return;
    // Only the vertices the model has: a smaller model of the user's is not written past.
    for (int32_t v = 0; v < model->vertex_count && v < 24; ++v) {
      int32_t level = 31;
      // Vertices 0..7 and 16..23 flicker, while 8..15 stay at 31. With shield_flash 1 the level is
      // 30 minus a random 0..15, so 15..30. With shield_flash 2 it is 19..34, capped at 31.
      if (v < 8 || v >= 16) level = std::min(31, p->shield_flash * 4 + 26 - (rtl_rand() & 15));
      model->intensities[v] = level;
    }
    // Every face is switched to Gouraud shading so the intensities set above are the ones drawn.
    for (int32_t f = 0; f < model->face_count; ++f) model->faces[f].face_type = FACE_GOURAUD_SHADED;
    model->lit = 0;
    draw_list_insert(&p->shield_generator);
    // Flushed at once, so the bubble is drawn under the clip bottom the caller set, before the
    // rest of the cockpit.
    draw_list_flush_clipped();
  } else if (p->controller == CONTROLLER_HUMAN && fade_time == 0) {
    // No tint while a palette fade is running (fade_time nonzero) or for a player who is not
    // human-controlled.
    palette_fade_tint();
  }
}

// Steps both cockpit views end with: the flash counts down and the radar starts afresh.
void end_cockpit_frame(Player* p) {
  // The counter falls by one each frame and never goes below 0.
  p->shield_flash = std::max(0, p->shield_flash - 1);
  // Cleared after the radar panel has read the blips, so the next frame's list fills from zero.
  radar_blip_count = 0;
}

// While a pickup is offered, the right MFD shows the pickup prompt whatever mode is chosen.
int32_t right_mfd_mode(const Player* p) { return p->offered_pickup ? int32_t{MFD_PICKUP} : p->mfd_mode[2]; }

void draw_net_statistics() {
  const NetPacketStats& s = net_packet_stats;
  // Shown only in debug mode, and only once at least one sent sample has been counted.
  if (!debug_mode || s.sent.samples <= 0) return;
  Draw_Label_Value("ERROR1", s.errors, 10, 100, DEBUG_TEXT);
  auto line = [](const char* name, const PacketCount& c, int32_t y) {
    char out[80];
    // A count with no samples shows an average of 0 instead of dividing by zero.
    const int32_t average = c.samples > 0 ? c.sum / c.samples : 0;
    std::snprintf(out, sizeof out, "%s %d/%d/%d\n", name, c.min, average, c.max);
    text(out, 10, y, DEBUG_TEXT);
  };
  line("PSPF", s.sent, 110);
  line("PRPF", s.received, 120);
}

// Colour of a bar stroke that stands for `value`.
uint8_t bar_colour(int32_t value, int32_t warm, int32_t hot) {
  // Hot is tested first, so a value past both thresholds gets the brightest colour.
  if (value >= hot) return HUD_BRIGHT;
  if (value >= warm) return HUD_WARNING;
  return HUD_MAIN;
}

// One bar of the power panel: a stroke for every `unit` of the value, up to `top`.
void draw_bar(const char* label, int32_t value, int32_t unit, int32_t top, int32_t warm, int32_t hot, int32_t x,
              int32_t y) {
  text(label, x + 5, y, HUD_MAIN);
  // Each stroke stands for one unit. With value 95, unit 8 and top 110 there are 11 strokes. The
  // stroke colour follows i*unit, so strokes 0..6 (0..48) are main and strokes 7..10 (56..80)
  // warn. A full bar is 13 strokes, and the last reaches 96, which is hot.
  const int32_t strokes = clamp(value, 0, top) / unit;
  for (int32_t i = 0; i < strokes; ++i)
    draw_vline(y, y + 4, x + 40 + 2 * i, bar_colour(i * unit, warm, hot));
}

}  // namespace

// --- The two views ---

void Draw_Cockpit(Player* p) {
  // The marker and the flash must come before the cockpit image, clipped at row 150.
  set_clip_bottom(HUD_CLIP_BOTTOM);
  Draw_Target_Marker(p);
  draw_hit_flash(p);
  set_clip_bottom(SCREEN_CLIP_BOTTOM);

  if (p->primary_count > 0) p->primary_mounts[0].Draw_Icon(255, 120);
  if (p->primary_count > 1) p->primary_mounts[1].Draw_Icon(0, 120);
  // Chassis 7 also shows icons for mounts 2 and 3.
  if (p->chassis == 7) {
    p->primary_mounts[2].Draw_Icon_Hi(255, 0);
    p->primary_mounts[3].Draw_Icon_Hi(0, 0);
  }
  draw_packed_cockpit(cockpit_image);

  Draw_Heading_Tape(p);
  Draw_Mission_Clock(p);
  // A chassis outside 1..7 uses row 1 of the MFD places.
  const int chassis = p->chassis >= 1 && p->chassis <= 7 ? p->chassis : 1;
  for (int m = 0; m < MFD_COUNT; ++m) {
    const MfdPlace& place = mfd_places[chassis][m];
    // Darkened places get their backdrop before the panel draws over it.
    if (place.darkened) Draw_Mfd_Backdrop(place.x, place.y);
    Draw_Mfd(p, m == 2 ? right_mfd_mode(p) : p->mfd_mode[m], place.x, place.y);
  }
  Draw_Reticle(p);
  // Called after the reticle, so the radar blips and flash counter serve this whole frame.
  end_cockpit_frame(p);
  draw_net_statistics();
}

void Draw_Cockpit_Alt(Player* p) {
  const FixVector& at = p->position;
  // Light is sampled at the player's position. The level is halved with rounding: level 40 gives
  // 24.
  const int32_t level = light_level_at(at.x, at.y, at.z);
  light_direction = vec_normalize_fast(vec_sub({0, 0, -256}, p->parts[0].orientation.axis1));
  light_level = (level + 8) >> 1;

  const ModelPart& torso = p->parts[0];
  // Each panel is placed from the torso: position = sway point + torso orientation × offset, and
  // orientation = torso × local orientation. This must happen before the groups below are drawn.
  for (int i = 0; i < PANEL_COUNT; ++i) {
    ModelPart& panel = p->parts[FIRST_PANEL + i];
    panel.position = vec_add(p->sway_point, mat_mul_vec(torso.orientation, panel.offset));
    mat_mul_fast(&torso.orientation, &panel.local_orientation, &panel.orientation);
  }

  set_clip_bottom(HUD_CLIP_BOTTOM);
  Draw_Target_Marker(p);
  draw_hit_flash(p);
  set_clip_bottom(SCREEN_CLIP_BOTTOM);

  for (const auto& group : PANEL_GROUPS) {
    // A group ends at its first -1 or after four entries.
    for (int k = 0; k < 4 && group[k] >= 0; ++k) draw_list_insert(&p->parts[group[k]]);
    draw_list_flush_clipped();
  }

  // The HUD and MFDs are drawn only while the head is within pitch ±127 and yaw ±99. Beyond that,
  // only the models, marker, flash and reticle appear.
  if (p->head_pitch >= -127 && p->head_pitch <= 127 && p->head_yaw >= -99 && p->head_yaw <= 99) {
    Draw_Heading_Tape(p);
    Draw_Mission_Clock(p);
    for (int m = 0; m < MFD_COUNT; ++m) {
      const FixVector v = to_camera(p->parts[DISPLAY_PARTS[m]].position);
      // A display behind the viewer is skipped, which also keeps project from dividing by a depth
      // of zero or less.
      if (v.y <= 0) continue;
      int32_t sx, sy;
      project(v, &sx, &sy);
      // The projected centre of the display part becomes the MFD's top-left corner. It is shifted
      // 38 pixels left for the left MFD, 33 for the others, and 27 up.
      Draw_Mfd(p, m == 2 ? right_mfd_mode(p) : p->mfd_mode[m], sx - (m == 0 ? 38 : 33), sy - 27);
    }
  }
  Draw_Reticle(p);
  // This view shows no network statistics.
  end_cockpit_frame(p);
}

// --- HUD pieces ---

void Draw_Target_Marker(Player* p) {
  // The lock timer runs down on every call, even with no target, and stops at 0.
  p->target_lock_timer = std::max(0, p->target_lock_timer - time_step);
  if (!p->target) return;
  const FixVector v = to_camera(p->target->body.position);
  if (v.y <= NEAREST_MARKER) return;
  int32_t x, y;
  project(v, &x, &y);
  const uint8_t c = static_cast<uint8_t>(p->target_colour);
  pixel(x, y, c);
  if (p->target_lock_timer != 0) {
    // The diamond's half-size shrinks as the lock timer runs down. A timer of 2048 gives 60
    // pixels. At 0 the corner brackets take over.
    const int32_t s = p->target_lock_timer * 30 >> 10;
    draw_line(x, y - s, x + s, y, c);
    draw_line(x + s, y, x, y + s, c);
    draw_line(x, y + s, x - s, y, c);
    draw_line(x - s, y, x, y - s, c);
    return;
  }
  // Four brackets sit 10 pixels out from the target. Each has 5-pixel arms pointing back toward
  // it.
  for (int sx : {-1, 1})
    for (int sy : {-1, 1}) {
      const int32_t cx = x + 10 * sx, cy = y + 10 * sy;
      draw_line(cx, cy, cx - 5 * sx, cy, c);
      draw_line(cx, cy, cx, cy - 5 * sy, c);
    }
}

void Draw_Reticle(Player* p) {
  FixVector aim = {0, RETICLE_DEPTH, 0};
  // In stereo, eye -1 and eye 1 get a horizontal offset. It is 50 when there is no aim target.
  if (Is_Stereo_Visual() && (current_eye == -1 || current_eye == 1)) {
    int32_t d = 50;
    if (p->aim_target) {
      // A target at the very eye counts as one unit away, as near as can be.
      const int64_t distance = std::max<int64_t>(1, vec_length_fast(vec_sub(p->aim_target->position, p->position)));
      // d = ((2^27 / distance − 1024) × 8) >> 10, clamped to 0..100. At distance 131072 this gives
      // 0. At 65536 it gives 8. At 8192 it gives 120, clamped to 100. Nearer targets get the
      // larger offset.
      d = static_cast<int32_t>(std::clamp<int64_t>(((134217728 / distance - 1024) * 8) >> 10, 0, 100));
    }
    // The offset is +d for eye -1 and -d for eye 1.
    aim.x = current_eye == -1 ? d : -d;
  }
  if (view_mode == 1) {
    // The view turns with the head; the guns do not.
    const FixMatrix head = mat_from_angles(p->head_yaw, p->head_pitch, 0);
    // The aim point is expressed in the head's axes, so the reticle moves across the view as the
    // head turns.
    aim = {vec_dot(head.axis0, aim), vec_dot(head.axis1, aim), vec_dot(head.axis2, aim)};
  }
  if (aim.y <= 0) return;
  int32_t x, y;
  project(aim, &x, &y);
  // The centre must lie strictly inside 21..299 by 21..179. The 15-pixel arms then stay within the
  // screen.
  if (x <= 20 || x >= 300 || y <= 20 || y >= 180) return;
  draw_circle(x, y, 9, HUD_MAIN);
  draw_hline(x - 15, x - 5, y, HUD_MAIN);
  draw_hline(x + 5, x + 15, y, HUD_MAIN);
  draw_vline(y - 15, y - 5, x, HUD_MAIN);
  draw_vline(y + 5, y + 15, x, HUD_MAIN);
  pixel(x, y, HUD_MAIN);
}

void Draw_Heading_Tape(Player* p) {
  // The angle is wrapped to 0..4095, even for a negative sum. 1024 steps make 90 degrees.
  const int32_t angle = ((p->heading + p->aim_yaw) % 4096 + 4096) % 4096;
  // Adding 720 keeps a positive, so the truncations below round down. Heading 1024 gives a = 630,
  // b = 630 and c = 0, so the mark at x = 160 is degree 630. It shows as 270, "W". Heading 100
  // gives a ≈ 711.2, b = 710 and c = 5.
  const float a = 720.0f - static_cast<float>(angle) * 90.0f / 1024.0f;
  const int32_t b = static_cast<int32_t>(a / 10.0f) * 10;
  const int32_t c = static_cast<int32_t>((a - static_cast<float>(b)) * 4.5f);
  constexpr int32_t STEP = 4551;  // 4.44 pixels per degree in 22.10

  auto mark = [](int32_t degree, int32_t x) {
    pixel(x, TAPE_Y, HUD_MAIN);
    // Every degree gets a dot. Multiples of 5 also get a three-row tick, and multiples of 10 a
    // label.
    if (degree % 5 != 0) return;
    draw_vline(TAPE_Y, TAPE_Y + 2, x, HUD_MAIN);
    if (degree % 10 != 0) return;
    const int32_t shown = (degree % 360 + 360) % 360;
    char label[8];
    switch (shown) {
      case 0: std::snprintf(label, sizeof label, "N"); break;
      case 90: std::snprintf(label, sizeof label, "E"); break;
      case 180: std::snprintf(label, sizeof label, "S"); break;
      case 270: std::snprintf(label, sizeof label, "W"); break;
      default: std::snprintf(label, sizeof label, "%d", shown); break;
    }
    text(label, x - 2, TAPE_Y + 4, HUD_MAIN);
  };
  const int32_t start = (160 - c) << 10;
  int32_t degree = b;
  // Marks run left from the centre mark while x > 100 and right while x < 220, so the tape spans
  // columns 101..219.
  for (int32_t x = start; (x >> 10) > 100; x -= STEP, --degree) mark(degree, x >> 10);
  degree = b + 1;
  for (int32_t x = start + STEP; (x >> 10) < 220; x += STEP, ++degree) mark(degree, x >> 10);

  // A bar on rows 17..18 runs from the centre to 160 − aim_yaw/12. An aim_yaw of 240 spans
  // 140..160, and min/max lets it point either way.
  const int32_t end = 160 - p->aim_yaw / 12;
  draw_hline(std::min(160, end), std::max(160, end), 17, HUD_MAIN);
  draw_hline(std::min(160, end), std::max(160, end), 18, HUD_MAIN);
}

void Draw_Mission_Clock(Player*) {
  char clock[32];
  // Seconds of 9 or less are padded with a zero, as in 3:07.
  if (mission_seconds <= 9) std::snprintf(clock, sizeof clock, "%d:0%d", mission_minutes, mission_seconds);
  else std::snprintf(clock, sizeof clock, "%d:%d", mission_minutes, mission_seconds);
  text(clock, 157, 2, HUD_MAIN);
}

void Draw_Label_Value(const char* label, int32_t value, int32_t x, int32_t y, uint8_t colour) {
  char out[80];
  // A null label prints as an empty one.
  std::snprintf(out, sizeof out, "%s: %d", label ? label : "", value);
  text(out, x, y, colour);
}

// --- MFDs ---

MfdBox Mfd_Box(int32_t x, int32_t y, bool hi) {
  // The box is {x0, x1, y0, y1}. In low resolution it spans 72 by 60 from (x, y). In high
  // resolution it starts at the scaled corner and spans 145 columns and rows top+3..top+143.
  if (!hi) return {x, x + 72, y, y + 60};
  const int32_t top = scale_y_held(y);
  return {scale_x(x), scale_x(x) + 145, top + 3, top + 143};
}

void Draw_Mfd_Backdrop(int32_t x, int32_t y) {
  uint8_t* table = shade_tables[BACKDROP_SHADE];
  if (!table) return;
  auto [x0, x1, y0, y1] = Mfd_Box(x, y, svga_mode != 0);
  // frame_pitch serves both as the clamp bound and as the row stride for the span offsets.
  const int32_t width = frame_pitch(), height = svga_mode ? HIGH_HEIGHT : LOW_HEIGHT;
  x0 = clamp(x0, 0, width);
  x1 = clamp(x1, 0, width);
  y0 = clamp(y0, 0, height);
  y1 = clamp(y1, 0, height);
  if (x0 >= x1) return;
  // recolor_span reads current_shade_table and the span offsets, which are linear frame offsets
  // (row × width + x). Each row is passed through the shade table.
  current_shade_table = table;
  for (int32_t row = y0; row < y1; ++row) {
    span_x0 = row * width + x0;
    span_x1 = row * width + x1;
    recolor_span();
  }
}

void Draw_Mfd(Player* p, int32_t mode, int32_t x, int32_t y) {
  // Panels draw in 320x200 coordinates, clipped to their own box clamped to the screen.
  clip_window = {clamp(x, 0, 318), clamp(x + MFD_WIDTH, 0, 318), clamp(y, 0, 198), clamp(y + MFD_HEIGHT, 0, 198)};
  switch (mode) {
    case MFD_WEAPONS: Draw_Weapons_Panel(p, x, y); break;
    case MFD_POWER: Draw_Power_Panel(p, x, y); break;
    case MFD_RADAR: Draw_Radar_Panel(p, x, y); break;
    case MFD_DAMAGE: Draw_Damage_Panel(p, x, y); break;
    case MFD_PICKUP: Draw_Pickup_Prompt(p, x, y); break;
    default: break;
  }
  // Every mode resets the clip to full width with its bottom at row 150, including modes that draw
  // nothing.
  clip_window = {0, 319, 0, HUD_CLIP_BOTTOM};
}

void Draw_Weapons_Panel(Player* p, int32_t x, int32_t y) {
  const WeaponMount& gun = p->primary_mounts[0];
  text(Weapon_Short_Name(gun.weapon_type), x + 25, y + 5, HUD_BRIGHT);
  // Shows the larger ammo count of the first two primary mounts.
  int32_t ammo = gun.ammo;
  if (p->primary_count > 1) ammo = std::max(ammo, p->primary_mounts[1].ammo);
  number(ammo, x + 32, y + 12, HUD_BRIGHT);
  // A 2x2 grid of slots for up to PLAYER_MOUNTS secondaries; selected ones are bright.
  static constexpr int32_t AT[PLAYER_MOUNTS][2] = {{5, 28}, {40, 28}, {5, 45}, {40, 45}};
  for (int i = 0; i < std::min(p->secondary_count, PLAYER_MOUNTS); ++i) {
    const WeaponMount& mount = p->secondary_mounts[i];
    const uint8_t colour = p->secondary_selected[i] ? HUD_BRIGHT : HUD_DIM;
    text(Weapon_Short_Name(mount.weapon_type), x + AT[i][0], y + AT[i][1], colour);
    number(mount.ammo, x + AT[i][0] + 7, y + AT[i][1] + 7, colour);
  }
}

void Draw_Power_Panel(Player* p, int32_t x, int32_t y) {
  // The gauge indexes RINGS, so it must be 0..6. Network play without energy drain forces 6, which
  // leaves all rings unlit.
  int32_t g = Shield_Gauge(p);
  if (play_mode != 0 && !net_energy_drain) g = 6;
  // Rings of radius 4, 7, 10 by the gauge; 0 is unlit.
  static constexpr uint8_t RINGS[7][3] = {
      {252, 252, 252}, {252, 252, 249}, {252, 252, 0}, {252, 249, 0}, {252, 0, 0}, {249, 0, 0}, {0, 0, 0},
  };
  static constexpr int32_t RADII[3] = {4, 7, 10};
  for (int r = 0; r < 3; ++r)
    if (RINGS[g][r] != 0) draw_circle(x + 50, y + 16, RADII[r], RINGS[g][r]);
  // A cross in colour 0 is drawn over the rings.
  draw_hline(x + 40, x + 60, y + 16, 0);
  draw_vline(y + 6, y + 26, x + 50, 0);

  const Reactor& reactor = p->reactor;
  text("%", x + 5, y + 8, HUD_BRIGHT);
  number(reactor.output_setting, x + 10, y + 8, HUD_BRIGHT);
  const int32_t t = reactor.temperature;
  // Exactly 3000 already warns: the warning starts where the normal range ends.
  const uint8_t hot = t > 3500 ? HUD_BRIGHT : (t >= 3000 ? HUD_WARNING : HUD_MAIN);
  // The colour follows the real temperature, while the number shows shown_temperature. 3200 warns
  // and 3600 is bright.
  number(reactor.shown_temperature, x + 5, y + 16, hot);

  draw_bar("WEAP", reactor.weapon_share, 8, 110, 50, 90, x, y + 36);
  draw_bar("SHIELD", reactor.shield_share, 8, 110, 50, 90, x, y + 44);
  draw_bar("DRIVE", reactor.drive_share, 10, 140, 70, 110, x, y + 52);
}

void Draw_Radar_Panel(Player* p, int32_t x, int32_t y) {
  const int32_t cx = x + 35, cy = y + 30;
  // Radius = ((torso pitch + pitch) >> 4) + 15, drawn only within 9..29. A sum of 0 gives 15, 160
  // gives 25, and -128 gives 7, which is not drawn.
  const int32_t pitch_ring = ((p->torso_pitch + p->pitch) >> 4) + 15;
  if (pitch_ring >= 9 && pitch_ring <= 29) draw_circle(cx, cy, pitch_ring, HUD_ALTERNATE);
  draw_hline(x, x + 70, cy, HUD_ALTERNATE);
  draw_vline(y + 3, y + 57, cx, HUD_ALTERNATE);
  draw_circle(cx, cy, 13, HUD_ALTERNATE);

  // World north, east, south and west seen from the bot: (right, forward) components.
  const FixMatrix& m = p->orientation;
  const struct {
    int32_t right, forward;
    const char* letter;
  } compass[4] = {
      {m.axis0.y, m.axis1.y, "N"}, {m.axis0.x, m.axis1.x, "E"}, {-m.axis0.y, -m.axis1.y, "S"}, {-m.axis0.x, -m.axis1.x, "W"}};
  for (const auto& c : compass) {
    const int32_t ex = cx + (c.right >> 6), ey = cy - (c.forward >> 6);
    draw_line(cx, cy, ex, ey, HUD_ALTERNATE);
    text(c.letter, ex - 2, ey - 3, HUD_MAIN);
  }

  // Two 27-pixel lines at aim_yaw ±300 mark the aim arc.
  for (int32_t side : {-300, 300}) {
    const int32_t a = p->aim_yaw + side;
    draw_line(cx, cy, cx + dir_x(a, 27), cy + dir_y(a, 27), HUD_MAIN);
  }

  p->radar_sweep += time_step;
  // 22.10 units: a sweep of 0x6800 is radius 26, and it restarts at radius 3.
  if (p->radar_sweep > SWEEP_END) p->radar_sweep = SWEEP_RESTART;
  const int32_t sweep = p->radar_sweep >> 10;
  draw_circle(cx, cy, sweep, HUD_MAIN);
  // A second ring one pixel inside trails the sweep.
  if (sweep > 1) draw_circle(cx, cy, sweep - 1, HUD_ALTERNATE);

  // Local play always shows the full map; network play follows net_map_mode.
  const int32_t limit = play_mode != 0 ? net_map_mode : MAP_FULL;
  if (limit == MAP_NONE) return;
  static constexpr uint8_t KIND_COLOUR[4] = {252, 254, 248, 3};
  for (int32_t i = 0; i < std::min(radar_blip_count, MAX_RADAR_BLIPS); ++i) {
    const RadarBlip& blip = radar_blips[i];
    // Blip offsets are divided by 4 and y is flipped. Anything at ±35 across or ±25 down or beyond
    // is dropped.
    const int32_t bx = blip.x >> 2, by = -(blip.y >> 2);
    if (bx <= -35 || bx >= 35 || by <= -25 || by >= 25) continue;
    // The half map drops blips on the centre row or below it.
    if (limit == MAP_HALF && by >= 0) continue;
    // A kind outside 0..3 uses the main HUD colour.
    const uint8_t colour = blip.kind >= 0 && blip.kind < 4 ? KIND_COLOUR[blip.kind] : HUD_MAIN;
    if (svga_mode) draw_circle(cx + bx, cy + by, 1, colour);
    else pixel(cx + bx, cy + by, colour);
  }
}

void Draw_Damage_Panel(Player* p, int32_t x, int32_t y) {
  auto level = [](const ModelPart& part) {
    // A part with no positive limit shows the worst level, 3.
    if (part.damage_limit <= 0) return 3;
    const int64_t share = int64_t{part.damage} * 1024 / part.damage_limit;
    // The level is the damage share in quarters. Damage 50 of 100 gives share 512 and level 2.
    // Damage at or over the limit gives 3.
    return static_cast<int>(std::clamp<int64_t>((share * 4) >> 10, 0, 3));
  };
  static constexpr uint8_t BODY_COLOURS[4] = {249, 253, 251, 254};
  static constexpr uint8_t PART_COLOURS[4] = {252, 253, 251, 254};

  // Groups: the frame with its fittings, the torso with its guns, the head and each pod, each
  // leg segment.
  const uint8_t frame_colour = BODY_COLOURS[level(p->body)];
  const uint8_t torso_colour = PART_COLOURS[level(p->parts[0])];
  p->body.wire_colour = frame_colour;
  // The frame colour covers the body, parts 13..18 and part 4.
  for (int i = 13; i <= 18; ++i) p->parts[i].wire_colour = frame_colour;
  p->parts[4].wire_colour = frame_colour;
  p->parts[0].wire_colour = torso_colour;
  for (int i : {1, 2, 3}) p->parts[i].wire_colour = PART_COLOURS[level(p->parts[i])];
  for (const int* chain : {LEFT_LEG, RIGHT_LEG})
    for (int k = 0; k < 4; ++k) p->parts[chain[k]].wire_colour = PART_COLOURS[level(p->parts[chain[k]])];
  for (int m = 0; m < PLAYER_MOUNTS; ++m) {
    // All PLAYER_MOUNTS mounts take the torso colour, whatever the counts.
    p->primary_mounts[m].wire_colour = torso_colour;
    p->secondary_mounts[m].wire_colour = torso_colour;
  }

  // The camera and centre are saved before the wireframe pass and put back after the flush.
  // Without that, later drawing in the frame would use the panel's camera.
  wire_saved_position = camera.position;
  wire_saved_basis = camera.basis;
  const FixMatrix saved_view = camera.view;
  const FixVector saved_centre = wire_view_centre;
  // Far enough back that the whole bot fills most of the panel.
  const int32_t back = clamp(p->radius * 6, 4096, 60000);
  camera.basis = camera.view = mat_identity;
  // With identity axes, the camera sits `back` units before the torso along world y, so the
  // wireframe is seen along that axis whatever the bot's heading.
  camera.position = vec_sub(p->parts[0].position, {0, back, 0});
  // The wireframe is centred where the radar is centred, at (x+35, y+30).
  wire_view_centre = {x + 35, y + 30, 0};

  if (!p->body.hidden) draw_list_insert(&p->body);
  for (int i = 0; i <= 18; ++i)
    if (!p->parts[i].hidden) draw_list_insert(&p->parts[i]);
  for (int m = 0; m < std::min(p->primary_count, PLAYER_MOUNTS); ++m)
    if (!p->primary_mounts[m].hidden) draw_list_insert(&p->primary_mounts[m]);
  for (int m = 0; m < std::min(p->secondary_count, PLAYER_MOUNTS); ++m)
    if (!p->secondary_mounts[m].hidden) draw_list_insert(&p->secondary_mounts[m]);
  draw_list_flush_wire();

  camera.position = wire_saved_position;
  camera.basis = wire_saved_basis;
  camera.view = saved_view;
  wire_view_centre = saved_centre;
}

void Draw_Pickup_Prompt(Player* p, int32_t x, int32_t y) {
  GameObject* offered = p->offered_pickup;
  // Nothing is drawn without an offered object, or while it is marked for removal.
  if (!offered || offered->remove) return;
  auto* pickup = dynamic_cast<WeaponPickup*>(offered);
  // An object that is not a WeaponPickup counts as item 0 and gets the primary prompt.
  const int32_t item = pickup ? pickup->item : 0;
  const char* prompt = item < PICKUP_PROMPT_SPLIT ? "Primary Fire to Pickup" : "Secondary Fire to Pickup";
  const char* name = Weapon_Short_Name(item);
  if (svga_mode) {
    // High-resolution text positions double x and scale y by 12/5 (200 to 480 rows).
    draw_text_hi(prompt, 2 * x + 10, y * 12 / 5 + 15, HUD_MAIN);
    draw_text_hi(name, 2 * x + 10, y * 12 / 5 + 30, HUD_MAIN);
  } else {
    text(prompt, x + 5, y + 5, HUD_MAIN);
    text(name, x + 20, y + 20, HUD_MAIN);
  }

  // The item itself, shown for a moment inside the panel.
  const FixVector in_view = {21 * x - 2709, 5000, 1250 - 25 * y};
  // The point is turned into world space through the camera basis and added to the camera
  // position.
  const FixVector shown = vec_add(camera.position, mat_mul_vec(camera.basis, in_view));
  const FixVector shift = vec_sub(shown, offered->position);
  const FixVector saved = offered->position;
  offered->position = shown;
  // The carried weapon is moved by the same shift so it stays with the pickup. Both moves are
  // undone after Draw, in reverse order.
  if (pickup) pickup->weapon.position = vec_add(pickup->weapon.position, shift);
  offered->Draw();
  if (pickup) pickup->weapon.position = vec_sub(pickup->weapon.position, shift);
  offered->position = saved;
}

