// TwoLegged: the two-legged walkers. A torso turns two guns above two leg chains, hip first;
// a leg shot away topples the walker to one side, and it dies. Both kinds update, hit-test,
// take blasts, attack and die alike over the parts they name.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/walker.h"

class TwoLegged : public Walker {
 public:
  ~TwoLegged() override;

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  void Attack() override;

  int32_t variant;
  int32_t fall_rate = 0;  // roll rate once a leg is lost
  WeaponMount left_mount;
  WeaponMount right_mount;

 protected:
  struct Layout {
    ModelPart* parts;
    int count;
    int torso;  // the aimed part
    int piece;  // a second body piece beside the torso, or -1
    const int* first_leg;
    const int* second_leg;
    int leg_length;
    // Parts 0.. that take a blast's damage and travel in the network words.
    int carried;
    // Destroyed while it lies dying, leg_length of them.
    const int* wrecked;
  };

  explicit TwoLegged(int32_t variant_number) : variant(variant_number) {}
  // The opening of the class's constructor: the parts hung from the body, hit-tested in a box
  // round it.
  void Take_Layout(const Layout& layout);
  // The end of it, once the parts are set: fitted, the body and the piece drawn at twice their
  // size, the guns unturned, at rest, its sounds requested.
  void Finish_Setup();
  void Set_Guns(int32_t left_item, FixVector left_at, int32_t right_item, FixVector right_at);

  // Over IPX the whole fall is sent frame by frame, not only its first and last frames.
  bool sends_whole_fall_ = false;
  // The guns are drawn with the torso.
  bool shows_guns_ = false;

 private:
  Layout layout_{};
};
