/*
 * Builds menu descriptors, blueprint entries and texts for the sample's HUD marks; one function
 * alone writes to a chunk builder, the rest hand plain data back to their caller. Elements,
 * pictures and texts refer to one another by name hash or fixed id, so a changed name or id has to
 * change on both sides. The mate and flag markers come in pairs: coloured templates carrying slot
 * ids, and a page-wide element whose draw command draws them. The weapon names are likewise split
 * between blueprint records and menu texts, both fed from one table.
 */
#include "tools/sample_data/sample_hud_marks.h"

#include <string>

#include "foundation/text/name_hash.h"
#include "gui/widgets/menu_list.h"
#include "tools/sample_data/sample_hud.h"
#include "hud/markers/marker_data.h"

// Carries the slot's fixed id instead of a hash of its name. SampleHudSights_ScopeDrawn puts it
// under its holder beside the damage arc.
MenuDrawnSpec SampleHudMarks_BulletDropMarker() {
  MenuDrawnSpec d;
  d.typeId = 1001;
  d.version = 5;
  d.element.name = "scope_bullet_drop";
  d.element.id = 0x08BBEF9Fu;  // slot 9 of the in-game element table
  d.element.bounds[2] = d.element.bounds[3] = 16.0f;
  for (uint32_t& c : d.corners) c = kSampleBulletDropColour;
  return d;
}

// Appends one property to the caller's blueprint, so it has to run before that blueprint is
// written, as SampleHudSights_TagClasses does. The property and its set share one key, the hash of
// the record's name.
void SampleHudMarks_AddTagSettings(BlueprintWriterBlueprint* tagging) {
  BlueprintWriterProperty& r = tagging->properties.emplace_back();
  r.key = r.set.key = NameHash_Compute(kTagSettingsRecord);
  r.set.name = kTagSettingsRecord;
  r.set.entries = {
      AttribWriterEntry::Make(NameHash_Compute(kTagAttrAppearSound),
                              AttribWriterValue::Hash(NameHash_Compute(kSampleMarkerAppearSound))),
      AttribWriterEntry::Make(NameHash_Compute(kTagAttrPingEffect), AttribWriterValue::Hash(NameHash_Compute(kSamplePingEffect))),
      AttribWriterEntry::Make(NameHash_Compute(kTagAttrRemotePingEffect),
                              AttribWriterValue::Hash(NameHash_Compute(kSamplePingEffect)))};
}

// The list is placed in page coordinates, while its row and picture take only the size: 1164 -
// 1100 = 64 wide and 237 - 205 = 32 high.
MenuWidgetSpec SampleHudMarks_ItemList() {
  const float w = kSampleHudItemRow[2] - kSampleHudItemRow[0], h = kSampleHudItemRow[3] - kSampleHudItemRow[1];
  MenuDrawnSpec picture;
  picture.typeId = 1001;
  picture.version = 5;
  picture.element.name = "hud_item_picture";
  picture.element.bounds[2] = w, picture.element.bounds[3] = h;
  for (uint32_t& c : picture.corners) c = 0xFFFFFFFFu;  // the picture in its own colours
  MenuListTemplateSpec row;
  row.element.name = "hud_item_row";
  row.element.bounds[2] = w, row.element.bounds[3] = h;
  row.drawn = {picture};
  MenuWidgetSpec list;
  list.typeId = 2010;
  list.version = 19;
  list.element.name = "hud_item";
  for (int i = 0; i < 4; ++i) list.element.bounds[i] = kSampleHudItemRow[i];
  list.selectable = 0;
  list.entryCount = 1;
  // The held item can change while the page is open, so the single row is filled again on every
  // update instead of keeping its first picture.
  list.listFlags = kListRepopulateAlways;
  list.templates = {row};
  // This hash has to match the name of the picture inside the row template, or the command has no
  // element to fill.
  list.populate = {{NameHash_Compute("hud_item_picture"), "Qel.HUD.ItemImage"}};
  return list;
}

