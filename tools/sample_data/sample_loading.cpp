/*
 * Builds the loading screen's data: a page file returned as bytes, menu texts returned as entries,
 * and blueprints and objective information written into the caller's chunk builder. The parts
 * refer to each other by name hash: the difficulty names a hint set, the set names a hint, and the
 * hint's name is the key of its text. A string changed in one of these places must change in the
 * others, since nothing here checks that a hash has a match.
 */
#include "tools/sample_data/sample_loading.h"

#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/level_data_writer.h"
#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"

namespace {

constexpr uint32_t kLoadoutPage = 0x0C7CF6A8u;
constexpr uint32_t kMenuTable = 0x0033155Fu;
constexpr uint32_t kObjectivesTable = 0x3FA06E5Au;
constexpr uint32_t kTacticalDifficulties = 0x2F4D2B67u;
constexpr uint32_t kMediumDifficulty = 0xBFBE8F75u;
constexpr uint32_t kHintSetKey = 0x72A9EAC0u;
constexpr uint32_t kHintSets = 0x54A17710u;

AttribWriterEntry H(uint32_t key, const char* name) {
  return AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute(name)));
}
// The number becomes part of the key, so "Rifle" 1 and "Rifle" 2 can sit side by side in one set
// as separate entries.
AttribWriterEntry Numbered(const char* base, uint32_t n, AttribWriterValue v) {
  return AttribWriterEntry::Make(Attrib_NumberedKey(NameHash_Compute(base), n), v);
}

// The text starts empty because the update script is what supplies it. As a parameter, bounds is
// only a pointer, so the caller must pass four floats, in the order left, top, right, bottom.
MenuDrawnSpec Line(const char* name, const float bounds[4], const char* script) {
  MenuDrawnSpec t;
  t.typeId = 1002;
  t.version = 5;
  t.text = "";
  t.element.name = name;
  for (int i = 0; i < 4; ++i) t.element.bounds[i] = bounds[i];
  t.element.updateScript = script;
  t.scale = 1.5f;
  return t;
}

}  // namespace

std::vector<uint8_t> SampleLoading_PageFile() {
  MenuPageSpec page;
  page.name = "loadout";
  page.id = kLoadoutPage;
  page.priority = 900;
  // The sample offers no choice: the page takes the level's defaults as
  // soon as it has shown them.
  page.initCommand = "Frontend.LoadingScreen.OnInit 1";
  page.updateCommand = "Frontend.LoadingScreen.Loadout.ConfirmLoadout";
  // Over the black of the loading frame.
  page.drawn = {Line("loadout_objective", kSampleLoadingObjectiveLine, "Frontend.LoadingScreen.Map.DisplayObjectiveText 0"),
                Line("loadout_hint", kSampleLoadingHintLine, "Frontend.LoadingScreen.PopulateHintText")};
  return MenuPageWriter_File({page});
}

std::vector<TextWriterEntry> SampleLoading_MenuTextEntries() {
  // The first key is the same hash that the hint set stores as its hint 1; renaming it here alone
  // would leave that hint without its text.
  return {{NameHash_Compute("sample_hint_cover"), u"Crouch behind the crates"},
          {NameHash_Compute("sample_hint_count"), u"Three crates open the yard"}};
}

void SampleLoading_CommonBlueprints(ChunkBuilder& b) {
  BlueprintWriterBlueprint tactical;
  tactical.key = kTacticalDifficulties;
  tactical.name = "tactical difficulties";
  // The reference points into the blueprint's own list, so the property is filled in place. Adding
  // another property to the same list while it is in use could move the element and leave the
  // reference dangling.
  BlueprintWriterProperty& medium = tactical.properties.emplace_back();
  // A property and the set inside it carry the same key, a pattern that each property in these
  // blueprints follows.
  medium.key = medium.set.key = kMediumDifficulty;
  medium.set.name = "medium";
  medium.set.entries.push_back(H(kHintSetKey, "sample hints"));
  BlueprintWriterBlueprint hints;
  hints.key = kHintSets;
  hints.name = "hints";
  BlueprintWriterProperty& set = hints.properties.emplace_back();
  // This must be the hash of the string stored under kHintSetKey above, as it is the link from the
  // difficulty to its hints.
  set.key = set.set.key = NameHash_Compute("sample hints");
  set.set.name = "sample hints";
  // One hint: the level's random draws stay those of a level without a
  // loading screen.
  set.set.entries.push_back(Numbered("Hint", 1, AttribWriterValue::Hash(NameHash_Compute("sample_hint_cover"))));
  BlueprintWriterBlueprint loadout;
  loadout.key = 0x1410F8A8u;  // "Loadout"
  loadout.name = "Loadout";
  // The sets have to be added before the write below, which takes the blueprints as they stand at
  // that moment.
  SampleLoading_AddLoadoutSets(&loadout);
  BlueprintWriter_WriteChunk(b, 3, true, {tactical, hints, loadout});
}

