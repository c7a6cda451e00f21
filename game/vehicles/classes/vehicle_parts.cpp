// The vehicle bodies' named parts.
#include "game/vehicles/classes/vehicle_parts.h"

#include "entity/objects/child_object_table.h"
#include "foundation/streams/attrib_set.h"
#include "game/vehicles/bases/vehicle.h"
#include "resources/blueprint.h"

namespace {
// Preset mask bit i stands for these keys; higher bits stand for none.
constexpr uint32_t kPresetKeys[4] = {kWheelPartRearA, kWheelPartRearB, kWheelPartFrontA, kWheelPartFrontB};
}  // namespace

// The entity's state stream leaves the category in the body's entry word
// and the entry in its key word; a body filled the entity's way (category
// in the key) is looked up that way.
const AttribSet* VehicleBody_Blueprint(const VehicleBody* b) {
  if (!b) return nullptr;
  if (const AttribSet* replicated = Blueprint_FindProperty(b->blueprintEntry, b->blueprintKey)) return replicated;
  return Blueprint_FindProperty(b->blueprintKey, b->blueprintEntry);
}

void VehicleBody_RegisterPart(VehicleBody* b, const AttribSet* part, uint32_t key) {
  ChildObjectTable* table = b->GetChildTable();
  if (!table || !part) return;
  table->AddChild(part, key, 0, 0);
  for (uint32_t i = 0; i < 4; ++i)
    if ((b->partPresetMask & (1u << i)) && kPresetKeys[i] == key)
      if (ChildObject* c = ChildObjectTable_Find(table, key)) c->SetValue(kVehiclePartPresetInvoke, 0);
}

uint32_t VehiclePartKeys_Register(VehicleBody* b, const AttribSet* bp, const VehiclePartKey* keys, uint32_t count,
                                  const uint8_t* switches, uint32_t* values) {
  uint32_t registered = 0;
  for (uint32_t i = 0; i < count; ++i) {
    values[i] = 0;
    if (keys[i].group && !switches[keys[i].group - 1]) continue;
    if (!AttribSet_FindEntry(bp, keys[i].key, true)) continue;
    values[i] = AttribSet_GetHash(bp, keys[i].key, 0);
    const AttribSet* part = values[i] ? Blueprint_FindProperty(kVehicleBlueprintClass, values[i]) : nullptr;
    if (!part) continue;
    VehicleBody_RegisterPart(b, part, keys[i].key);
    ++registered;
  }
  return registered;
}