// Each picture is a 16 x 8 texture, the same 2:1 shape as the 64 x 32 item row. The first two keys
// are hashed from names in the header; the last is a fixed key.
void SampleHudMarks_ItemImages(ChunkBuilder& b) {
  SampleHud_WritePicture(b, "HUD\\grenade.dds", NameHash_Compute(kSampleHudGrenadeImage), kSampleHudGrenadeImageColour);
  SampleHud_WritePicture(b, "HUD\\trip_mine.dds", NameHash_Compute(kSampleHudTripMineImage), kSampleHudTripMineImageColour);
  SampleHud_WritePicture(b, "HUD\\no_item.dds", 0xD980407Eu, kSampleHudNoItemImageColour);
}

namespace {

struct SlotSquare {
  const char* name;
  uint32_t id;  // the in-game element table's id of the slot
  uint32_t colour;
};

// Gives one single-coloured square for each table row, in table order; a count of zero gives an
// empty list.
std::vector<MenuDrawnSpec> Squares(const SlotSquare* squares, size_t count) {
  std::vector<MenuDrawnSpec> out;
  for (size_t i = 0; i < count; ++i) {
    MenuDrawnSpec e;
    e.typeId = 1001;
    e.version = 5;
    e.element.name = squares[i].name;
    e.element.id = squares[i].id;
    e.element.bounds[2] = e.element.bounds[3] = kSampleMateIconSize;
    for (uint32_t& c : e.corners) c = squares[i].colour;
    out.push_back(e);
  }
  return out;
}

}  // namespace

// The element spans the whole 1280 x 720 page, since its command may place marks anywhere on it.
MenuDrawnSpec SampleHudMarks_DrawLine(const char* name, const char* command) {
  MenuDrawnSpec line;
  line.typeId = 1007;
  line.version = 0;
  line.element.name = name;
  line.element.bounds[2] = 1280.0f, line.element.bounds[3] = 720.0f;
  line.drawCommand = command;
  return line;
}

std::vector<MenuDrawnSpec> SampleHudMarks_MateTemplates() {
  // Slots 45, 52, 79, 80 and 23.
  const SlotSquare slots[] = {{"mate_icon", 0x189F5FD7u, kSampleMateColour},
                              {"mate_edge", 0x9D8C440Cu, kSampleMateColour},
                              {"mate_icon_versus", 0x3D915163u, kSampleMateColour},
                              {"mate_dead_versus", 0x7B616B66u, kSampleMateColour},
                              {"mate_down", 0x9DFAF490u, kSampleMateColour}};
  std::vector<MenuDrawnSpec> out = Squares(slots, sizeof slots / sizeof slots[0]);
  // The name is a text element, which Squares does not build, so it is appended by hand after the
  // five squares.
  MenuDrawnSpec name;
  name.typeId = 1002;
  name.version = 5;
  name.text = "-";
  name.element.name = "mate_name";
  name.element.id = 0x80E04C8Du;  // slot 78
  name.element.bounds[2] = 160.0f, name.element.bounds[3] = 24.0f;
  out.push_back(name);
  return out;
}

MenuDrawnSpec SampleHudMarks_MateLine() {
  return SampleHudMarks_DrawLine("hud_mate_markers", "Qel.HUD.RenderBuddyPosition");
}

// Colour tells the side and not the state: a flag at its base and the same flag away look alike,
// and only their ids differ.
std::vector<MenuDrawnSpec> SampleHudMarks_FlagTemplates() {
  // Slots 82 to 86.
  const SlotSquare slots[] = {{"flag_own_home", 0x8325F668u, kSampleOwnFlagColour},
                              {"flag_enemy_home", 0xEB4DC0E9u, kSampleEnemyFlagColour},
                              {"flag_own_away", 0x26452E43u, kSampleOwnFlagColour},
                              {"flag_enemy_away", 0xAC15846Eu, kSampleEnemyFlagColour},
                              {"flag_home_base", 0x89E975A6u, kSampleOwnFlagColour}};
  return Squares(slots, sizeof slots / sizeof slots[0]);
}

