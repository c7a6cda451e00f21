#include "tools/sample_data/sample_hud_marks.h"

#include "foundation/text/name_hash.h"
#include "gui/widgets/menu_list.h"
#include "tools/sample_data/sample_hud.h"
#include "hud/markers/marker_data.h"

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
  list.listFlags = kListRepopulateAlways;
  list.templates = {row};
  list.populate = {{NameHash_Compute("hud_item_picture"), "Qel.HUD.ItemImage"}};
  return list;
}

void SampleHudMarks_ItemImages(ChunkBuilder& b) {
  SampleHud_WritePicture(b, "HUD\\grenade.dds", NameHash_Compute(kSampleHudGrenadeImage), kSampleHudGrenadeImageColour);
  SampleHud_WritePicture(b, "HUD\\no_item.dds", 0xD980407Eu, kSampleHudNoItemImageColour);
}
