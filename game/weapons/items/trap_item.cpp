// The trap and trip-mine placement record and the wire's length rules.
#include "game/weapons/items/trap_item.h"

#include <cmath>
#include <cstring>

#include "game/characters/services/game_entities_traps.h"
#include "app/console.h"
#include "foundation/streams/attrib_set.h"
#include "game/weapons/items/weapon_def.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {

// Carries a placed trap from the item that lays it to the entity that stands in the world.
// TrapPlacement_Write packs the record, TrapPlacement_Accept checks a received one and unpacks it
// at the same offsets, and TrapItem_CreateTrapEntity builds the entity from the item definition
// the record names. The two wire functions are plain arithmetic on squared lengths; the timer they
// step belongs to the caller.
constexpr uint32_t kTrapWeaponType = 0x51DDE356u;

bool TrapDrop(const NetMessage* m, const char* why) {
  Console_PrintfNarrow("Trap placement (message %u) from machine %u dropped: %s", uint32_t(m->type), m->sender, why);
  return false;
}

bool TrapFinite(const uint8_t* p, uint32_t offset, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    float f;
    std::memcpy(&f, p + offset + 4 * i, 4);
    if (!std::isfinite(f)) return false;
  }
  return true;
}

}  // namespace

// Offsets must match TrapPlacement_Accept: point 0, rotation 12, item id 28, end point 32, end
// rotation 44. The buffer is cleared whole, whichever size is returned.
uint32_t TrapPlacement_Write(uint8_t out[kTripMinePlacementBytes], const TrapPlacement& p) {
  std::memset(out, 0, kTripMinePlacementBytes);
  std::memcpy(out, &p.point, 12);
  std::memcpy(out + 12, &p.rotation, 16);
  std::memcpy(out + 28, &p.itemId, 4);
  if (!p.wire) return kTrapPlacementBytes;
  std::memcpy(out + 32, &p.endPoint, 12);
  std::memcpy(out + 44, &p.endRotation, 16);
  return kTripMinePlacementBytes;
}

bool TrapPlacement_Accept(const NetMessage* m, EntityGuid placer, TrapPlacement* out) {
  if (!m || !out) return false;
  const uint32_t length = m->payload ? m->payloadLength : 0;
  // Exactly 32 bytes or at least 60 pass, so 33 to 59 are refused and bytes past 60 are ignored. A
  // null payload counts as length 0 and stops here, before it is read.
  if (length != kTrapPlacementBytes && length < kTripMinePlacementBytes) return TrapDrop(m, "wrong size");
  if (!NetGame_FromThisMachine(m) && NetGame_Get() && !NetGame_SenderOwns(m, placer))
    return TrapDrop(m, "not from the placer's machine");
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  const bool wire = length >= kTripMinePlacementBytes;
  // Seven floats from offset 0 cover bytes 0 to 27 and stop short of the item id at 28, whose bits
  // need not form a finite float.
  if (!TrapFinite(p, 0, 7) || (wire && !TrapFinite(p, 32, 7))) return TrapDrop(m, "values not finite");
  TrapPlacement r;
  std::memcpy(&r.point, p, 12);
  std::memcpy(&r.rotation, p + 12, 16);
  std::memcpy(&r.itemId, p + 28, 4);
  r.wire = wire;
  if (wire) {
    std::memcpy(&r.endPoint, p + 32, 12);
    std::memcpy(&r.endRotation, p + 44, 16);
  }
  const AttribSet* def = Blueprint_FindProperty(kItemDefinitionBlueprint, r.itemId);
  // An item without a definition gets type -1, which fits neither size; on a refusal *out stays
  // untouched.
  const int32_t type = def ? AttribSet_GetInt(def, kTrapWeaponType, -1) : -1;
  const bool typeOk = wire ? type == 9 : (type == 8 || type == 10);
  if (!typeOk) return TrapDrop(m, wire ? "not a trip mine" : "not a trap");
  *out = r;
  return true;
}

uint32_t TrapItem_CreateTrapEntity(const TrapPlacement& p, EntityGuid owner) {
  const AttribSet* def = p.itemId ? Blueprint_FindProperty(kItemDefinitionBlueprint, p.itemId) : nullptr;
  if (!def) {
    Console_PrintfNarrow("Trap for %u not made: no item definition %08x", owner, p.itemId);
    return kEntityGuidNone;
  }
  GameEntitiesTraps* s = GameEntitiesTraps_Get();
  if (AttribSet_GetInt(def, kTrapAttrPlacementType, 0) == 1)
    return s->TrapEntity_ConstructVariant(owner, kItemDefinitionBlueprint, p.itemId, p.point, p.rotation, p.endPoint,
                                          p.endRotation);
  return s->TrapEntity_Construct(owner, kItemDefinitionBlueprint, p.itemId, p.point, p.rotation);
}

bool TripMineWire_LengthPlaceable(float distanceSq, float minLength, float maxLength) {
  return distanceSq >= minLength * minLength && distanceSq <= maxLength * maxLength;
}

bool TripMineWire_StepOverLength(float* timer, float distanceSq, float factor, float maxLength, float overTime,
                                 float dt) {
  const float limit = factor * maxLength;
  // With factor 1.05 and maximum 10 the limit is 10.5, squared 110.25, so a wire of 10.2 is too
  // long to place but does not run the timer.
  if (distanceSq > limit * limit) {
    *timer += dt;
    return *timer >= overTime;
  }
  *timer = 0.0f;
  return false;
}