MenuDrawnSpec SampleHudMarks_FlagLine() {
  return SampleHudMarks_DrawLine("hud_flag_markers", "Qel.HUD.RenderAmmoIndicators");
}

namespace {
// Ties a weapon's blueprint record to its visible name. The key is hashed both into the record and
// into the text table, which is how the two meet.
struct SampleWeaponName {
  const char* record;
  const char* key;
  const char16_t* text;
};
constexpr SampleWeaponName kSampleWeaponNames[] = {{"kar98", "hud_weapon_kar98", u"KAR98 RIFLE"},
                                                   {"p38", "hud_weapon_p38", u"P38 PISTOL"},
                                                   {"sample machine gun", "hud_weapon_mg", u"MACHINE GUN"}};
}  // namespace

// The row index picks the variable, the element name and the script's argument, so both arrays
// must keep the same order.
std::vector<MenuDrawnSpec> SampleHudMarks_TagPanel() {
  static const char* const kRowVariables[5] = {"Qel.HUD.Tagging.DisplyingRow1", "Qel.HUD.Tagging.DisplyingRow2",
                                               "Qel.HUD.Tagging.DisplyingRow3", "Qel.HUD.Tagging.DisplyingRow4",
                                               "Qel.HUD.Tagging.DisplyingRow5"};
  static const char* const kRowNames[5] = {"tag_row_class", "tag_row_weapon", "tag_row_state", "tag_row_awareness",
                                           "tag_row_distance"};
  std::vector<MenuDrawnSpec> rows;
  for (int i = 0; i < 5; ++i) {
    MenuDrawnSpec text;
    text.typeId = 1002;
    text.version = 5;
    text.text = " ";
    text.element.name = kRowNames[i];
    text.element.bounds[0] = kSampleTagPanel[0];
    // Rows stack down from the panel's top: row 0 spans 40 to 80 and row 4 spans 200 to 240, which
    // is the panel's bottom edge. That edge is not read here, so a change to the row height or
    // count has to be matched in kSampleTagPanel.
    text.element.bounds[1] = kSampleTagPanel[1] + float(i) * kSampleTagPanelRow;
    text.element.bounds[2] = kSampleTagPanel[2];
    text.element.bounds[3] = text.element.bounds[1] + kSampleTagPanelRow;
    text.element.updateScript = "Qel.HUD.Tagging.PopulateTagInfo " + std::to_string(i);
    text.element.visibilityVariable = kRowVariables[i];
    text.element.visibilityValue = "1";
    text.element.visibilityOp = 1;
    rows.push_back(text);
  }
  return rows;
}

// Works on its own copy and returns it. Records outside the table pass through unchanged, and a
// table row without a record is skipped silently. A second pass over the result would append the
// name entry again.
BlueprintWriterBlueprint SampleHudMarks_NamedWeapons(BlueprintWriterBlueprint weapons) {
  for (BlueprintWriterProperty& p : weapons.properties)
    for (const SampleWeaponName& n : kSampleWeaponNames)
      if (p.set.name == n.record)
        p.set.entries.push_back(
            AttribWriterEntry::Make(NameHash_Compute("VisibleName"), AttribWriterValue::Hash(NameHash_Compute(n.key))));
  return weapons;
}

// Supplies the texts behind the hashes SampleHudMarks_NamedWeapons stores; without them in the
// menu table those names would have nothing to resolve to.
std::vector<TextWriterEntry> SampleHudMarks_MenuTexts() {
  std::vector<TextWriterEntry> texts;
  for (const SampleWeaponName& n : kSampleWeaponNames) texts.push_back({NameHash_Compute(n.key), n.text});
  return texts;
}