// Appends two properties to the caller's blueprint, which must not be null. Nothing looks for sets
// already there, so a second call on the same blueprint would add both again.
void SampleLoading_AddLoadoutSets(BlueprintWriterBlueprint* loadout) {
  BlueprintWriterProperty defaults;
  defaults.key = defaults.set.key = 0x906AE0BCu;
  defaults.set.name = "sniper defaults";
  // Each default is also a choice in the lists below: the rifle as Rifle 1, the pistol as Pistol 1
  // and the grenade as Item 1. Keep the two in step when changing a weapon.
  defaults.set.entries = {H(0x73A104C6u, "kar98"), H(0x163EC7F5u, "p38"),
                          Numbered("Item", 1, AttribWriterValue::Hash(NameHash_Compute("sample grenade"))),
                          Numbered("ItemCount", 1, AttribWriterValue::Int(1))};
  BlueprintWriterProperty lists;
  lists.key = lists.set.key = 0xF276EDA8u;
  lists.set.name = "sniper lists";
  // The machine gun may be carried in the rifle's place (the one main
  // weapon of a soldier) or in the pistol's (kept where a side gives up
  // its rifles: the rifle-against-machine-gun match's team 0).
  lists.set.entries = {Numbered("Rifle", 1, AttribWriterValue::Hash(NameHash_Compute("kar98"))),
                       Numbered("Rifle", 2, AttribWriterValue::Hash(NameHash_Compute("sample machine gun"))),
                       Numbered("Pistol", 1, AttribWriterValue::Hash(NameHash_Compute("p38"))),
                       Numbered("Pistol", 2, AttribWriterValue::Hash(NameHash_Compute("sample machine gun"))),
                       Numbered("Item", 1, AttribWriterValue::Hash(NameHash_Compute("sample grenade"))),
                       Numbered("Item", 2, AttribWriterValue::Hash(NameHash_Compute("sample mine"))),
                       AttribWriterEntry::Make(0xC2707C31u, AttribWriterValue::Int(3))};
  loadout->properties.push_back(defaults);
  loadout->properties.push_back(lists);
}

void SampleLoading_ObjectiveInfo(ChunkBuilder& b) {
  ObjectInfoWriterSpec spec;
  spec.version = 2;
  spec.current = 1;
  ObjectInfoWriterObjective crates;
  crates.number = 0;
  crates.table = kObjectivesTable;
  crates.key = NameHash_Compute("sample_objective_crates");
  crates.target = 3;
  // A flat run of x, y, z triples: nine floats make the three points (4, 0, 6), (-4, 0, 6) and (0,
  // 0, 10), as many as the target of 3. A point added here needs all three of its numbers.
  crates.positions = {4.0f, 0.0f, 6.0f, -4.0f, 0.0f, 6.0f, 0.0f, 0.0f, 10.0f};
  ObjectInfoWriterObjective leave;
  leave.number = 1;
  leave.table = kObjectivesTable;
  leave.key = NameHash_Compute("sample_objective_leave");
  spec.objectives = {crates, leave};
  ObjectInfoWriterIcon start;
  // Only z is set for both vectors: the icon lies at z -2 and faces towards positive z, the side
  // on which the first objective's points lie.
  start.position[2] = -2.0f;
  start.direction[2] = 1.0f;
  spec.icons = {start};
  ObjectInfoWriter_Chunk(b, spec);
}
