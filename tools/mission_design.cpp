#include "tools/mission_design.h"

#include <algorithm>

#include "tools/air_mission.h"
#include "tools/mission_writer.h"
#include "tools/showcase_mission.h"
#include "tools/walker_mission.h"

namespace datagen {

namespace {

using K = MissionKind;

// The show missions bring whatever their layouts hold.
std::vector<MissionDesign> with_show_classes(std::vector<MissionDesign> list) {
  for (MissionDesign& d : list) {
    if (d.kind != MissionKind::Showcase) continue;
    const MissionFolder m = d.mission == 1 ? showcase::mission() : d.mission == 2 ? walkermission::mission()
                                                                                   : airmission::mission();
    for (const LayoutBot& b : m.layout.bots)
      if (std::find(d.units.begin(), d.units.end(), b.type) == d.units.end()) d.units.push_back(b.type);
    for (const LayoutBuilding& b : m.layout.buildings)
      if (std::find(d.buildings.begin(), d.buildings.end(), b.type) == d.buildings.end())
        d.buildings.push_back(b.type);
  }
  return list;
}

// World 1's first five missions stand on the five landscapes in their own folders, the others on
// copies. Worlds 1 and 2 are listed in the order a pilot meets them on the campaign graph; each new
// kind of enemy comes alone before it comes in numbers, and the side's own vehicles join
// once the pilot knows the ground.
const std::vector<MissionDesign>& designs() {
  static const std::vector<MissionDesign> list = with_show_classes({
      // --- World 1 ---
      {1, 1, "First Steps",
       "The drop ship has set the squad down beside the new command post. Two old practice walkers stand "
       "idle on the range north of the base; nothing hostile is near.",
       "Walk to the survey marker ahead and destroy both practice walkers.",
       "It cannot be lost; only an abort ends it unfinished.", K::Training, {0}, {100, 162}, 1, 0},
      {1, 22, "First Contact",
       "A light walker patrols the valley ahead of the base. It is lightly armed and slow to aim: learn to "
       "keep moving while you fire.",
       "Destroy the patrolling walker.", "Lost if your bot is destroyed.", K::Hunt, {0}, {100, 1}, 2, 0},
      {1, 2, "Four Legs",
       "A lone four-legged walker has been seen grazing the plateau. It is tougher than a light walker and "
       "turns slowly; take it from its flank.",
       "Destroy the four-legged walker.", "Lost if your bot is destroyed.", K::Hunt, {3}, {100, 2}, 2, 0},
      {1, 3, "Bunker Row",
       "The enemy has raised two bunkers on the hills with a gun turret to cover them. The turret cannot "
       "move: stay out of its sight line until you strike.",
       "Destroy both bunkers.", "Lost if your bot is destroyed.", K::Strike, {15}, {100, 1, 2}, 3, 1},
      {1, 4, "Outpost Defence",
       "Raiders are gathering beyond the ridge to strike the outpost. Each one that sets off is reported; "
       "intercept them before they reach the command post.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {0, 1}, {100, 162, 104}, 4, 1},
      {1, 20, "Mining Camp",
       "Unarmed worker walkers haul ore from a mining camp to the enemy's depots, watched by one light "
       "walker. Workers are hard to bring down: aim for their legs.",
       "Destroy the camp's two buildings.", "Lost if your bot is destroyed.", K::Strike,
       {9, 0}, {100, 3, 4}, 3, 0},
      {1, 5, "Second Line",
       "The outpost has fallen back to its second line. Light and four-legged raiders will come in turn; "
       "the command post must hold.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {0, 3}, {100, 101}, 5, 0},
      {1, 6, "Ridge Patrol",
       "A mixed patrol of walkers holds the ridge road. Break it before it reports the squad's position.",
       "Destroy the patrol.", "Lost if your bot is destroyed.", K::Hunt, {1, 4}, {100, 5}, 1, 1},
      {1, 21, "Armour Rolls",
       "The squad's first tank has landed. It will roll on the enemy's outpost; walk with it and keep the "
       "outpost's turret off its back.",
       "Destroy the outpost's two buildings.", "Lost if your bot is destroyed.", K::TankColumn, {109, 15},
       {100, 5, 6}, 2, 0},
      {1, 7, "Convoy Run",
       "Two of the side's segmented transports drive the loop between the depots. Enemy walkers have been "
       "sent to intercept them; the first is reported as it leaves.",
       "Destroy every interceptor.", "Lost if both transports are destroyed.", K::Convoy, {121, 122, 0, 1},
       {100, 102}, 5, 0},
      {1, 8, "Scorpion Nest",
       "A single scorpion walker hunts the canyons. It is fast and low; keep it in front of you.",
       "Destroy the scorpion.", "Lost if your bot is destroyed.", K::Hunt, {18}, {100, 3}, 3, 2},
      {1, 9, "Night Watch",
       "Walkers move under cover of night and fog. Use the map: they show there before you can see them.",
       "Destroy the walker group.", "Lost if your bot is destroyed.", K::Night, {1, 3, 18}, {100, 103}, 4, 3},
      {1, 11, "Supply Escort",
       "Two unarmed supply vehicles must cross to the forward depot. An ambush waits on the road; it is "
       "reported as it moves.",
       "Bring both vehicles to the depot.", "Lost if a supply vehicle is destroyed.", K::Escort,
       {115, 116, 0, 2}, {100, 105}, 5, 1},
      {1, 10, "Air Raid",
       "Enemy hover craft are striking the base. A fighter flies with you; bring them down before they "
       "wreck the hangar.",
       "Destroy every raiding craft.", "Lost if the command post falls.", K::AirRaid, {12, 103},
       {100, 162, 106}, 1, 0},
      {1, 23, "Mine Field",
       "A signal post beyond a field of mines directs the enemy's guns. Cross the field with care and "
       "bring the post down.",
       "Reach the far side of the field and destroy the signal post.", "Lost if your bot is destroyed.",
       K::MineField, {25}, {100, 7}, 2, 1},
      {1, 24, "Tripod Line",
       "The side's tripod guns cover the base while raiders come at it from the plateau.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {106, 2, 4}, {100, 107, 161}, 3, 0},
      {1, 12, "Hover Patrol",
       "Two kinds of hover craft patrol over the base. A second fighter flies with you.",
       "Destroy every raiding craft.", "Lost if the command post falls.", K::AirRaid, {13, 14, 104},
       {100, 108}, 4, 1},
      {1, 13, "The Seeth",
       "A seeth walker, quick and well armed, guards the crossing. It is alone; take it alone.",
       "Destroy the seeth.", "Lost if your bot is destroyed.", K::Hunt, {19}, {100, 8}, 5, 2},
      {1, 14, "Gun Line",
       "Two heavier gun turrets cover a pair of depots. Turrets cannot turn quickly: come at them from the "
       "side.",
       "Destroy both depots.", "Lost if your bot is destroyed.", K::Strike, {16, 17}, {100, 8, 9}, 1, 0},
      {1, 15, "Beacon",
       "A beacon on the hill calls walkers to it, wave after wave. Bring it down.",
       "Destroy the beacon.", "Lost if your bot is destroyed.", K::Beacon, {32, 0, 1, 2}, {100, 10}, 2, 1},
      {1, 16, "Heavy Walker",
       "A heavy two-legged walker is on its way to the front. It is alone; stop it here.",
       "Destroy the heavy walker.", "Lost if your bot is destroyed.", K::Hunt, {28}, {100, 9}, 3, 0},
      {1, 17, "Workers' Road",
       "A supply vehicle and a transport aircraft must reach the depot while four-legged walkers prowl.",
       "Bring the vehicle and the aircraft to the depot.", "Lost if either is destroyed.", K::Escort,
       {117, 112, 3, 5}, {100, 109}, 4, 0},
      {1, 18, "Long Convoy",
       "Three transports drive the loop; quick walkers have been sent to cut it.",
       "Destroy every interceptor.", "Lost if all three transports are destroyed.", K::Convoy,
       {123, 124, 125, 5, 18, 19}, {100, 110}, 5, 1},
      {1, 19, "The Fortress",
       "The enemy's computer core stands in a yard of pylons, guarded by a heavy walker and a turret. Two "
       "of the side's tanks roll with you.",
       "Destroy the core and the bunker beside it.", "Lost if your bot is destroyed.", K::TankColumn,
       {110, 111, 28, 16, 2}, {100, 0, 11}, 1, 2},
      // --- World 2 ---
      {2, 1, "Landfall",
       "The squad has landed on the second world. Light and four-legged walkers patrol the landing valley; "
       "a squad mate in a light bot walks with you.",
       "Destroy the patrol.", "Lost if your bot is destroyed.", K::Hunt, {0, 1, 3, 4, 131}, {100, 104}, 2, 0},
      {2, 2, "Gunship",
       "An enemy gunship strikes at the landing field. The side's missile gunship flies with you.",
       "Destroy the gunship.", "Lost if the command post falls.", K::AirRaid, {23, 118}, {100, 162}, 3, 1},
      {2, 3, "Raiders of the Plain",
       "Raiders set off in turn across the plain; tripod guns cover the base.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {107, 2, 5, 18}, {100, 101, 161}, 4, 0},
      {2, 4, "Mantis",
       "A mantis, the great walker of this world, has been seen alone in the craters. Two squad mates "
       "come with you.",
       "Destroy the mantis.", "Lost if your bot is destroyed.", K::Hunt, {20, 132, 133}, {100, 2}, 4, 1},
      {2, 5, "Fast Armour",
       "A bike tank and a hover tank roll on an outpost held by two turrets.",
       "Destroy the outpost's two buildings.", "Lost if your bot is destroyed.", K::TankColumn,
       {139, 140, 15, 16}, {100, 2, 6}, 5, 0},
      {2, 6, "Night Crossing",
       "A seeth, a heavy walker and a four-legged walker hold the crossing in the night; a squad mate "
       "crosses with you.",
       "Destroy the walker group.", "Lost if your bot is destroyed.", K::Night, {19, 28, 4, 134}, {100, 102}, 1,
       3},
      {2, 7, "Ridge Escort",
       "Three supply vehicles must cross the ridge; an ambush of walkers waits.",
       "Bring the three vehicles to the depot.", "Lost if a supply vehicle is destroyed.", K::Escort,
       {115, 116, 117, 1, 2, 18}, {100, 103}, 2, 2},
      {2, 8, "Strike Craft",
       "A gunship and hover craft strike at the base; a fighter and a missile gunship defend it.",
       "Destroy every raiding craft.", "Lost if the command post falls.", K::AirRaid, {24, 12, 13, 105, 119},
       {100, 162, 104}, 3, 0},
      {2, 9, "Three Transports",
       "Three heavy transports run the supply loop; four-legged walkers come to cut it.",
       "Destroy every interceptor.", "Lost if all three transports are destroyed.", K::Convoy,
       {126, 127, 128, 3, 4, 5}, {100, 105}, 4, 1},
      {2, 10, "Mine Valley",
       "Mines of two kinds fill the valley before a signal post, with a turret to cover it.",
       "Reach the far side of the field and destroy the signal post.", "Lost if your bot is destroyed.",
       K::MineField, {26, 27, 15}, {100, 7}, 5, 0},
      {2, 11, "Heavy Guard",
       "The heaviest two-legged walker guards the pass, alone. A squad mate in a heavy bot backs you.",
       "Destroy the heavy walker.", "Lost if your bot is destroyed.", K::Hunt, {29, 135}, {100, 6}, 1, 1},
      {2, 12, "Break the Siege",
       "Heavy walkers, a seeth and a scorpion set off in turn against the base; two tanks and a tripod "
       "defend it.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {113, 114, 108, 28, 19, 18}, {100, 106, 107}, 2, 0},
      {2, 13, "The Foundry",
       "A foundry of four buildings, worked by worker walkers and guarded by a heavy turret.",
       "Destroy the foundry's buildings.", "Lost if your bot is destroyed.", K::Strike, {10, 11, 17},
       {100, 4, 5, 6, 8}, 3, 2},
      {2, 14, "Beacon Hill",
       "A beacon calls waves of walkers, a mantis among them, until it falls.",
       "Destroy the beacon.", "Lost if your bot is destroyed.", K::Beacon, {32, 1, 3, 20}, {100, 10}, 4, 1},
      {2, 15, "Air Superiority",
       "Gunships and hover craft strike the base; three of the side's craft rise to meet them.",
       "Destroy every raiding craft.", "Lost if the command post falls.", K::AirRaid,
       {23, 24, 14, 103, 104, 120}, {100, 108, 109}, 5, 0},
      {2, 16, "Tank Column",
       "Four tanks roll on a depot held by heavy turrets.",
       "Destroy the depot's buildings.", "Lost if your bot is destroyed.", K::TankColumn,
       {109, 110, 111, 141, 16, 17}, {100, 9, 6}, 1, 0},
      {2, 17, "Long Night",
       "A mantis, a heavy walker and a four-legged walker hunt in the fog of the night; a squad mate "
       "hunts with you.",
       "Destroy the walker group.", "Lost if your bot is destroyed.", K::Night, {20, 29, 5, 136}, {100, 110}, 2,
       3},
      {2, 18, "Supply Line",
       "Transports drive the supply loop; heavy walkers and a seeth come for them.",
       "Destroy every interceptor.", "Lost if all three transports are destroyed.", K::Convoy,
       {121, 125, 128, 28, 19}, {100, 101}, 3, 1},
      {2, 19, "Fortress Gate",
       "The gate of the enemy's fortress: its core, a bunker, heavy walkers and a turret.",
       "Destroy the core and the bunker beside it.", "Lost if your bot is destroyed.", K::Strike,
       {28, 29, 16}, {100, 0, 11}, 4, 2},
      {2, 20, "Harbour Escort",
       "A transport aircraft and a supply vehicle must reach the harbour; hover craft and quick walkers "
       "wait.",
       "Bring the aircraft and the vehicle to the depot.", "Lost if either is destroyed.", K::Escort,
       {112, 117, 12, 18, 19}, {100, 161}, 5, 0},
      {2, 21, "Storm Front",
       "Raiders of every weight set off against the base in turn; tripods and a missile gunship defend it.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {106, 107, 118, 2, 5, 20, 29}, {100, 162, 104}, 1, 1},
      {2, 22, "The Minefields",
       "Three kinds of mines guard a signal post and a bunker.",
       "Reach the far side of the field and destroy the signal post.", "Lost if your bot is destroyed.",
       K::MineField, {25, 26, 27}, {100, 7, 1}, 2, 0},
      {2, 23, "Hunt the Giants",
       "A mantis and two heavy walkers roam the highlands together. The squad's heaviest bot hunts them "
       "with you.",
       "Destroy the walker group.", "Lost if your bot is destroyed.", K::Hunt, {20, 28, 29, 137}, {100, 5}, 3, 1},
      {2, 24, "Sky Fortress",
       "Both kinds of gunship and two kinds of hover craft strike the base; three of the side's craft "
       "defend it.",
       "Destroy every raiding craft.", "Lost if the command post falls.", K::AirRaid,
       {23, 24, 13, 14, 103, 119, 120}, {100, 103, 105}, 4, 0},
      {2, 25, "Final Column",
       "Three tanks roll on the enemy's last depot and its core.",
       "Destroy the depot's buildings.", "Lost if your bot is destroyed.", K::TankColumn,
       {139, 141, 113, 17, 15}, {100, 0, 10, 11}, 5, 2},
      {2, 26, "Last Stand",
       "Every raider the enemy has left sets off against the base in turn.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {106, 108, 3, 4, 5, 28, 29, 20},
       {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 161, 162}, 1, 1},
      {2, 27, "The Core",
       "The enemy's last core, guarded by a mantis, a heavy walker, gunships and a turret.",
       "Destroy the core and both buildings beside it.", "Lost if your bot is destroyed.", K::Strike,
       {20, 29, 23, 24, 17}, {100, 0, 11, 8}, 3, 3},
      // --- World 4: free-for-all arenas ---
      {4, 1, "Crossroads", "An open crossroads with weapons at its four corners.",
       "The last pilot standing wins.", "Lost when your bot is destroyed.", K::Arena, {}, {1, 2}, 1, 0},
      {4, 2, "Canyon", "A winding canyon with a turret at each end.", "The last pilot standing wins.",
       "Lost when your bot is destroyed.", K::Arena, {15}, {3, 4}, 2, 1},
      {4, 3, "Plateau", "Three plateaus and the bunkers between them.", "The last pilot standing wins.",
       "Lost when your bot is destroyed.", K::Arena, {}, {5, 6, 1}, 3, 2},
      {4, 4, "Night Craters", "Craters in the dark, lit by burning fuel.", "The last pilot standing wins.",
       "Lost when your bot is destroyed.", K::Arena, {}, {7}, 4, 3},
      {4, 5, "Test Ground", "The flat test ground and its ridge.", "The last pilot standing wins.",
       "Lost when your bot is destroyed.", K::Arena, {16}, {8, 9}, 5, 0},
      // --- World 5: cooperative missions ---
      {5, 1, "Joint Landing", "The squads land together; walkers patrol the valley.", "Destroy the patrol.",
       "Lost if the command post falls.", K::Hunt, {0, 1, 3}, {100, 104}, 1, 0},
      {5, 2, "Joint Strike", "Bunkers under a turret.", "Destroy both bunkers.", "Lost if the command post falls.",
       K::Strike, {15, 1}, {100, 1, 2}, 2, 1},
      {5, 3, "Hold Together", "Raiders set off against the shared base.", "Destroy every raider.",
       "Lost if a raider reaches the base or the command post falls.", K::Hold, {2, 4, 18}, {100, 162}, 3, 0},
      {5, 4, "Convoy Guard", "The transports must keep running.", "Destroy every interceptor.",
       "Lost if all transports are destroyed.", K::Convoy, {121, 122, 3, 5}, {100, 101}, 4, 1},
      {5, 5, "Sky Watch", "Hover craft over the base.", "Destroy every raiding craft.",
       "Lost if the command post falls.", K::AirRaid, {12, 13, 103}, {100, 106}, 5, 0},
      {5, 6, "Night Hunt", "Walkers in the night fog.", "Destroy the walker group.",
       "Lost if the command post falls.", K::Night, {19, 18, 4}, {100, 102}, 1, 3},
      {5, 7, "Escort Duty", "Vehicles to the depot.", "Bring the vehicles to the depot.",
       "Lost if a vehicle is destroyed.", K::Escort, {115, 116, 1, 2}, {100, 103}, 2, 0},
      {5, 8, "Field of Mines", "Mines before a signal post.", "Reach the far side and destroy the post.",
       "Lost if the command post falls.", K::MineField, {25, 26}, {100, 7}, 3, 2},
      {5, 9, "Armour Together", "Tanks roll on the outpost.", "Destroy the outpost's buildings.",
       "Lost if the command post falls.", K::TankColumn, {109, 110, 15}, {100, 5, 6}, 4, 0},
      {5, 10, "Beacon Ridge", "A beacon calls waves.", "Destroy the beacon.", "Lost if the command post falls.",
       K::Beacon, {32, 0, 3}, {100, 10}, 5, 1},
      {5, 11, "Giant Hunt", "A mantis and a heavy walker.", "Destroy the walker group.",
       "Lost if the command post falls.", K::Hunt, {20, 28}, {100, 9}, 1, 0},
      {5, 12, "The Depot", "A depot and its workers.", "Destroy the depot's buildings.",
       "Lost if the command post falls.", K::Strike, {9, 10, 16}, {100, 3, 4}, 2, 1},
      {5, 13, "Siege", "Heavy raiders against the base.", "Destroy every raider.",
       "Lost if a raider reaches the base or the command post falls.", K::Hold, {107, 28, 19}, {100, 161}, 3, 0},
      {5, 14, "Gunship Raid", "Gunships over the base.", "Destroy every raiding craft.",
       "Lost if the command post falls.", K::AirRaid, {23, 24, 118}, {100, 162}, 4, 2},
      {5, 15, "Long Haul", "Transports on a long loop.", "Destroy every interceptor.",
       "Lost if all transports are destroyed.", K::Convoy, {123, 126, 18, 19}, {100, 105}, 5, 0},
      {5, 16, "Dark Valley", "Quick walkers at night.", "Destroy the walker group.",
       "Lost if the command post falls.", K::Night, {18, 19, 20}, {100, 104}, 1, 3},
      {5, 17, "Fortress Yard", "A core and its bunker.", "Destroy the core and the bunker.",
       "Lost if the command post falls.", K::Strike, {28, 17}, {100, 0, 11}, 2, 0},
      {5, 18, "Heavy Column", "Four tanks against a depot.", "Destroy the depot's buildings.",
       "Lost if the command post falls.", K::TankColumn, {139, 140, 141, 16, 17}, {100, 8, 9}, 3, 1},
      {5, 19, "Storm", "Every raider at once.", "Destroy every raider.",
       "Lost if a raider reaches the base or the command post falls.", K::Hold, {106, 5, 20, 29}, {100, 101}, 4, 2},
      {5, 20, "Final Assault", "The last fortress.", "Destroy the core and its buildings.",
       "Lost if the command post falls.", K::Strike, {20, 29, 24, 17}, {100, 0, 11, 8}, 5, 3},
      // --- World 6: the show missions ---
      {6, 1, "Every Machine",
       "Every building of both sides stands on the test ground, with the side's tanks, turrets, tripods, "
       "vehicles and the beacon between them.",
       "Destroy the enemy's buildings.", "Lost if your bot is destroyed.", K::Showcase, {}, {}, 5, 0},
      {6, 2, "Every Walker",
       "One of every walker kind faces the side's tanks and buildings across open ground.",
       "Destroy every walker.", "Lost if your bot is destroyed.", K::Showcase, {}, {}, 5, 0},
      {6, 3, "Every Aircraft",
       "Every flying type, the enemy's north of the ridge and the side's south of it.",
       "Destroy the enemy's buildings.", "Lost if your bot is destroyed.", K::Showcase, {}, {}, 5, 0},
  });
  return list;
}

}  // namespace

const MissionDesign* mission_design(int world, int mission) {
  for (const MissionDesign& d : designs())
    if (d.world == world && d.mission == mission) return &d;
  return nullptr;
}

}  // namespace datagen
