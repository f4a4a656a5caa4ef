/*
 * Holds the starter missions' design records and turns each into the texts the game shows:
 * objectives, a one-line order, briefing pages and summary, debriefings, reward names and a
 * Markdown table of all missions. designs() builds the list once, filling the show missions' units
 * and buildings from their layouts, and mission_design() looks records up by world and mission
 * number. Unit types below 100 are the enemy's and those of 100 and up the side's. unit_noun names
 * the types, and forces sharing a name are counted together. mission_objectives() is the core that
 * the line, briefing, summary, debriefing and table builders all call. reward_codes() runs the
 * campaign setup on the game's globals and puts them back afterwards.
 */
#include "tools/mission_design.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <iterator>

#include "frontend/campaign.h"
#include "frontend/campaign_state.h"
#include "frontend/squad.h"
#include "tools/air_mission.h"
#include "tools/campaign_writer.h"
#include "tools/mission_writer.h"
#include "tools/showcase_mission.h"
#include "tools/walker_mission.h"

namespace datagen {

namespace {

using K = MissionKind;

// The show missions bring whatever their layouts hold, one of each.
std::vector<MissionDesign> with_show_classes(std::vector<MissionDesign> list) {
  // Runs once, on the list designs() builds. Only Showcase records change; every other kind keeps
  // the units and buildings written in its record.
  for (MissionDesign& d : list) {
    if (d.kind != MissionKind::Showcase) continue;
    // Show mission 1 takes its layout from showcase, 2 from walkermission, and any other number
    // from airmission; world 6 lists missions 1 to 3.
    const MissionFolder m = d.mission == 1 ? showcase::mission() : d.mission == 2 ? walkermission::mission()
                                                                                   : airmission::mission();
    // Each layout bot adds one to the count of its type. A type already in units is incremented
    // and a new one is added with count 1, so three bots of type 0 give {0, 3}.
    for (const LayoutBot& b : m.layout.bots) {
      auto f = std::find_if(d.units.begin(), d.units.end(), [&](const Force& u) { return u.type == b.type; });
      if (f == d.units.end()) d.units.push_back({b.type, 1});
      else ++f->count;
    }
    // Buildings are kept once per type, not counted: two layout buildings of one type leave a
    // single entry, whereas hand-written records such as Gun Line repeat a type.
    for (const LayoutBuilding& b : m.layout.buildings)
      if (std::find(d.buildings.begin(), d.buildings.end(), b.type) == d.buildings.end())
        d.buildings.push_back(b.type);
  }
  // This patched copy becomes the static list in designs().
  return list;
}

// World 1's first five missions stand on the five landscapes in their own folders, the others on
// copies. Worlds 1 and 2 are listed in the order a pilot meets them on the campaign graph; each new
// kind of enemy comes alone before it comes in numbers, the forces grow as the campaign goes on,
// and the side's own vehicles join once the pilot knows the ground.
const std::vector<MissionDesign>& designs() {
  // Each record reads: world, mission number, name, summary, goal, the line on how it is lost,
  // kind, units as {type, count}, building types, then two small numbers. Mission numbers are the
  // campaign's, not list positions: world 1 lists mission 22 second and mission 20 sixth, so every
  // lookup goes by number. The static is built on first call.
  static const std::vector<MissionDesign> list = with_show_classes({
      // --- World 1 ---
      {1, 1, "First Steps",
       "The drop ship has set the squad down beside the new command post. Two old practice walkers stand "
       "idle on the range north of the base; nothing hostile is near.",
       "Destroy both practice walkers.", "It cannot be lost; only leaving it ends it unfinished.", K::Training,
       {{0, 2}}, {100, 162}, 1, 0},
      {1, 22, "First Contact",
       "A light walker patrols the valley ahead of the base. It is lightly armed and slow to aim: learn to "
       "keep moving while you fire.",
       "Destroy the patrolling walker.", "Lost if your bot is destroyed.", K::Hunt, {{0, 1}}, {100, 1}, 2, 0},
      {1, 2, "Four Legs",
       "A lone four-legged walker has been seen grazing the plateau. It is tougher than a light walker and "
       "turns slowly; take it from its flank.",
       "Destroy the four-legged walker.", "Lost if your bot is destroyed.", K::Hunt, {{3, 1}}, {100, 2}, 2, 0},
      {1, 3, "Bunker Row",
       "The enemy has raised two bunkers on the hills with a gun turret to cover them. The turret cannot "
       "move: stay out of its sight line until you strike.",
       "Destroy both bunkers.", "Lost if your bot is destroyed.", K::Strike, {{15, 1}}, {100, 1, 2}, 3, 1},
      {1, 4, "Outpost Defence",
       "Three raiders are gathering beyond the ridge to strike the outpost. Each one that sets off is "
       "reported with the way it comes; meet it on the way before it reaches the command post.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {{0, 2}, {1, 1}}, {100, 162, 104}, 4, 1},
      {1, 20, "Mining Camp",
       "Unarmed worker walkers haul ore from a mining camp to the enemy's depots, watched by a light "
       "walker. Workers are hard to bring down: aim for their legs.",
       "Destroy the camp's two buildings.", "Lost if your bot is destroyed.", K::Strike, {{9, 3}, {0, 1}},
       {100, 3, 4}, 3, 0},
      {1, 5, "Second Line",
       "The outpost has fallen back to its second line. Two light walkers and a four-legged walker will "
       "come at it in turn, each reported as it sets off; the command post must hold.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {{0, 2}, {3, 1}}, {100, 101}, 5, 0},
      {1, 6, "Ridge Patrol",
       "A mixed patrol of walkers holds the ridge road. Break it before it reports the squad's position.",
       "Destroy the patrol.", "Lost if your bot is destroyed.", K::Hunt, {{1, 2}, {4, 1}}, {100, 5}, 1, 1},
      {1, 21, "Armour Rolls",
       "The squad's first tank has landed. It will roll on the enemy's outpost; walk with it and keep the "
       "outpost's turret off its back.",
       "Destroy the outpost's two buildings.", "Lost if your bot is destroyed.", K::TankColumn,
       {{109, 1}, {15, 1}}, {100, 5, 6}, 2, 0},
      {1, 7, "Convoy Run",
       "Two of the side's segmented transports drive the loop between the depots. Enemy walkers have been "
       "sent to intercept them; each is reported as it leaves.",
       "Destroy every interceptor.", "Lost if both transports are destroyed.", K::Convoy,
       {{121, 1}, {122, 1}, {0, 2}, {1, 1}}, {100, 102}, 5, 0},
      {1, 8, "Scorpion Nest",
       "A single scorpion walker hunts the canyons. It is fast and low; keep it in front of you.",
       "Destroy the scorpion.", "Lost if your bot is destroyed.", K::Hunt, {{18, 1}}, {100, 3}, 3, 2},
      {1, 9, "Night Watch",
       "A group of walkers moves under cover of night and fog. Use the map: they show there before you "
       "can see them.",
       "Destroy the walker group.", "Lost if your bot is destroyed.", K::Night, {{1, 2}, {3, 1}, {18, 1}},
       {100, 103}, 4, 3},
      {1, 11, "Supply Escort",
       "Two unarmed supply vehicles must cross to the forward depot. An ambush waits on the road; each of "
       "its walkers is reported as it moves.",
       "Bring both supply vehicles to the depot.", "Lost if a supply vehicle is destroyed.", K::Escort,
       {{115, 1}, {116, 1}, {0, 2}, {2, 1}}, {100, 105}, 5, 1},
      {1, 10, "Air Raid",
       "Three enemy hover craft are striking the base. A fighter flies with you; bring them down before "
       "they wreck the hangar.",
       "Destroy every raiding craft.", "Lost if the command post falls.", K::AirRaid, {{12, 3}, {103, 1}},
       {100, 162, 106}, 1, 0},
      {1, 23, "Mine Field",
       "A signal post beyond a field of mines directs the enemy's guns. Cross the field with care and "
       "bring the post down.",
       "Destroy the signal post.", "Lost if your bot is destroyed.", K::MineField, {{25, 15}}, {100, 7}, 2, 1},
      {1, 24, "Tripod Line",
       "The side's tripod guns cover the base while raiders come at it from the plateau, one after another.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {{106, 2}, {2, 2}, {4, 2}}, {100, 107, 161}, 3, 0},
      {1, 12, "Hover Patrol",
       "Two kinds of hover craft patrol over the base, two of each. A fighter flies with you again.",
       "Destroy every raiding craft.", "Lost if the command post falls.", K::AirRaid,
       {{13, 2}, {14, 2}, {104, 1}}, {100, 108}, 4, 1},
      {1, 13, "The Seeth",
       "A seeth walker, quick and well armed, guards the crossing. It is alone; take it alone.",
       "Destroy the seeth.", "Lost if your bot is destroyed.", K::Hunt, {{19, 1}}, {100, 8}, 5, 2},
      {1, 14, "Gun Line",
       "Two heavier gun turrets cover a pair of depots. Turrets cannot turn quickly: come at them from the "
       "side.",
       "Destroy both depots.", "Lost if your bot is destroyed.", K::Strike, {{16, 1}, {17, 1}}, {100, 8, 8}, 1,
       0},
      {1, 15, "Beacon Fire",
       "A beacon on the hill calls walkers to it, wave after wave: light walkers first, heavier ones later. "
       "Bring it down.",
       "Destroy the beacon.", "Lost if your bot is destroyed.", K::Beacon, {{32, 1}, {0, 2}, {1, 2}, {2, 1}},
       {100, 10}, 2, 1},
      {1, 16, "Heavy Walker",
       "A heavy two-legged walker is on its way to the front. It is alone; stop it here.",
       "Destroy the heavy walker.", "Lost if your bot is destroyed.", K::Hunt, {{28, 1}}, {100, 9}, 3, 0},
      {1, 17, "Workers' Road",
       "A supply vehicle and a transport aircraft must reach the depot while four-legged walkers prowl.",
       "Bring the vehicle and the aircraft to the depot.", "Lost if either is destroyed.", K::Escort,
       {{117, 1}, {112, 1}, {3, 2}, {5, 1}}, {100, 109}, 4, 0},
      {1, 18, "Long Convoy",
       "Three transports drive the loop; quick walkers have been sent to cut it.",
       "Destroy every interceptor.", "Lost if all three transports are destroyed.", K::Convoy,
       {{123, 1}, {124, 1}, {125, 1}, {5, 1}, {18, 2}, {19, 1}}, {100, 110}, 5, 1},
      {1, 19, "The Fortress",
       "The enemy's computer core stands in a yard of pylons, guarded by a heavy walker, assault walkers "
       "and a turret. Two of the side's tanks roll with you.",
       "Destroy the core and the bunker beside it.", "Lost if your bot is destroyed.", K::TankColumn,
       {{110, 1}, {111, 1}, {28, 1}, {16, 1}, {2, 2}}, {100, 0, 11}, 1, 2},
      // --- World 2 ---
      {2, 1, "Landfall",
       "The squad has landed on the second world. Two light walkers and a four-legged walker patrol the "
       "landing valley; a squad mate in a light bot walks with you.",
       "Destroy the patrol.", "Lost if your bot is destroyed.", K::Hunt, {{0, 2}, {3, 1}, {131, 1}},
       {100, 104}, 2, 0},
      {2, 2, "Gunship Strike",
       "Two enemy gunships strike at the landing field, one after the other. The side's missile gunship "
       "flies with you.",
       "Destroy both gunships.", "Lost if the command post falls.", K::AirRaid, {{23, 2}, {118, 1}},
       {100, 162}, 3, 1},
      {2, 3, "Raiders of the Plain",
       "Raiders set off in turn across the plain; a tripod gun covers the base.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {{107, 1}, {2, 2}, {5, 1}, {18, 1}}, {100, 101, 161}, 4, 0},
      {2, 4, "Mantis Hunt",
       "A mantis, the great walker of this world, has been seen alone in the craters. Two squad mates "
       "come with you.",
       "Destroy the mantis.", "Lost if your bot is destroyed.", K::Hunt, {{20, 1}, {132, 1}, {133, 1}},
       {100, 2}, 4, 1},
      {2, 5, "Fast Armour",
       "A bike tank and a hover tank roll on an outpost held by two turrets.",
       "Destroy the outpost's two buildings.", "Lost if your bot is destroyed.", K::TankColumn,
       {{139, 1}, {140, 1}, {15, 1}, {16, 1}}, {100, 2, 6}, 5, 0},
      {2, 6, "Night Crossing",
       "A seeth, a heavy walker and two four-legged walkers hold the crossing in the night; a squad mate "
       "crosses with you.",
       "Destroy the walker group.", "Lost if your bot is destroyed.", K::Night,
       {{19, 1}, {28, 1}, {4, 2}, {134, 1}}, {100, 102}, 1, 3},
      {2, 7, "Ridge Escort",
       "Three supply vehicles must cross the ridge; an ambush of walkers waits.",
       "Bring the three vehicles to the depot.", "Lost if a supply vehicle is destroyed.", K::Escort,
       {{115, 1}, {116, 1}, {117, 1}, {1, 2}, {2, 1}, {18, 1}}, {100, 103}, 2, 2},
      {2, 8, "Strike Craft",
       "A gunship and four hover craft strike at the base; a fighter and a missile gunship defend it.",
       "Destroy every raiding craft.", "Lost if the command post falls.", K::AirRaid,
       {{24, 1}, {12, 2}, {13, 2}, {105, 1}, {119, 1}}, {100, 162, 104}, 3, 0},
      {2, 9, "Three Transports",
       "Three heavy transports run the supply loop; four-legged walkers come to cut it.",
       "Destroy every interceptor.", "Lost if all three transports are destroyed.", K::Convoy,
       {{126, 1}, {127, 1}, {128, 1}, {3, 2}, {4, 1}, {5, 1}}, {100, 105}, 4, 1},
      {2, 10, "Mine Valley",
       "Mines of two kinds fill the valley before a signal post, with a turret to cover it.",
       "Destroy the signal post.", "Lost if your bot is destroyed.", K::MineField,
       {{26, 8}, {27, 7}, {15, 1}}, {100, 7}, 5, 0},
      {2, 11, "Heavy Guard",
       "The heaviest two-legged walker guards the pass, alone. A squad mate in a heavy bot backs you.",
       "Destroy the heavy walker.", "Lost if your bot is destroyed.", K::Hunt, {{29, 1}, {135, 1}}, {100, 6}, 1,
       1},
      {2, 12, "Break the Siege",
       "Heavy walkers, a seeth and a scorpion set off in turn against the base; two tanks and a tripod "
       "defend it.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {{113, 1}, {114, 1}, {108, 1}, {28, 2}, {19, 1}, {18, 1}}, {100, 106, 107}, 2, 0},
      {2, 13, "The Foundry",
       "A foundry of four buildings, worked by worker walkers and guarded by a heavy turret.",
       "Destroy the foundry's buildings.", "Lost if your bot is destroyed.", K::Strike,
       {{10, 2}, {11, 2}, {17, 1}}, {100, 4, 5, 6, 8}, 3, 2},
      {2, 14, "Beacon Hill",
       "A beacon calls waves of walkers, a mantis among them, until it falls.",
       "Destroy the beacon.", "Lost if your bot is destroyed.", K::Beacon, {{32, 1}, {1, 2}, {3, 2}, {20, 1}},
       {100, 10}, 4, 1},
      {2, 15, "Air Superiority",
       "Gunships and hover craft strike the base; three of the side's craft rise to meet them.",
       "Destroy every raiding craft.", "Lost if the command post falls.", K::AirRaid,
       {{23, 1}, {24, 1}, {14, 3}, {103, 1}, {104, 1}, {120, 1}}, {100, 108, 109}, 5, 0},
      {2, 16, "Tank Column",
       "Four of the side's tanks roll in column on a depot held by heavy turrets.",
       "Destroy the depot's buildings.", "Lost if your bot is destroyed.", K::TankColumn,
       {{109, 2}, {141, 2}, {16, 1}, {17, 1}}, {100, 9, 6}, 1, 0},
      {2, 17, "Long Night",
       "A mantis, a heavy walker and two siege walkers hunt in the fog of the night; a squad mate hunts "
       "with you.",
       "Destroy the walker group.", "Lost if your bot is destroyed.", K::Night,
       {{20, 1}, {29, 1}, {5, 2}, {136, 1}}, {100, 110}, 2, 3},
      {2, 18, "Supply Line",
       "Transports drive the supply loop; heavy walkers and a seeth come for them.",
       "Destroy every interceptor.", "Lost if all three transports are destroyed.", K::Convoy,
       {{121, 1}, {125, 1}, {128, 1}, {28, 2}, {19, 1}}, {100, 101}, 3, 1},
      {2, 19, "Fortress Gate",
       "The gate of the enemy's fortress: its core, a bunker, heavy walkers and two turrets.",
       "Destroy the core and the bunker beside it.", "Lost if your bot is destroyed.", K::Strike,
       {{28, 2}, {29, 1}, {16, 2}}, {100, 0, 11}, 4, 2},
      {2, 20, "Harbour Escort",
       "A transport aircraft and a supply vehicle must reach the harbour; hover craft and quick walkers "
       "wait.",
       "Bring the aircraft and the vehicle to the depot.", "Lost if either is destroyed.", K::Escort,
       {{112, 1}, {117, 1}, {12, 2}, {18, 2}, {19, 1}}, {100, 161}, 5, 0},
      {2, 21, "Storm Front",
       "Raiders of every weight set off against the base in turn; tripods and a missile gunship defend it.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {{106, 1}, {107, 1}, {118, 1}, {2, 2}, {5, 1}, {20, 1}, {29, 1}}, {100, 162, 104}, 1, 1},
      {2, 22, "The Minefields",
       "Three kinds of mines guard a signal post and a bunker.",
       "Destroy the signal post and the bunker.", "Lost if your bot is destroyed.", K::MineField,
       {{25, 6}, {26, 5}, {27, 4}}, {100, 7, 1}, 2, 0},
      {2, 23, "Hunt the Giants",
       "A mantis and two heavy walkers roam the highlands together. The squad's heaviest bot hunts them "
       "with you.",
       "Destroy the walker group.", "Lost if your bot is destroyed.", K::Hunt, {{20, 1}, {28, 1}, {29, 1}, {137, 1}},
       {100, 5}, 3, 1},
      {2, 24, "Sky Fortress",
       "Both kinds of gunship and two kinds of hover craft strike the base; three of the side's craft "
       "defend it.",
       "Destroy every raiding craft.", "Lost if the command post falls.", K::AirRaid,
       {{23, 1}, {24, 1}, {13, 2}, {14, 2}, {103, 1}, {119, 1}, {120, 1}}, {100, 103, 105}, 4, 0},
      {2, 25, "Final Column",
       "Three of the side's tanks roll in column on the enemy's last depot and its core.",
       "Destroy the depot's buildings.", "Lost if your bot is destroyed.", K::TankColumn,
       {{139, 1}, {141, 1}, {113, 1}, {17, 1}, {15, 1}}, {100, 0, 10, 11}, 5, 2},
      {2, 26, "Last Stand",
       "Every raider the enemy has left sets off against the base in turn; two tripods defend it.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {{106, 1}, {108, 1}, {3, 2}, {4, 2}, {5, 1}, {28, 1}, {29, 1}, {20, 1}},
       {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 161, 162}, 1, 1},
      {2, 27, "The Core",
       "The enemy's last core, guarded by a mantis, three heavy walkers, three assault walkers, two "
       "gunships and two turrets.",
       "Destroy the core and both buildings beside it.", "Lost if your bot is destroyed.", K::Strike,
       {{20, 1}, {28, 1}, {29, 2}, {2, 3}, {23, 1}, {24, 1}, {17, 2}}, {100, 0, 11, 8}, 3, 3},
      // --- World 4: free-for-all arenas ---
      {4, 1, "Crossroads", "An open crossroads with weapons at its four corners.", "Destroy the two buildings.",
       "Lost when your bot is destroyed.", K::Arena, {}, {1, 2}, 1, 0},
      {4, 2, "Canyon Run", "A winding canyon with a turret at each end.", "Destroy the two buildings.",
       "Lost when your bot is destroyed.", K::Arena, {{15, 2}}, {3, 4}, 2, 1},
      {4, 3, "Three Plateaus", "Three plateaus and the bunkers between them.", "Destroy the three buildings.",
       "Lost when your bot is destroyed.", K::Arena, {}, {5, 6, 1}, 3, 2},
      {4, 4, "Night Craters", "Craters in the dark, lit by burning fuel.", "Destroy the signal post.",
       "Lost when your bot is destroyed.", K::Arena, {}, {7}, 4, 3},
      {4, 5, "Test Ground", "The flat test ground and its ridge, a turret on each side.",
       "Destroy the two depots.", "Lost when your bot is destroyed.", K::Arena, {{16, 2}}, {8, 9}, 5, 0},
      // --- World 5: cooperative missions ---
      {5, 1, "Joint Landing", "The squads land together; light and four-legged walkers patrol the valley.",
       "Destroy the patrol.", "Lost if the command post falls.", K::Hunt, {{0, 2}, {1, 1}, {3, 1}}, {100, 104}, 1,
       0},
      {5, 2, "Joint Strike", "Two bunkers under a turret, with a walker on guard.", "Destroy both bunkers.",
       "Lost if the command post falls.", K::Strike, {{15, 1}, {1, 2}}, {100, 1, 2}, 2, 1},
      {5, 3, "Hold Together", "Raiders set off against the shared base, one after another.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {{2, 1}, {4, 2}, {18, 1}}, {100, 162}, 3, 0},
      {5, 4, "Convoy Guard", "The transports must keep running; four-legged walkers come to cut the loop.",
       "Destroy every interceptor.", "Lost if both transports are destroyed.", K::Convoy,
       {{121, 1}, {122, 1}, {3, 2}, {5, 1}}, {100, 101}, 4, 1},
      {5, 5, "Sky Watch", "Hover craft of two kinds strike at the base.", "Destroy every raiding craft.",
       "Lost if the command post falls.", K::AirRaid, {{12, 2}, {13, 2}, {103, 1}}, {100, 106}, 5, 0},
      {5, 6, "Night Hunt", "Quick walkers and four-legged walkers move in the night fog.",
       "Destroy the walker group.", "Lost if the command post falls.", K::Night, {{19, 1}, {18, 2}, {4, 1}},
       {100, 102}, 1, 3},
      {5, 7, "Escort Duty", "Two supply vehicles must reach the depot past an ambush.",
       "Bring both supply vehicles to the depot.", "Lost if a supply vehicle is destroyed.", K::Escort,
       {{115, 1}, {116, 1}, {1, 2}, {2, 1}}, {100, 103}, 2, 0},
      {5, 8, "Field of Mines", "Mines of two kinds lie before a signal post.", "Destroy the signal post.",
       "Lost if the command post falls.", K::MineField, {{25, 8}, {26, 7}}, {100, 7}, 3, 2},
      {5, 9, "Armour Together", "Two of the side's tanks roll on the outpost; a turret holds it.",
       "Destroy the outpost's buildings.", "Lost if the command post falls.", K::TankColumn,
       {{109, 1}, {110, 1}, {15, 1}}, {100, 5, 6}, 4, 0},
      {5, 10, "Beacon Ridge", "A beacon on the ridge calls waves of walkers.", "Destroy the beacon.",
       "Lost if the command post falls.", K::Beacon, {{32, 1}, {0, 2}, {3, 2}}, {100, 10}, 5, 1},
      {5, 11, "Giant Hunt", "A mantis and a heavy walker hunt together.", "Destroy the walker group.",
       "Lost if the command post falls.", K::Hunt, {{20, 1}, {28, 1}}, {100, 9}, 1, 0},
      {5, 12, "The Depot", "A depot and its workers, under a heavy turret.", "Destroy the depot's buildings.",
       "Lost if the command post falls.", K::Strike, {{9, 2}, {10, 2}, {16, 1}}, {100, 3, 4}, 2, 1},
      {5, 13, "Siege Line", "Heavy raiders set off against the base in turn; a tripod defends it.",
       "Destroy every raider.", "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {{107, 1}, {28, 2}, {19, 1}}, {100, 161}, 3, 0},
      {5, 14, "Gunship Raid", "Gunships strike the base; the side's missile gunship meets them.",
       "Destroy every raiding craft.", "Lost if the command post falls.", K::AirRaid,
       {{23, 2}, {24, 1}, {118, 1}}, {100, 162}, 4, 2},
      {5, 15, "Long Haul", "Two transports run a long loop; quick walkers hunt them.",
       "Destroy every interceptor.", "Lost if both transports are destroyed.", K::Convoy,
       {{123, 1}, {126, 1}, {18, 2}, {19, 1}}, {100, 105}, 5, 0},
      {5, 16, "Dark Valley", "Quick walkers and a mantis in the dark valley.", "Destroy the walker group.",
       "Lost if the command post falls.", K::Night, {{18, 2}, {19, 1}, {20, 1}}, {100, 104}, 1, 3},
      {5, 17, "Fortress Yard", "A core and its bunker, guarded by heavy walkers and a turret.",
       "Destroy the core and the bunker.", "Lost if the command post falls.", K::Strike, {{28, 2}, {17, 1}},
       {100, 0, 11}, 2, 0},
      {5, 18, "Heavy Column", "Three of the side's tanks roll in column against a depot held by turrets.",
       "Destroy the depot's buildings.", "Lost if the command post falls.", K::TankColumn,
       {{139, 1}, {140, 1}, {141, 1}, {16, 1}, {17, 1}}, {100, 8, 9}, 3, 1},
      {5, 19, "Open Storm", "Every raider the enemy has sets off at the base in turn.", "Destroy every raider.",
       "Lost if a raider reaches the base or the command post falls.", K::Hold,
       {{106, 1}, {5, 2}, {20, 1}, {29, 1}}, {100, 101}, 4, 2},
      {5, 20, "Final Assault", "The last fortress: its core and buildings, a mantis, heavy walkers and gunships.",
       "Destroy the core and its buildings.", "Lost if the command post falls.", K::Strike,
       {{20, 1}, {29, 2}, {24, 2}, {17, 1}}, {100, 0, 11, 8}, 5, 3},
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
  // A reference to the function-local static, which is built once and lives until the program
  // ends, so pointers from mission_design() stay valid.
  return list;
}

// Indexed by the number itself. 0 reads "no", which gives phrases like "no light walkers".
const char* const NUMBERS[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight",
                               "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen"};

// Numbers 0 to 15 come out as words and the rest as digits: 3 gives "three", 16 gives "16", -1
// gives "-1".
std::string number_word(int n) { return n >= 0 && n < 16 ? NUMBERS[n] : std::to_string(n); }

// "a light walker", "two light walkers".
std::string counted(int32_t type, int count) {
  // count picks the singular or plural noun. Any count but 1, including 0, takes the plural.
  const std::string noun = unit_noun(type, count);
  if (count != 1) return number_word(count) + " " + noun;
  // A single unit takes "an" when the noun starts with a lower-case vowel and "a" otherwise: type
  // 2 gives "an assault walker", type 0 "a light walker".
  return (std::strchr("aeiou", noun[0]) ? "an " : "a ") + noun;
}

// "a, b and c".
std::string listed(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    // A separator goes before every part but the first: ", " in general and " and " before the
    // last. So {a, b, c} gives "a, b and c", {a, b} gives "a and b", one part stands alone, and no
    // parts give an empty string.
    if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

std::string lower_first(std::string s) {
  // The cast to unsigned char keeps tolower defined for chars with the high bit set; only the
  // first character changes.
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}
std::string upper_first(std::string s) {
  // upper_first serves the table cells, where "-" comes through unchanged, and the building
  // advice.
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}
// Without its closing full stop.
std::string clause(std::string s) {
  // Drops one trailing full stop so objectives can be joined with semicolons and closed with a
  // single stop. Text without a stop is returned as it is.
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The enemy's forces, or the side's, in the record's order.
// Types of one name are counted together.
std::string forces_phrase(const MissionDesign& d, bool enemy, int32_t leaving_out = -1) {
  // Merged forces, one per distinct singular noun, in the order each noun first appears in
  // d.units.
  std::vector<Force> by_name;
  for (const Force& f : d.units) {
    // Types below 100 are the enemy's and the rest the side's. The test skips forces of the other
    // side, counts of zero or less, and the left-out type; the default -1 matches no type in the
    // records.
    if ((f.type < 100) != enemy || f.count <= 0 || f.type == leaving_out) continue;
    // Types sharing a name merge. In Tank Column, {109, 2} and {141, 2} are both "tank", so the
    // side's phrase reads "four tanks", and the enemy's {16, 1} and {17, 1} read "two heavy gun
    // turrets". The merged force keeps its first type, which has the same noun.
    auto same = std::find_if(by_name.begin(), by_name.end(),
                             [&](const Force& n) { return unit_noun(n.type, 1) == unit_noun(f.type, 1); });
    if (same == by_name.end()) by_name.push_back(f);
    else same->count += f.count;
  }
  std::vector<std::string> parts;
  // Each merged force becomes a counted phrase and the phrases are joined. With no forces the
  // result is empty, which briefing_pages and missions_table test.
  for (const Force& f : by_name) parts.push_back(counted(f.type, f.count));
  return listed(parts);
}

// The command post becomes an objective in Hold and AirRaid missions and in every world 5 record,
// whatever its kind.
bool post_must_hold(const MissionDesign& d) {
  return d.kind == K::Hold || d.kind == K::AirRaid || d.world == 5;
}

// The four reward codes the campaign's graph gives the mission: the graph the game builds for
// worlds 1, 2 and 5, the branch file the builder writes for world 6. The game's campaign state is
// left as it was.
std::array<int32_t, 4> reward_codes(const MissionDesign& d) {
  // Zero-filled, so a world or mission with no rewards here yields four zeros, which
  // mission_rewards skips.
  std::array<int32_t, 4> codes{};
  if (d.world == 6) {
    // World 6's rewards come from the branch records, mission n reading record n - 1. A number
    // outside 1 to size leaves zeros.
    const std::vector<BranchRecord> branches = starter_branches();
    if (d.mission >= 1 && static_cast<size_t>(d.mission) <= branches.size())
      std::copy(std::begin(branches[d.mission - 1].reward), std::end(branches[d.mission - 1].reward),
                codes.begin());
    return codes;
  }
  // Any other world, such as the arenas of world 4, gets no rewards.
  if (d.world != 1 && d.world != 2 && d.world != 5) return codes;
  // Snapshot of the campaign globals that are restored once the setup has run.
  std::vector<MissionRecord> table(std::begin(mission_table), std::end(mission_table));
  std::vector<uint8_t> parents(std::begin(mission_parent), std::end(mission_parent));
  const int32_t count = mission_count, final = final_mission, world = current_world;
  const uint8_t* chassis = max_chassis_by_mission;
  // current_world is switched to the design's world before its setup runs. The last branch serves
  // world 5, whose records are the cooperative missions.
  current_world = d.world;
  if (d.world == 1) Setup_World_1();
  else if (d.world == 2) Setup_World_2();
  else Setup_World_5();
  // The reward is read right after the setup, while the globals hold that world's graph.
  std::copy(std::begin(Mission_Record(d.mission).reward), std::end(Mission_Record(d.mission).reward),
            codes.begin());
  // Puts back each value saved above, so the game's campaign state is left as reward_codes found
  // it.
  std::copy(table.begin(), table.end(), std::begin(mission_table));
  std::copy(parents.begin(), parents.end(), std::begin(mission_parent));
  mission_count = count;
  final_mission = final;
  current_world = world;
  max_chassis_by_mission = chassis;
  return codes;
}

}  // namespace

// Walker types are 0 to 5, 18 to 20, 28 and 29. Workers (9 to 11), turrets, mines and the beacon
// (32) are not walkers, so counts built on this leave them out: Mining Camp's {9, 3}, {0, 1} holds
// one walker.
bool is_walker(int32_t t) { return (t >= 0 && t <= 5) || (t >= 18 && t <= 20) || t == 28 || t == 29; }
bool is_worker(int32_t t) { return t >= 9 && t <= 11; }
bool is_turret(int32_t t) { return t >= 15 && t <= 17; }
bool is_mine(int32_t t) { return t >= 25 && t <= 27; }
// Enemy craft are the hover craft 12 to 14 and the gunships 23 and 24. The side's fighters and
// missile gunships fall under is_own_craft instead.
bool is_enemy_craft(int32_t t) { return (t >= 12 && t <= 14) || t == 23 || t == 24; }
bool is_own_craft(int32_t t) { return (t >= 103 && t <= 105) || (t >= 118 && t <= 120); }
// The tank ranges skip 112, the transport aircraft, which is_cargo counts with the supply vehicles
// 115 to 117.
bool is_tank(int32_t t) { return (t >= 109 && t <= 111) || t == 113 || t == 114 || (t >= 139 && t <= 141); }
bool is_tripod(int32_t t) { return t >= 106 && t <= 108; }
// Each segmented transport, 121 to 128, counts as one transport toward the convoy objective.
bool is_segmented(int32_t t) { return t >= 121 && t <= 128; }
bool is_cargo(int32_t t) { return t == 112 || (t >= 115 && t <= 117); }
// Squad mates' bots, 131 to 137, are side types and appear with the side's forces.
bool is_squad_mate(int32_t t) { return t >= 131 && t <= 137; }

// Linear search by world and mission number. Returns null when no record matches, as for any world
// 3 mission.
const MissionDesign* mission_design(int world, int mission) {
  for (const MissionDesign& d : designs())
    if (d.world == world && d.mission == mission) return &d;
  return nullptr;
}

// Sums every entry of exactly this type, not of its name: in Tank Column force_count(d, 109) is 2
// though the side has four tanks.
int force_count(const MissionDesign& d, int32_t type) {
  int n = 0;
  for (const Force& f : d.units)
    if (f.type == type) n += f.count;
  return n;
}

// Every walker type is below 100, so only the enemy's walkers are counted.
int enemy_walker_count(const MissionDesign& d) {
  int n = 0;
  for (const Force& f : d.units)
    if (is_walker(f.type)) n += f.count;
  return n;
}

// Every enemy craft type is below 100, so the side's fighters and gunships never add to this
// count.
int enemy_craft_count(const MissionDesign& d) {
  int n = 0;
  for (const Force& f : d.units)
    if (is_enemy_craft(f.type)) n += f.count;
  return n;
}

// Counts entries, not distinct types, among building types below 100: Gun Line's {100, 8, 8} gives
// 2.
int enemy_building_count(const MissionDesign& d) {
  return static_cast<int>(std::count_if(d.buildings.begin(), d.buildings.end(), [](int32_t t) { return t < 100; }));
}

std::string unit_noun(int32_t type, int count) {
  // An inclusive range of types sharing one name, with its singular and plural forms.
  struct Name {
    int32_t first, last;
    const char *one, *many;
  };
  static const Name NAMES[] = {
      {0, 0, "light walker", "light walkers"},
      {1, 1, "twin-laser walker", "twin-laser walkers"},
      {2, 2, "assault walker", "assault walkers"},
      {3, 4, "four-legged walker", "four-legged walkers"},
      {5, 5, "siege walker", "siege walkers"},
      {9, 11, "worker walker", "worker walkers"},
      {12, 14, "hover craft", "hover craft"},
      {15, 15, "gun turret", "gun turrets"},
      {16, 17, "heavy gun turret", "heavy gun turrets"},
      {18, 18, "scorpion", "scorpions"},
      {19, 19, "seeth", "seeths"},
      {20, 20, "mantis", "mantises"},
      {23, 24, "gunship", "gunships"},
      {25, 27, "mine", "mines"},
      {28, 29, "heavy walker", "heavy walkers"},
      {32, 32, "beacon", "beacons"},
      {103, 105, "fighter", "fighters"},
      {106, 108, "tripod gun", "tripod guns"},
      {109, 111, "tank", "tanks"},
      {112, 112, "transport aircraft", "transport aircraft"},
      {113, 114, "tank", "tanks"},
      {115, 117, "supply vehicle", "supply vehicles"},
      {118, 120, "missile gunship", "missile gunships"},
      {121, 128, "segmented transport", "segmented transports"},
      {131, 137, "squad mate's bot", "squad mates' bots"},
      {139, 139, "bike tank", "bike tanks"},
      {140, 140, "hover tank", "hover tanks"},
      {141, 141, "tank", "tanks"},
  };
  // Ranges are checked in order and the first that holds the type wins. Types in no range, such as
  // 6, 30 or 138, fall through.
  for (const Name& n : NAMES)
    if (type >= n.first && type <= n.last) return count == 1 ? n.one : n.many;
  // The fallback keeps counted() and forces_phrase() working for any type: an unnamed type reads
  // "a unit" or "three units".
  return count == 1 ? "unit" : "units";
}

// Each record's main objective comes from its kind, and shared extras follow. Every text builder
// in this file works from this list.
std::vector<DesignObjective> mission_objectives(const MissionDesign& d) {
  using R = ObjectiveRole;
  std::vector<DesignObjective> out;
  // The counts run over all of d.units. Walkers and enemy craft are enemy types, while cargo and
  // segmented transports are the side's, so each count sees only one side.
  const int walkers = enemy_walker_count(d), craft = enemy_craft_count(d), buildings = enemy_building_count(d);
  int cargo = 0, transports = 0;
  // cargo sums supply vehicles and transport aircraft; transports sums segmented transports.
  for (const Force& f : d.units) {
    if (is_cargo(f.type)) cargo += f.count;
    if (is_segmented(f.type)) transports += f.count;
  }
  switch (d.kind) {
    // Training asks first for the marker, then for every walker on the range: First Steps' {0, 2}
    // gives 2.
    case K::Training:
      out.push_back({R::Marker, "Walk to the survey marker.", 1});
      out.push_back({R::Units, d.goal, walkers});
      break;
    case K::Hunt:
    case K::Night:
    // Hold counts only walkers among the raiders. Tripod Line's enemy {2, 2}, {4, 2} gives 4, and
    // the side's tripods are not counted.
    case K::Hold:
      out.push_back({R::Units, d.goal, walkers});
      break;
    case K::Convoy:
      // Convoy interceptors may be walkers or craft, so both count; turrets and workers do not.
      out.push_back({R::Units, d.goal, walkers + craft});
      break;
    case K::AirRaid:
      // Air raids count enemy craft only: Air Raid's {12, 3} gives 3, and the side's fighter is
      // left out.
      out.push_back({R::Units, d.goal, craft});
      break;
    case K::Strike:
    case K::TankColumn:
    case K::Arena:
      // These kinds ask for buildings only when the enemy has some. A record whose buildings are
      // all 100 and up gets no main objective here.
      if (buildings > 0) out.push_back({R::Buildings, d.goal, buildings});
      break;
    case K::MineField:
      // A mine field always gets a Buildings objective, even with a count of 0: Mine Field's {100,
      // 7} gives 1. Its Crossing objective is added last.
      out.push_back({R::Buildings, d.goal, buildings});
      break;
    case K::Beacon:
      // Always one beacon, whatever count the record gives type 32.
      out.push_back({R::Beacon, d.goal, 1});
      break;
    case K::Escort:
      // Escorts count deliveries by cargo units: Supply Escort's {115, 1}, {116, 1} gives 2.
      out.push_back({R::Delivered, d.goal, cargo});
      break;
    // The show's objective has count 0, and returning here skips the post, convoy and cargo
    // extras. Show 2 asks for units, the others for buildings.
    case K::Showcase:
      // A show asks only the one thing.
      return {{d.mission == 2 ? R::Units : R::Buildings, d.goal, 0}};
  }
  // The extras follow the main objective in this order, which mission_line, the briefings and the
  // debriefings keep. Each extra carries true and one more number.
  if (post_must_hold(d)) out.push_back({R::Post, "Keep the command post standing.", 1, true, 1});
  // Records with segmented transports get the keep-running objective: Convoy Run's {121, 1}, {122,
  // 1} give 2.
  if (transports > 0) out.push_back({R::Convoy, "Keep the convoy running.", 1, true, transports});
  // Supply Escort thus ends with Delivered 2, then Cargo 2. Being a world 1 escort, it gets no
  // post objective.
  if (cargo > 0) out.push_back({R::Cargo, "Lose none of the supplies.", cargo, true, cargo});
  if (d.kind == K::MineField) out.push_back({R::Crossing, "Cross the mine field.", 1});
  return out;
}

std::string mission_line(const MissionDesign& d) {
  // An arena's line is read only in the network setup screen, which shows one short line of
  // it: the arena's name.
  if (d.world == 4) return d.name;
  // Each objective's text loses its full stop and its capital, and the texts are joined with
  // semicolons. First Steps gives "First Steps: walk to the survey marker; destroy both practice
  // walkers."
  std::vector<std::string> orders;
  for (const DesignObjective& o : mission_objectives(d)) orders.push_back(lower_first(clause(o.text)));
  std::string line = std::string(d.name) + ": ";
  for (size_t i = 0; i < orders.size(); ++i) line += (i ? "; " : "") + orders[i];
  return line + ".";
}

// Returns three pages in a fixed order: the name with the goal, the forces, then the orders with
// the loss line. briefing_summary reads the forces page by index 1.
std::vector<std::string> briefing_pages(const MissionDesign& d) {
  const std::string enemy = forces_phrase(d, true), side = forces_phrase(d, false);
  std::string forces;
  switch (d.kind) {
    case K::Training:
      // Training names the walkers only by count, as practice walkers: {0, 2} gives "two practice
      // walkers".
      forces = "On the range: " + number_word(enemy_walker_count(d)) + " practice walkers, standing idle.";
      break;
    case K::Hold: forces = "Raiders: " + enemy + ", setting off one after another."; break;
    case K::AirRaid: forces = "Raiding craft: " + enemy + "."; break;
    // The beacon is left out of its own wave: Beacon Fire reads "two light walkers, two twin-laser
    // walkers and an assault walker".
    case K::Beacon: forces = "The beacon calls in " + forces_phrase(d, true, 32) + ", wave after wave."; break;
    // Other kinds name the enemy, or say that none is reported.
    default: forces = enemy.empty() ? "No enemy units are reported." : "Enemy forces: " + enemy + "."; break;
  }
  // The side's forces are added whatever the kind, whenever there are any.
  if (!side.empty()) forces += " With you: " + side + ".";
  std::string orders;
  // The orders are the objectives' full texts joined by spaces, with the loss line after them.
  for (const DesignObjective& o : mission_objectives(d)) orders += (orders.empty() ? "" : " ") + o.text;
  return {std::string(d.name) + ". " + d.goal, forces, orders + " " + d.lost};
}

std::string briefing_summary(const MissionDesign& d) {
  // The heading has two spaces between world and mission: "WORLD 1  MISSION 1: First Steps".
  std::string s = "WORLD " + std::to_string(d.world) + "  MISSION " + std::to_string(d.mission) + ": " + d.name +
                  "\n\n" + d.summary + "\n\nObjectives:\n";
  bool buildings = false;
  for (const DesignObjective& o : mission_objectives(d)) {
    s += "- " + o.text + "\n";
    // Notes whether any objective asks for buildings, so the advice is printed once after the
    // list.
    buildings |= o.role == ObjectiveRole::Buildings;
  }
  if (buildings) s += "\n" + upper_first(building_advice()) + "\n";
  // The summary ends with the loss line and the briefing's forces page.
  s += "\n" + std::string(d.lost) + "\n\n" + briefing_pages(d)[1] + "\n";
  return s;
}

// Starts lower-case so it can follow other text; briefing_summary capitalises it when it stands
// alone.
std::string building_advice() { return "a building stands until its main structure is destroyed."; }

// The same text as the first briefing page.
std::string opening_cue(const MissionDesign& d) { return std::string(d.name) + ". " + d.goal; }

// Chassis rewards read like "chassis 3".
std::string chassis_name(int32_t chassis) { return "chassis " + std::to_string(chassis); }

std::vector<std::string> mission_rewards(const MissionDesign& d) {
  // Each reward once, in slot order, counted where the list repeats it.
  const std::array<int32_t, 4> codes = reward_codes(d);
  // One name per distinct code, in the order of each code's first slot.
  std::vector<std::string> out;
  for (size_t i = 0; i < codes.size(); ++i) {
    const int32_t code = codes[i];
    // Skips a code already seen in an earlier slot, so each reward is named only once.
    if (std::find(codes.begin(), codes.begin() + static_cast<long>(i), code) != codes.begin() + static_cast<long>(i))
      continue;
    std::string name;
    // Codes from 1 up to NUM_ITEMS - 1 that have a long name are items. Codes above 200, up to 200
    // + NUM_CHASSIS, are chassis, with 203 naming chassis 3. 0, 200 and any other code name
    // nothing and are skipped.
    if (code >= 1 && code < NUM_ITEMS && item_long_names[static_cast<size_t>(code)])
      name = item_long_names[static_cast<size_t>(code)];
    else if (code > 200 && code - 200 <= NUM_CHASSIS)
      name = chassis_name(code - 200);
    else
      continue;
    // Counts the code over all four slots: {5, 5, 0, 207} gives "two" plus item 5's name if 5 is a
    // named item, then "chassis 7".
    const int count = static_cast<int>(std::count(codes.begin(), codes.end(), code));
    out.push_back(count > 1 ? number_word(count) + " " + name : name);
  }
  return out;
}

// Restates the orders as mission_line does, then lists the rewards, then adds a closing line for
// worlds 1 and 2.
std::string won_debriefing(const MissionDesign& d) {
  std::vector<std::string> done;
  for (const DesignObjective& o : mission_objectives(d)) done.push_back(lower_first(clause(o.text)));
  std::string s = std::string(d.name) + ": mission complete.\n\nYour orders were carried out: ";
  for (size_t i = 0; i < done.size(); ++i) s += (i ? "; " : "") + done[i];
  s += ".\n\n";
  const std::vector<std::string> rewards = mission_rewards(d);
  // Rewards x and y read "Added to the squad: x and y."; with no rewards the no-equipment line is
  // used.
  s += rewards.empty() ? "This win brings no new equipment." : "Added to the squad: " + listed(rewards) + ".";
  // World 1 mission 19 is The Fortress. Other world 1 and 2 wins point to the holoprojector, while
  // worlds 4 to 6 get neither line.
  if (d.world == 1 && d.mission == 19) s += "\n\nThis world is ours. The fleet is leaving orbit.";
  else if (d.world == 1 || d.world == 2) s += "\n\nCheck the holoprojector for the missions now open.";
  return s;
}

// The goal keeps its own full stop and only its first letter is lowered, as in "The order was:
// destroy both practice walkers.", followed by the loss line.
std::string lost_debriefing(const MissionDesign& d) {
  return std::string(d.name) + ": the mission was not completed.\n\nThe order was: " + lower_first(d.goal) + "\n" +
         d.lost + "\n\nRepair, rearm and try again.";
}

// Builds a Markdown table of every record, grouped by world in the order 1, 2, 4, 5, 6 and in list
// order within each world.
std::string missions_table() {
  // Indexed by the record's sky value masked with & 3, which keeps the index within these four
  // names.
  static const char* const SKIES[] = {"day", "dusk", "overcast", "night"};
  std::string out =
      "# The starter missions\n\n"
      "Made from the missions' design records (tools/mission_design.cpp) by `vdbuild --missions`.\n\n"
      "| World | Mission | Name | Enemy | With the pilot | Objectives | Sky |\n"
      "|---|---|---|---|---|---|---|\n";
  // Walks the whole list once per world; there are no world 3 records.
  for (int world : {1, 2, 4, 5, 6})
    for (const MissionDesign& d : designs()) {
      if (d.world != world) continue;
      std::string objectives;
      for (const DesignObjective& o : mission_objectives(d)) objectives += (objectives.empty() ? "" : " ") + o.text;
      const std::string enemy = forces_phrase(d, true), side = forces_phrase(d, false);
      // Empty force phrases show as "-", the others get a capital first letter, and the objectives
      // keep their full texts.
      out += "| " + std::to_string(d.world) + " | " + std::to_string(d.mission) + " | " + d.name + " | " +
             upper_first(enemy.empty() ? "-" : enemy) + " | " + upper_first(side.empty() ? "-" : side) + " | " +
             objectives + " | " + SKIES[d.sky & 3] + " |\n";
    }
  return out;
}

}  // namespace datagen
