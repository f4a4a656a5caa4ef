// The building kit: bodies and parts that the buildings' layout files (".bui") name. No fixed
// building names a model number of its own, so the kit takes the free numbers from 500 on.
// Every piece stands on its origin (z = 0 is its foot) and is centred on it in x and y.
#include "tools/bitmap_writer.h"
#include "tools/models.h"

namespace datagen {

namespace {

using namespace colour;

PolyModel walls(double w, double d, double h, int32_t wall_page, int32_t roof_page) {
  Shape s;
  s.box({-w / 2, -d / 2, 0}, {w / 2, d / 2, h}, textured(wall_page));
  s.paint({0, 0, 1}, textured(roof_page)).paint({0, 0, -1}, flat(GREY_DARK));
  return s.finish();
}

}  // namespace

void add_building_models(PolyLibrary& lib) {
  // 500: a bunker, sloped concrete with a firing slit ahead.
  {
    Shape s;
    s.taper(Axis::Z, {-1500, -1500}, {1500, 1500}, 0, {-1000, -1000}, {1000, 1000}, 900, textured(TEX_CONCRETE_DARK));
    s.box({-600, 1100, 450}, {600, 1260, 600}, flat(TYRE));
    lib[500] = s.finish();
  }
  // 501: a hangar, a vaulted roof over a door at the front.
  {
    Shape s;
    s.prism(Axis::Y, {{-2000, 0}, {2000, 0}, {2000, 1000}, {1400, 1800}, {0, 2100}, {-1400, 1800}, {-2000, 1000}},
            -3000, 3000, textured(TEX_ROOF), flat(CONCRETE));
    s.paint({0, 1, 0}, textured(TEX_DOOR));
    lib[501] = s.finish();
  }
  lib[502] = walls(1600, 1600, 4000, TEX_WINDOWS, TEX_CONCRETE_DARK);  // office tower
  // 503: a control room, wider than the tower it tops, glazed all round.
  {
    Shape s;
    s.taper(Axis::Z, {-900, -900}, {900, 900}, 0, {-1200, -1200}, {1200, 1200}, 900, textured(TEX_WINDOWS_DARK));
    s.paint({0, 0, 1}, flat(GREY_DARK)).paint({0, 0, -1}, flat(GREY_DARK));
    lib[503] = s.finish();
  }
  // 504: a storage tank with a shallow dome.
  lib[504] = Shape()
                 .lathe(Axis::Z, {0, 0}, 10, {{0, 1400}, {1800, 1400}, {2200, 900}, {2350, 0}},
                        {flat(GREY_LIGHT), flat(GREY_LIGHT), flat(GREY)}, flat(GREY))
                 .finish();
  // 505: a radar dish on a short post, turned up and ahead.
  {
    Shape s;
    s.box({-200, -200, 0}, {200, 200, 600}, flat(GREY_DARK));
    s.lathe(Axis::Y, {0, 1300}, 10, {{-200, 0}, {0, 900}, {120, 1100}}, flat(GREY_LIGHT), flat(GREY_LIGHT));
    lib[505] = s.finish();
  }
  // 506: an antenna mast.
  {
    Shape s;
    s.box({-300, -300, 0}, {300, 300, 300}, flat(CONCRETE));
    s.cone(Axis::Z, {0, 0}, 150, 300, 5000, 4, textured(TEX_CHECKER));
    lib[506] = s.finish();
  }
  lib[507] = walls(4000, 500, 1200, TEX_BRICK, TEX_CONCRETE);  // wall section
  // 508: a field gate: the first solid is the field, vertices 0, 1, 5 and 4 run round its back
  // outline (a building's lightning plays round them); pylons either side.
  {
    Shape s;
    s.box({-1500, -80, 300}, {1500, 80, 3000}, glassy(44));
    s.box({-1900, -300, 0}, {-1500, 300, 3400}, textured(TEX_PIPES));
    s.box({1500, -300, 0}, {1900, 300, 3400}, textured(TEX_PIPES));
    lib[508] = s.finish();
  }
  // 509: a power pylon.
  lib[509] = Shape()
                 .taper(Axis::Z, {-700, -700}, {700, 700}, 0, {-150, -150}, {150, 150}, 6000, textured(TEX_GRATING))
                 .finish();
  // 510: a factory hall with a roof lantern.
  {
    Shape s;
    s.box({-2500, -2000, 0}, {2500, 2000, 1800}, textured(TEX_CONCRETE));
    s.paint({0, 0, 1}, textured(TEX_ROOF));
    s.prism(Axis::Y, {{-800, 1800}, {800, 1800}, {400, 2400}, {-400, 2400}}, -1800, 1800, textured(TEX_VENT),
            flat(GREY));
    lib[510] = s.finish();
  }
  // 511: a smokestack.
  lib[511] = Shape().lathe(Axis::Z, {0, 0}, 8, {{0, 600}, {5000, 380}}, {textured(TEX_BRICK)}, flat(TYRE)).finish();
  // 512: a landing pad.
  {
    Shape s;
    s.lathe(Axis::Z, {0, 0}, 8, {{0, 3000}, {200, 2900}}, flat(CONCRETE), textured(TEX_LANDING_PAD));
    s.paint({0, 0, -1}, flat(GREY_DARK));
    lib[512] = s.finish();
  }
  // 513: barracks, long and low under a pitched roof.
  {
    Shape s;
    s.prism(Axis::Y, {{-1200, 0}, {1200, 0}, {1200, 1200}, {0, 1900}, {-1200, 1200}}, -3000, 3000, textured(TEX_WOOD),
            flat(TAN));
    s.paint({0.5, 0, 0.85}, textured(TEX_ROOF)).paint({-0.5, 0, 0.85}, textured(TEX_ROOF));
    lib[513] = s.finish();
  }
  // 514: a power generator, a drum with warning stripes.
  lib[514] = Shape()
                 .lathe(Axis::Z, {0, 0}, 8, {{0, 1300}, {700, 1300}, {1500, 1200}, {1900, 500}},
                        {textured(TEX_HAZARD), flat(GREY), flat(GREY)}, flat(GREY_DARK))
                 .finish();
  // 515: a fuel sphere on a ring.
  {
    Shape s;
    s.lathe(Axis::Z, {0, 0}, 8, {{0, 800}, {600, 700}}, flat(GREY_DARK), flat(GREY_DARK));
    s.lathe(Axis::Z, {0, 0}, 8, {{600, 0}, {900, 1100}, {1900, 1550}, {2900, 1100}, {3200, 0}}, flat(ORANGE),
            flat(ORANGE));
    lib[515] = s.finish();
  }
  lib[516] = walls(2400, 2400, 1400, TEX_WOOD, TEX_WOOD);  // crates
  // 517: a girder span along y.
  lib[517] = Shape().box({-400, -3000, 0}, {400, 3000, 600}, textured(TEX_GRATING)).finish();
  // 518: a boulder.
  lib[518] = Shape()
                 .lathe(Axis::Z, {0, 0}, 5, {{0, 1200}, {500, 1400}, {1100, 900}, {1500, 0}}, textured(TEX_ROCK),
                        textured(TEX_ROCK))
                 .finish();
  // 519: an alien monolith.
  lib[519] = Shape()
                 .loft(Axis::Z, rect({-700, -400}, {700, 400}), 0, rect({-350, -200}, {350, 200}), 5000,
                       textured(TEX_ALIEN_SKIN), flat(PURPLE))
                 .finish();
  // 520: an alien spire of crystal.
  lib[520] = Shape()
                 .lathe(Axis::Z, {0, 0}, 6, {{0, 900}, {1500, 1000}, {6000, 0}}, textured(TEX_CRYSTAL), flat(PURPLE))
                 .finish();
  // 521: a dome habitat.
  lib[521] = Shape()
                 .lathe(Axis::Z, {0, 0}, 10, {{0, 2600}, {700, 2500}, {1600, 1900}, {2300, 1000}, {2600, 0}},
                        flat(GREY_LIGHT), flat(GREY))
                 .finish();
  // 522: a foundation slab, the body under a building's parts.
  {
    Shape s;
    s.taper(Axis::Z, {-3200, -3200}, {3200, 3200}, 0, {-3000, -3000}, {3000, 3000}, 250, flat(CONCRETE));
    s.paint({0, 0, 1}, textured(TEX_CONCRETE));
    lib[522] = s.finish();
  }
  // 523: a computer core, the circuit-faced block of command centres.
  lib[523] = walls(1400, 1400, 2200, TEX_CIRCUIT, TEX_VENT);
}

}  // namespace datagen
