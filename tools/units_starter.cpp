// The starter part layouts of the units that read one. Positions are in the unit's frame
// (x right, y forward, z up from the ground under its origin); the first record is the body's,
// the pivot the game takes off the others. Every part stays within the unit's hit box
// (4096 across, around the body or the origin as each unit tests it).
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/ebt_writer.h"

namespace datagen {

namespace {

EbtRecord at(int32_t x, int32_t y, int32_t z) {
  EbtRecord r;
  r.position = {x, y, z};
  return r;
}

// Turned a quarter turn n times about the up axis.
EbtRecord turned(int32_t x, int32_t y, int32_t z, int quarters) {
  static const int32_t c[4] = {1024, 0, -1024, 0}, s[4] = {0, 1024, 0, -1024};
  const int q = quarters & 3;
  EbtRecord r = at(x, y, z);
  r.orientation = {c[q], s[q], 0, -s[q], c[q], 0, 0, 0, 1024};
  return r;
}

// The signal beacon: the plinth, the mast on it, six lamps spiralling up round the mast.
std::vector<EbtRecord> beacon() {
  std::vector<EbtRecord> r = {at(0, 0, 0), at(0, 0, 350)};
  for (int i = 0; i < 6; ++i) {
    const double a = i * 3.14159265 / 3;
    r.push_back(at(static_cast<int32_t>(std::lround(170 * std::cos(a))), static_cast<int32_t>(std::lround(170 * std::sin(a))),
                   650 + 230 * i));
  }
  return r;
}

// The gun emplacement: the pedestal, four buttresses round it, then the head: housing, barrel,
// both cheek plates, sensor dome, counterweight and hatch.
std::vector<EbtRecord> gun_emplacement() {
  std::vector<EbtRecord> r = {at(0, 0, 0)};
  // A buttress reaches out along its own -y; each is turned to its side of the pedestal.
  for (int q = 0; q < 4; ++q) {
    static const int32_t dx[4] = {0, 300, 0, -300}, dy[4] = {-300, 0, 300, 0};
    r.push_back(turned(dx[q], dy[q], 0, q));
  }
  r.push_back(at(0, 0, 900));       // housing: the gun mount sits 100 ahead, 160 up of it
  r.push_back(at(0, 300, 1120));    // barrel
  r.push_back(at(0, 0, 900));       // cheek plate, left
  r.push_back(at(0, 0, 900));       // cheek plate, right
  r.push_back(at(-200, -150, 1350));  // sensor dome
  r.push_back(at(0, -600, 1150));   // counterweight
  r.push_back(at(150, -100, 1350));  // hatch
  return r;
}

// The tracked tank: body, the two hull wheels, running gear 0..9, turret.
std::vector<EbtRecord> tracked_tank() {
  return {at(0, 0, 600),                                             // hull
          at(-1000, 1000, 330),  at(1000, -1600, 400),               // hull wheel, sprocket
          at(-1000, 800, 700),   at(-1000, 0, 330),  at(-1000, -1000, 330),  // track, wheels
          at(1000, 800, 700),    at(-1000, -1600, 400), at(-1000, -800, 700),
          at(1000, -800, 700),   at(1000, 0, 330),   at(1000, -1000, 330), at(1000, 1000, 330),
          at(0, -200, 1200)};                                        // turret on the hull's top
}

// The hover tank: body, turret, engine, tail fin, then mast, thrusters and rear fins, each
// 179 higher than it shows (the game lowers those five by that much).
std::vector<EbtRecord> hover_tank() {
  return {at(0, 0, 600),       at(0, 100, 850),       at(0, -900, 700),    at(0, -850, 850),
          at(-400, -300, 1029), at(900, -600, 779),   at(-900, -600, 779), at(500, -1150, 1029),
          at(-500, -1150, 1029)};
}

// The five-segment vehicle: the tractor, the plough ahead of it, four carts behind.
std::vector<EbtRecord> tractor_train() {
  return {at(0, 0, 350),      at(0, 820, 350),     at(0, -790, 250),
          at(0, -1150, 250),  at(0, -1510, 330),   at(0, -1870, 250)};
}

// The eight-segment vehicle, in its file's order: the four wheels, the carrier, the cargo
// module on its back, the cab ahead, the rear module, the antenna on the cab's roof.
std::vector<EbtRecord> carrier() {
  return {at(-920, 650, 420), at(920, 650, 420),  at(-920, -650, 420), at(920, -650, 420), at(0, 0, 700),
          at(0, -300, 1350),  at(0, 1360, 700),   at(0, -1310, 700),   at(-400, 1360, 1000)};
}

}  // namespace

bool write_starter_unit_layouts(const std::string& bot_data_dir) {
  const std::filesystem::path bot = std::filesystem::path(bot_data_dir) / "bot";
  std::error_code error;
  std::filesystem::create_directories(bot, error);
  bool ok = true;
  ok = ok && write_ebt((bot / "beacon.ebt").string(), beacon());
  ok = ok && write_ebt((bot / "agun.ebt").string(), gun_emplacement());
  ok = ok && write_ebt((bot / "tank.ebt").string(), tracked_tank());
  ok = ok && write_ebt((bot / "hover.ebt").string(), hover_tank());
  ok = ok && write_ebt((bot / "bull.ebt").string(), tractor_train());
  ok = ok && write_ebt((bot / "eb.ebt").string(), carrier());
  return ok;
}

}  // namespace datagen
