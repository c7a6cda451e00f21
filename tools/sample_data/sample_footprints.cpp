/*
 * Builds the three records behind the sample's footprints, which refer to one another by name hash
 * alone. The blueprint's ground entry holds the hash of "sample footprints", which is the decal
 * set's id; the set in turn carries the hash of "sample footprint", the decal type's material id.
 * The functions share no other state, so a name changed on one side only breaks the chain.
 */
#include "tools/sample_data/sample_footprints.h"

#include "foundation/text/name_hash.h"
#include "tools/blueprint_writer.h"

namespace {
constexpr const char* kPrints = "sample footprints";
constexpr uint32_t kFootprintsBlueprint = 0x677B2554u;
constexpr uint32_t kSurfaces = 0x9FB3A966u;
constexpr uint32_t kSurfaceType = 0xAC705D67u;
constexpr uint32_t kDecalSet = 0x21446995u;
constexpr uint32_t kPlayerDecalSet = 0x49C4AD33u;
constexpr uint32_t kLeavesPrints = 0x164EBB4Bu;
constexpr uint32_t kTakesPrints = 0x194CA4EFu;
constexpr uint32_t kPrintsLeft = 0xD9770544u;
}  // namespace

DecalWriterType SampleFootprints_DecalType(uint32_t renderMaterialId) {
  DecalWriterType t;
  t.name = "sample footprint";
  // Must equal the set's materialId below; note the singular, unlike the set's own plural name.
  t.materialId = NameHash_Compute("sample footprint");
  t.renderMaterialId = renderMaterialId;
  // A walk's worth of prints of a few bodies; each fades out over 5 s
  // after its 20.
  t.capacity = 64;
  t.lifetime = 20.0f;
  return t;
}

// The rect's last two numbers are half sizes in metres: 0.05 and 0.13 doubled give the 10 cm by 26
// cm print.
DecalWriterSet SampleFootprints_DecalSet() {
  DecalWriterSet set;
  set.name = kPrints;
  set.materialId = NameHash_Compute("sample footprint");
  set.setId = NameHash_Compute(kPrints);
  set.randomRoll = 0;  // turned with the body
  // The burnt heart of the atlas's scorch, 10 cm across and 26 cm long.
  set.rects = {{0.125f, 0.125f, 0.25f, 0.25f, 0, 0.05f, 0.13f}};
  return set;
}

void SampleFootprints_Blueprint(ChunkBuilder& b) {
  BlueprintWriterBlueprint bp;
  bp.key = kFootprintsBlueprint;
  bp.name = "footprints";
  BlueprintWriterProperty& ground = bp.properties.emplace_back();
  ground.key = ground.set.key = NameHash_Compute("sample ground");
  ground.set.name = "sample ground";
  // Hashed from the same constant as the set's setId, so renaming kPrints moves both together.
  const uint32_t prints = NameHash_Compute(kPrints);
  ground.set.entries = {AttribWriterEntry::Make(kSurfaces, AttribWriterValue::Bool(true)),
                        AttribWriterEntry::Make(kSurfaceType, AttribWriterValue::Int(0)),
                        AttribWriterEntry::Make(kDecalSet, AttribWriterValue::Hash(prints)),
                        AttribWriterEntry::Make(kPlayerDecalSet, AttribWriterValue::Hash(prints)),
                        AttribWriterEntry::Make(kTakesPrints, AttribWriterValue::Bool(true)),
                        AttribWriterEntry::Make(kLeavesPrints, AttribWriterValue::Bool(true)),
                        AttribWriterEntry::Make(kPrintsLeft, AttribWriterValue::Int(1))};
  BlueprintWriter_WriteChunk(b, 3, true, {bp});
}
