#include "tools/intel_writer.h"

#include <filesystem>

#include "tools/datagen.h"

namespace datagen {
namespace {
struct Entry {
  int type;
  const char* name;
  const char* lines[6];
};

// Name, then the lines of the report, each at most 30 characters: the screen's text pane is
// 270 pixels wide, and the screen wraps only at its clip edge, past the pane.
constexpr Entry ENTRIES[] = {
    {0, "STRIDER", {"Light two-legged walker.", "Fast and thinly armoured,", "with a single cannon.", "Scouts ahead of heavier units.", "Two good hits bring it down."}},
    {1, "STRIDER MK II", {"Medium two-legged walker.", "Twin lasers, better armour.", "Hunts in pairs along roads.", "Keep moving: it turns slowly."}},
    {2, "STRIDER ASSAULT", {"Heaviest of the two-legged", "line, with launcher pods on", "both arms.", "Dangerous at long range:", "close in, strike its legs."}},
    {3, "CRAWLER", {"Four-legged walker, low and", "wide: a steady gun platform.", "Slow on slopes, hard to", "topple."}},
    {4, "CRAWLER MK II", {"Four-legged walker with a", "turret: it fires as it walks.", "Armour thickest at the front.", "Flank it."}},
    {5, "SIEGE CRAWLER", {"Heavy four-legged siege", "walker with a long-range", "artillery mount.", "Escorted more often than not:", "destroy the escort first."}},
    {9, "WORKER", {"Unarmed construction walker.", "Builds and repairs defences.", "No threat alone, but every", "worker lost slows them down."}},
    {12, "WASP", {"Light vertical take-off craft.", "Quick strafing runs with its", "cannon.", "Fragile: any hit hurts it.", "Track it as it pulls up."}},
    {13, "HORNET", {"Armed vertical take-off craft.", "Rockets against ground", "targets.", "It hovers to fire: that is", "the moment to shoot back."}},
    {15, "GUN TURRET", {"Fixed gun emplacement.", "Turns its barrel to its", "target. Guards gates and", "approaches. Outrange it or", "come at it from behind."}},
    {18, "SCORPION", {"Alien walker with a raised", "sting. Its shield flashes", "when struck.", "Fast and aggressive up close:", "keep your distance."}},
    {19, "SEETH", {"Large alien walker.", "Heavy armour, heavy weapons.", "Slow to turn: circle it and", "hit it from the side."}},
    {20, "MANTIS", {"Towering alien war machine,", "the strongest unit we have", "met. Seen only near their", "strongholds.", "Bring every weapon you can."}},
    {23, "GUNSHIP", {"Armoured attack helicopter.", "Chain gun under the nose.", "Circles its target as it", "fires. Missiles bring it down", "fastest."}},
    {24, "GUNSHIP MK II", {"Heavier attack helicopter.", "Rocket pods on stub wings.", "Armour on the belly: aim high."}},
    {28, "JUGGERNAUT", {"Heavy two-legged assault", "walker: thick armour, twin", "launchers.", "Leads attacks on our bases.", "Concentrate fire on it."}},
    {29, "JUGGERNAUT MK II", {"Upgraded heavy walker.", "Carries the best enemy", "weapons. Rarely alone.", "Engage only at full strength."}},
    {32, "BEACON", {"Signal beacon.", "Calls reinforcements to its", "area.", "Unarmed: destroy it on sight."}},
    {103, "FALCON", {"Jet fighter.", "Makes fast passes at low", "height. Hard to hit as it", "crosses: fire ahead of its", "path."}},
    {106, "TRIPOD", {"Three-legged gun tower, fixed", "in place once deployed.", "Covers a wide arc of ground.", "Its legs are its weak point."}},
    {112, "TRANSPORT", {"Unarmed cargo aircraft.", "Brings supplies and troops.", "Each one shot down is a", "shipment they never receive."}},
    {115, "SUPPLY TRUCK", {"Unarmed supply vehicle.", "Keeps the front lines armed.", "Easy prey on open roads."}},
    {116, "FUEL TANKER", {"Unarmed fuel carrier.", "Burns fiercely when hit:", "keep clear of the blast."}},
    {118, "STRIKE GUNSHIP", {"Missile-armed helicopter.", "Fires homing missiles from", "afar.", "Use cover, then close fast."}},
    {119, "STRIKE GUNSHIP MK II", {"Improved missile gunship.", "Longer range, more missiles.", "Priority target in the air."}},
    {121, "SEGMENTED TRANSPORT: TRAIN", {"Five-segment transport train:", "a tractor with a plough blade", "hauling four cargo wagons.", "It is unarmed. Destroy any", "one segment and the whole", "train is wrecked."}},
    {122, "SEGMENTED TRANSPORT: CARRIER", {"Eight-segment wheeled carrier:", "a cab, cargo and rear modules", "and a mast, on four wheels.", "It is unarmed. Destroy any", "one segment and the whole", "carrier is wrecked."}},
    {131, "SQUAD BOT: CHASSIS 1", {"Our light chassis.", "Fast, agile and easy to", "handle. Light armour: avoid", "long duels."}},
    {132, "SQUAD BOT: CHASSIS 2", {"Our standard chassis.", "Balanced speed and armour.", "Carries a mixed weapon load."}},
    {133, "SQUAD BOT: CHASSIS 3", {"Medium chassis, rounded hull.", "Good armour for its weight.", "Twin weapon pods."}},
    {134, "SQUAD BOT: CHASSIS 4", {"Heavy chassis with a slab", "torso. Slow but hard to stop.", "Carries heavy launchers."}},
    {135, "SQUAD BOT: CHASSIS 5", {"Assault chassis.", "Big reactor for heavy guns.", "Good all-round choice."}},
    {136, "SQUAD BOT: CHASSIS 6", {"Heavy assault chassis.", "Thick armour, big reactor.", "The squad's front line."}},
    {137, "SQUAD BOT: CHASSIS 7", {"Our heaviest chassis.", "Carries the most weapons.", "Slow: keep it supported."}},
    {139, "BIKE TANK", {"Fast two-wheeled tank with", "one cannon in a turret over", "its rear wheel. It leans into", "turns and can leap off crests.", "Lighter armour than a tank."}},
    {140, "HOVER TANK", {"Tank borne on thrusters: it", "skims low over the ground.", "Plasma gun in a low turret.", "Tougher than it looks."}},
    {141, "LIGHT TANK", {"Light tracked tank.", "Patrols in groups.", "A single hit often stops it."}},
};
}  // namespace

std::vector<IntelReport> starter_intel_reports() {
  std::vector<IntelReport> reports;
  for (const Entry& e : ENTRIES) {
    std::string text = std::string(e.name) + "\r\n\r\n";
    for (const char* line : e.lines)
      if (line) text += std::string(line) + "\r\n";
    reports.push_back({e.type, text});
  }
  return reports;
}

bool write_intel_reports(const std::string& data_folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder = fs::path(data_folder) / "text";
  fs::create_directories(folder, error);
  bool ok = true;
  for (const IntelReport& r : starter_intel_reports())
    ok = ok && write_file((folder / ("intel" + std::to_string(r.type) + ".txt")).string(), r.text);
  return ok;
}

}  // namespace datagen
