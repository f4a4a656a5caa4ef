// Visual effects: explosions, flashes, smoke, fire, lightning, a unit's arrival and flying
// debris. Each is a small world object in the effects list that shows itself through its body
// (a sprite or a polyhedron) or the effect primitives, and flags itself for removal when its
// time is over. The ground fire also burns what stands in it and drives the fire loop sound.
#pragma once

#include <cstdint>

#include "media/sound.h"
#include "objects/gameobject.h"

// The body is the effect's whole shape: hit tests take the box around its world position
// without turning it, and blasts push damage into it. Those that take no damage say so.
class WorldEffect : public GameObject {
 public:
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;

 protected:
  // The common start of every effect: placed nowhere yet, unturned, intact.
  WorldEffect();
  // A camera-facing explosion sprite of the size given, big or small by the display.
  void Make_Sprite(int32_t frame, int32_t size);
  // Box and radius from the fitted body; the radius is half (shift 1) or an eighth (3) of
  // the box's diagonal.
  void Take_Box(int radius_shift);
  void Draw_Body();
  bool takes_damage_ = true;
};

// Sprites that run through their frames and go: explosions, smoke clouds and smoke puffs.
class AgingEffect : public WorldEffect {
 public:
  void Update() override;
  void Draw() override;
  void Dying_Step() override;

  int32_t age = 0;  // animation clock in time units

 protected:
  virtual int32_t Age_Step() const = 0;
  virtual int32_t First_Frame() const = 0;
  virtual int32_t Last_Frame() const = 0;
  virtual void Place_Height() = 0;
  // The sound of a blown-apart effect, with its priority bias; -1 none.
  virtual int Dying_Sound() const { return -1; }
  virtual int Dying_Priority() const { return 0; }
  bool keeps_draw_kind_ = false;
};

class Explosion : public AgingEffect {
 public:
  explicit Explosion(int32_t size);

 protected:
  int32_t Age_Step() const override;
  int32_t First_Frame() const override { return 8; }
  int32_t Last_Frame() const override { return 15; }
  void Place_Height() override;
  int Dying_Sound() const override { return SOUND_EXPLOSION; }
  int Dying_Priority() const override { return 8; }
};

class SmokeCloud : public AgingEffect {
 public:
  explicit SmokeCloud(int32_t size);

 protected:
  int32_t Age_Step() const override;
  int32_t First_Frame() const override { return 24; }
  int32_t Last_Frame() const override { return 29; }
  void Place_Height() override;
};

class Smoke : public AgingEffect {
 public:
  explicit Smoke(int32_t size);

 protected:
  int32_t Age_Step() const override;
  int32_t First_Frame() const override { return 0; }
  int32_t Last_Frame() const override { return 7; }
  void Place_Height() override {}
  int Dying_Sound() const override { return SOUND_EXPLOSION; }
  int Dying_Priority() const override { return 7; }
};

// A flash that flickers for three updates where a shot struck.
class ImpactFlash : public WorldEffect {
 public:
  explicit ImpactFlash(int32_t size);
  void Update() override;
  void Draw() override;
  void Dying_Step() override;

  int32_t unused = 0;
};

// Burns down on the spot, burning everything within its size, and lends the fire loop sound
// its position while it is the fire nearest the camera.
class GroundFire : public WorldEffect {
 public:
  GroundFire(int32_t size, int32_t owner);
  void Update() override;
  void Draw() override;
  void Dying_Step() override;

  int32_t age = 0;
  int32_t owner_id = 0;  // credited with the fire's area damage
};

// Strikes a new point of the square of `range` cells around it every 51 updates and lights
// the ground there for 15; it never ends by itself.
class Lightning : public WorldEffect {
 public:
  explicit Lightning(int32_t range);
  void Update() override;
  void Draw() override;
  void Dying_Step() override;

  int32_t range = 0;  // width of the strike square in map cells
};

// A unit's arrival: its frame, ringed by bolts, for a number of nominal frames.
class TeleportIn : public WorldEffect {
 public:
  TeleportIn(FixVector at, int32_t duration);
  void Update() override;
  void Draw() override;
  void Dying_Step() override;

  int32_t time_left = 0;  // time units
};

// A piece thrown through the air that falls and then lies where it lands.
class Debris : public WorldEffect {
 public:
  explicit Debris(FixVector velocity);
  void Update() override;
  void Draw() override;
  void Dying_Step() override;

  FixVector fall_velocity = zero_vector;  // per nominal frame
};

// The teleport's frame, whose vertices 0, 1, 5 and 4 the bolts ring.
constexpr int32_t TELEPORT_MODEL = 56;
