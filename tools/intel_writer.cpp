/*
 * Builds the starter intelligence reports from a fixed table and writes each one to its own text
 * file. ENTRIES pairs a unit type with a heading name and up to seven report lines.
 * starter_intel_reports() turns each entry into one CR LF text, name first. write_intel_reports()
 * makes the text folder under the data folder and writes one file per report, named by its type.
 * The writer calls the builder itself, so the table supplies both the texts and the file names.
 */
#include "tools/intel_writer.h"

#include <filesystem>

#include "tools/datagen.h"

namespace datagen {
namespace {
// One report's source: the unit type that names the file, the heading, and the report lines. Slots
// left out of an initializer are null, and the first null marks where the lines end.
struct Entry {
  int type;
  const char* name;
  const char* lines[7];
};

// Name, then the lines of the report, each at most 30 characters: the screen's text pane is
// 270 pixels wide, and the screen wraps only at its clip edge, past the pane.
constexpr Entry ENTRIES[] = {
    {0, "STRIDER", {"Light walker on two legs,", "fast and thinly armoured,", "with two light lasers.", "Scouts ahead of heavier units.", "Two good hits bring it down."}},
    {1, "STRIDER MK II", {"Twin-laser walker: two combat", "lasers, better armour.", "Hunts in pairs along roads.", "Keep moving: it turns slowly."}},
    {2, "STRIDER ASSAULT", {"Assault walker, the heaviest", "of the two-legged line. One", "psycho gun on its right arm", "throws bursting energy balls.", "Its shots run out: dodge them,", "then close in on its legs."}},
    {3, "CRAWLER", {"Four-legged walker, low and", "wide: a steady platform for", "its two light lasers.", "Slow on slopes, hard to", "topple."}},
    {4, "CRAWLER MK II", {"Four-legged walker with a", "flamethrower in its turret:", "it burns what comes close and", "fires as it walks. Armour", "thickest at the front.", "Flank it."}},
    {5, "SIEGE CRAWLER", {"Heavy four-legged siege", "walker. Its turret carries", "two psycho guns that throw", "bursting energy balls.", "Escorted more often than not:", "destroy the escort first."}},
    {9, "WORKER", {"Unarmed worker walker that", "hauls ore from the mining", "camps to the depots.", "Hard to bring down: aim for", "its legs. Every worker lost", "slows the enemy down."}},
    {12, "WASP", {"Light hover craft.", "Quick strafing runs with its", "light laser.", "Fragile: any hit hurts it.", "Track it as it pulls up."}},
    {13, "HORNET", {"Armed hover craft with a", "combat laser under its nose.", "It hovers to fire: that is", "the moment to shoot back."}},
    {15, "GUN TURRET", {"Fixed gun turret with a light", "laser. Turns to its target.", "Guards gates and approaches.", "Outrange it or come at it", "from behind."}},
    {18, "SCORPION", {"Alien scorpion with a raised", "sting: a lightning gun at the", "tip of its tail. Its shield", "flashes when struck.", "Fast and aggressive up close:", "keep your distance."}},
    {19, "SEETH", {"Large alien seeth walker.", "Its turret carries two psycho", "guns that never run dry.", "Slow to turn: circle it and", "hit it from the side."}},
    {20, "MANTIS", {"Towering alien mantis, the", "strongest unit we have met.", "Its head carries a plasma", "gun, alien guns, psycho guns,", "torpedoes, infrared missiles", "and a nova cannon.", "Bring every weapon you can."}},
    {23, "GUNSHIP", {"Armoured gunship with a", "flamethrower under the nose.", "It circles its target as it", "burns: keep out of its flames", "and fire as it turns."}},
    {24, "GUNSHIP MK II", {"Heavier gunship with a", "lightning gun that fires from", "far ahead of its nose. Armour", "on the belly: aim high."}},
    {28, "JUGGERNAUT", {"Heavy walker on two legs:", "thick armour and two psycho", "guns. Leads the attacks on", "the base: concentrate fire", "on it."}},
    {29, "JUGGERNAUT MK II", {"Upgraded heavy walker with", "two mortars that lob shells", "over cover. Rarely alone.", "Engage only at full strength."}},
    {32, "BEACON", {"Signal beacon.", "Calls walkers to its hill,", "wave after wave.", "Unarmed: destroy it on sight."}},
    {103, "FALCON", {"Our fighter jet, armed with", "a 30mm cannon. It flies with", "you against raiding craft,", "making fast low passes."}},
    {106, "TRIPOD", {"Our tripod gun: a three-legged", "tower with a 30mm cannon,", "fixed in place once deployed.", "It covers the base across a", "wide arc of ground."}},
    {112, "TRANSPORT", {"Our unarmed transport", "aircraft. Carries supplies", "and troops to the depots.", "Keep raiders off it until it", "lands."}},
    {115, "SUPPLY TRUCK", {"Our unarmed supply vehicle.", "Carries supplies to the", "depots. Easy prey on open", "roads: escort it closely."}},
    {116, "FUEL TANKER", {"Our unarmed supply vehicle", "for fuel. Carries supplies", "to the depots and burns", "fiercely when hit: escort it", "closely."}},
    {118, "STRIKE GUNSHIP", {"Our missile gunship, in its", "lightest fit: a combat laser", "under the nose. It flies with", "you against raiding craft."}},
    {119, "STRIKE GUNSHIP MK II", {"Our missile gunship with two", "rocket pods and a 30mm cannon.", "Longer range, more firepower.", "It flies with you against", "raiding craft."}},
    {121, "SEGMENTED TRANSPORT: TRAIN", {"Our five-segment train: a", "tractor with a plough blade", "hauling four cargo wagons", "between the depots. It is", "unarmed. Lose any one segment", "and the whole train is lost."}},
    {122, "SEGMENTED TRANSPORT: CARRIER", {"Our eight-segment carrier: a", "cab, cargo and rear modules", "and a mast, on four wheels,", "running between the depots.", "It is unarmed. Lose any one", "segment and it is lost."}},
    {131, "SQUAD BOT: CHASSIS 1", {"Our light chassis. A squad", "mate's bot on it carries", "light lasers and rocket packs.", "Fast, agile and easy to", "handle. Light armour: avoid", "long duels."}},
    {132, "SQUAD BOT: CHASSIS 2", {"Our standard chassis.", "Balanced speed and armour.", "A squad mate's bot on it", "carries light lasers and", "rocket packs."}},
    {133, "SQUAD BOT: CHASSIS 3", {"Our medium chassis, rounded", "hull. Good armour for its", "weight. A squad mate's bot on", "it carries light lasers and", "rocket packs."}},
    {134, "SQUAD BOT: CHASSIS 4", {"Our heavy chassis with a slab", "torso. Slow but hard to stop.", "A squad mate's bot on it", "carries light lasers and", "rocket packs."}},
    {135, "SQUAD BOT: CHASSIS 5", {"Our assault chassis, with a", "big reactor for heavy weapons.", "A squad mate's bot on it", "carries light lasers and", "rocket packs."}},
    {136, "SQUAD BOT: CHASSIS 6", {"Our heavy assault chassis.", "Thick armour, big reactor:", "the squad's front line. A", "squad mate's bot on it", "carries light lasers and", "rocket packs."}},
    {137, "SQUAD BOT: CHASSIS 7", {"Our heaviest chassis: it", "carries the most mounts. A", "squad mate's bot on it", "carries light lasers and", "rocket packs. Slow: keep it", "supported."}},
    {139, "BIKE TANK", {"Our fast two-wheeled tank:", "a 30mm cannon in a turret", "over its rear wheel. It leans", "into turns and can leap off", "crests. Lighter armour than", "a tank."}},
    {140, "HOVER TANK", {"Our tank borne on thrusters:", "it skims low over the ground.", "Plasma gun in a low turret.", "Tougher than it looks."}},
    {141, "TANK", {"Our tracked tank, with two", "30mm cannons in its turret.", "It rolls on the enemy's", "buildings before their guards,", "so keep the guards off it."}},
};
}  // namespace

// Each report's text is the name, CR LF twice, then each line followed by CR LF. STRIDER's text
// opens with its name, a blank line, then "Light walker on two legs,". Reports come out in table
// order, one per entry.
std::vector<IntelReport> starter_intel_reports() {
  std::vector<IntelReport> reports;
  for (const Entry& e : ENTRIES) {
    std::string text = std::string(e.name) + "\r\n\r\n";
    // Entries give at most seven lines, and most give fewer. The unused slots hold null pointers,
    // and the test skips them so no null string or empty line reaches the text.
    for (const char* line : e.lines)
      if (line) text += std::string(line) + "\r\n";
    // The type passes through unchanged; write_intel_reports uses it for the file name.
    reports.push_back({e.type, text});
  }
  // Returned by value, and the texts are rebuilt from the table on each call.
  return reports;
}

// Returns true only if every file was written. For type 103 the file is
// data_folder/text/intel103.txt.
bool write_intel_reports(const std::string& data_folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The folder is joined to data_folder through std::filesystem, which puts in the platform's own
  // separator.
  const fs::path folder = fs::path(data_folder) / "text";
  // Creates the text folder and any missing parents; a folder that already exists is not an error.
  // Any failure lands in error, which is never read, so the result depends only on the writes
  // below.
  fs::create_directories(folder, error);
  bool ok = true;
  // Once a write fails, && short-circuits: the remaining reports are not attempted and false is
  // returned.
  for (const IntelReport& r : starter_intel_reports())
    ok = ok && write_file((folder / ("intel" + std::to_string(r.type) + ".txt")).string(), r.text);
  return ok;
}

}  // namespace datagen
