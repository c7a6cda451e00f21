/*
 * Builds the sample's tag pieces, most of them as specs handed back for the caller to place, while
 * the dropped tag is written straight into a chunk. The pickup definition and the placed entity
 * meet through the hash of one shared name, and both take their value from the same constant, so
 * they stay in step.
 */
#include "tools/sample_data/sample_hud_tags.h"

#include "foundation/text/name_hash.h"
#include "tools/sample_data/sample_hud_marks.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr uint32_t kPickupCategory = 0xDD8C4577u;
constexpr uint32_t kPickupValueAttribute = 0x51DDE356u;
constexpr int32_t kPickupKindTag = 7;
const char* const kTagDefinition = "SampleTag";
}  // namespace

MenuDrawnSpec SampleHudTags_ValueTemplate() {
  MenuDrawnSpec label;
  label.typeId = 1002;
  label.version = 5;
  label.text = "0";
  label.element.name = "tag_value";
  label.element.id = 0xEE265016u;  // slot 81 of the in-game element table
  label.element.bounds[2] = 64.0f, label.element.bounds[3] = 32.0f;
  return label;
}

MenuDrawnSpec SampleHudTags_ValueLine() {
  return SampleHudMarks_DrawLine("hud_tag_values", "Qel.HUD.RenderMultiTagValue");
}

GamePickupWriterDefinition SampleHudTags_Definition() {
  GamePickupWriterDefinition tag;
  tag.key = NameHash_Compute(kTagDefinition);
  tag.kind = kPickupKindTag;
  tag.quantity = kSampleTagValue;
  // The value is stored twice, as the quantity above and as this attribute, both from one constant
  // so that they can't drift apart.
  tag.extra.push_back(AttribWriterEntry::Make(kPickupValueAttribute, AttribWriterValue::Int(kSampleTagValue)));
  return tag;
}

GamePickupWriterDefinition SampleHudTags_DogTagDefinition() {
  GamePickupWriterDefinition tag;
  tag.key = NameHash_Compute("DogTag");
  tag.kind = kPickupKindTag;
  // Quantity and value attribute are not set here, so this tag keeps the writer type's defaults
  // for them.
  return tag;
}

void SampleHudTags_PlaceTag(ChunkBuilder& b) {
  GamePickupWriterRecord tag;
  tag.entity.physical.entity.blueprintKey = kPickupCategory;
  // Must hash the same string as the key in SampleHudTags_Definition, or the entity would name a
  // different entry.
  tag.entity.physical.entity.blueprintEntry = NameHash_Compute(kTagDefinition);
  for (int i = 0; i < 3; ++i) tag.entity.physical.position[i] = kSampleTagPosition[i];
  tag.kind = kPickupKindTag;
  tag.valueA = kSampleTagValue;
  tag.quantity = kSampleTagValue;  // the tags it holds, which its label shows
  TableChunkWriter_Entity(b, 0, 7509, 92, GamePickupWriter_Record(tag));
}
