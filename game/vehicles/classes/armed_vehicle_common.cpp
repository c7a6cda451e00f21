// What the armoured car and the tank share: the smoothed knowledge values,
// the two weapons of the entity and the body's holder, the class part of
// the state stream, the knowledge fields of their records and the turret
// voices.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/perception/ai_vehicle_targeting.h"
#include "ai/actors/perception/perception_sensor.h"
#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/players/player_info.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/rigs/vehicle_rig.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_message.h"

namespace {
// Carries the weapons of an armed vehicle from the entity to its body and fills in what the two
// classes have in common. On the entity side a holder is created, armed with two weapons and
// serialised behind the turret fields by ArmedVehicle_WriteClassState. On the body side
// ArmedVehicleBody_ReadLaterState steps over those turret fields, makes the body's holder if there
// is none yet and reads the weapons into it. The writer's fixed bytes and the reader's skipped
// bytes therefore have to stay in step.
constexpr uint32_t kArmedHolderStateBytes = 4096;
}  // namespace


// ---- the weapons ------------------------------------------------------------------

WeaponHolder* ArmedVehicle_CreateEntityHolder(GameEntity* owner) {
  WeaponHolder* h = WeaponHolder_Create();
  if (h) WeaponHolder_ConstructForEntity(h, owner);
  return h;
}

// Rebuilds the holder from nothing, so calling it again replaces the weapons instead of adding to
// them. A zero key still makes its slot, but no weapon is created for it.
void ArmedVehicle_CreateWeapons(WeaponHolder* h, uint32_t key1, uint32_t key2) {
  if (!h) return;
  WeaponHolder_DeleteAllSlots(h);
  h->flags &= ~kWeaponHolderAuthority;
  // The table is cleared before the loop because the loop marks definitions in it as unlimited;
  // clearing it afterwards would lose those marks.
  if (h->definitions) WeaponDefTable_Clear(h->definitions);
  const uint32_t slots[2] = {kArmedSlotFirst, kArmedSlotSecond}, keys[2] = {key1, key2};
  for (uint32_t i = 0; i < 2; ++i) {
    WeaponSlot* slot = WeaponSlot_Create(h, slots[i], 0, true);
    if (!slot) continue;
    if (keys[i]) {
      if (Firearm* gun = Weapon_Create(keys[i], slot)) {
        // A weapon that names no ammunition key is looked up under its own key instead.
        const uint32_t ammo = gun->AmmunitionKey() ? gun->AmmunitionKey() : keys[i];
        if (h->definitions)
          if (WeaponDef* def = WeaponDefTable_Get(h->definitions, ammo)) def->unlimited = 1;
      }
    }
    // Item classes are tried in the order 0, 2, 1 and the first hit becomes the current item. If
    // none is found, item 0 is selected.
    uint32_t item = WeaponSlot_FindItemIdByClass(slot, 0);
    if (!item) item = WeaponSlot_FindItemIdByClass(slot, 2);
    if (!item) item = WeaponSlot_FindItemIdByClass(slot, 1);
    slot->currentItem = item;
    WeaponSlot_Select(slot, item, true);
  }
}

// The slots get their event while the holder still exists, then it is freed. Clearing the caller's
// pointer makes a second call do nothing.
void ArmedVehicle_DestroyHolder(WeaponHolder** holder) {
  if (!*holder) return;
  WeaponHolder_CallSlotsEvent4(*holder, false);
  WeaponHolder_Free(*holder);
  *holder = nullptr;
}

// False covers a destroyed body, a failed creation and a holder that was already there, so a
// caller that needs the holder has to test the pointer, as ArmedVehicleBody_ReadLaterState does.
bool ArmedVehicleBody_SetUpHolder(VehicleBody* b, WeaponHolder** holder) {
  if (b->destroyed || *holder) return false;
  WeaponHolder* h = WeaponHolder_Create();
  if (!h) return false;
  WeaponHolder_ConstructForBody(h, b);
  WeaponHolder_DeleteAllSlots(h);
  // The body's holder has this flag set, while ArmedVehicle_CreateWeapons clears it on the holder
  // it is given.
  h->flags |= kWeaponHolderAuthority;
  *holder = h;
  // The weapons' muzzles are found on the model where the body stands.
  if (ModelInstance* m = b->renderModel.modelInstance ? AttachNode_AsModelInstance(b->renderModel.modelInstance) : nullptr)
    ModelInstance_SetTransform(m, b->GetPosition(), b->GetOrientation());
  for (uint32_t id : {kArmedSlotFirst, kArmedSlotSecond})
    if (WeaponSlot* slot = WeaponHolder_FindSlot(h, id))
      if (slot->currentItem) WeaponSlot_Select(slot, slot->currentItem, true);
  return true;
}

// True means the message is dealt with, even when it was refused or could not be read; only a body
// without its initial state returns false.
bool ArmedVehicleBody_ReadLaterState(VehicleBody* b, WeaponHolder** holder, NetMessage* m, uint32_t turretBytes) {
  if (!(b->bodyFlags & kBodyFlagInitialState)) return false;
  if (!VehicleMessage_FromHost(b->guid, m) || b->destroyed || !m->payload) return true;
  MemReadStream stream(m->payload, m->payloadLength);
  ChunkReader_EnterBody(&stream, m->payloadLength);
  uint8_t* bits = nullptr;
  uint32_t count = 0;
  // The state bytes are not used here, but they have to be read to bring the stream to the
  // vehicle's fields. The buffer is freed whether or not the read worked.
  const bool read = GameEntityBody_ReadStateBytes(b, &stream, &bits, &count);
  Heap_Free(bits);
  // The vehicle's destroyed byte and preset word, the turret's fields, then
  // the weapons.
  uint8_t skip[16];
  // The 5 is one destroyed byte plus a four-byte preset word. With 6 turret bytes 11 are skipped;
  // the 16-byte buffer allows up to 11 turret bytes.
  const uint32_t skipped = 5 + turretBytes;
  // At least one byte must follow the skipped ones. A state that ends with the turret fields
  // carries no weapons, so no holder is made for it.
  if (!read || skipped > sizeof skip || ChunkReader_BytesAvailable(&stream) <= skipped) return true;
  if (!ChunkReader_ReadChecked(&stream, skip, skipped)) return true;
  ArmedVehicleBody_SetUpHolder(b, holder);
  if (*holder) WeaponHolder_ReadState(*holder, &stream);
  return true;
}

bool ArmedVehicle_WeaponMessage(EntityGuid id, WeaponHolder* holder, NetMessage* m) {
  if (!VehicleMessage_FromHost(id, m)) return true;
  if (holder) WeaponHolder_HandleMessage(holder, m);
  return true;
}

// ---- records and streams --------------------------------------------------------------

void ArmedVehicle_WriteKnowledge(Vehicle* v, uint8_t* r, uint32_t offset1000, uint32_t offset1001, uint32_t offsetState) {
  constexpr uint32_t kMaxPlayers = 16;
  VehicleKnowledgeEntry players[kMaxPlayers];
  uint32_t n = 0;
  AIKnownTargetTable* sight =
      v->vehicleBrain && v->vehicleBrain->targeting ? v->vehicleBrain->targeting->sight : nullptr;
  EntitySetBucketWalk walk(PlayerInfoRegistry(), true);
  while (void* member = walk.Next()) {
    // Players beyond the sixteenth are left out, which keeps the writes inside the array.
    if (n == kMaxPlayers) break;
    auto* info = static_cast<PlayerInfoEntity*>(static_cast<Entity*>(member));
    VehicleKnowledgeEntry& e = players[n++];
    e.playerId = info->guid;
    // The sight table is searched by the player id held in the record, while the entry itself
    // carries the record's guid. Without a brain, targeting, sight table or player id there is no
    // entry, and the share becomes 1.0.
    const AIKnownTarget* known = sight && info->playerId != kEntityGuidNone ? sight->Find(info->playerId) : nullptr;
    e.hasEntry = known != nullptr;
    e.state = known ? known->state : 0;
    e.level = known ? known->timer : 0.0f;
  }
  VehicleState_WritePlayerKnowledge(r, players, n, offset1000, offset1001, offsetState);
}

// Returns the number of bytes written, or 0 when even the fixed part does not fit. The fixed part
// is 5 bytes, or 6 when extraByte is zero or more; a destroyed vehicle or a missing holder ends
// there.
uint32_t ArmedVehicle_WriteClassState(Vehicle* v, WeaponHolder* holder, float turretValue, uint8_t turretMode,
                                      int32_t extraByte, uint8_t* out, uint32_t capacity) {
  const uint32_t fixed = extraByte >= 0 ? 6 : 5;
  if (capacity < fixed) return 0;
  std::memcpy(out, &turretValue, 4);
  out[4] = turretMode ? 1 : 0;
  if (extraByte >= 0) out[5] = uint8_t(extraByte);
  if (v->destroyed || !holder) return fixed;
  // The weapons go to a temporary stream first, so a state that is too large is left out whole and
  // not cut off in the output.
  MemoryStream* ms = MemoryStream_Create(kArmedHolderStateBytes);
  if (!ms) return fixed;
  uint32_t written = 0;
  {
    MemoryStreamWriter writer(ms);
    WeaponHolder_WriteState(holder, &writer);
  }
  // The subtraction cannot wrap, since capacity was checked against the fixed part above. With
  // capacity 100 and 6 fixed bytes, up to 94 bytes of weapon state fit.
  if (!ms->overflowed && ms->BytesWritten() <= capacity - fixed) {
    written = ms->BytesWritten();
    std::memcpy(out + fixed, ms->Data(), written);
  } else {
    Console_PrintfNarrow("Vehicle %u: weapon state too large to send", v->guid);
  }
  MemoryStream_Destroy(ms);
  return fixed + written;
}

bool ArmedVehicle_SendRecord(Vehicle* v, const uint8_t* record, uint32_t length) {
  return WheeledVehicle_SendRecord(v, record, length);
}

// The output is written only when all three numbers are finite. No length is passed, so the caller
// must make sure that 12 bytes exist from the offset on.
bool ArmedRecord_Vec3(const uint8_t* r, uint32_t at, Vec3* out) {
  float f[3];
  std::memcpy(f, r + at, sizeof(f));
  if (!std::isfinite(f[0]) || !std::isfinite(f[1]) || !std::isfinite(f[2])) return false;
  *out = Vec3{f[0], f[1], f[2]};
  return true;
}

bool ArmedVehicleBody_ModelHasBone(VehicleBody* b, uint32_t bone) {
  ModelInstance* m = b->renderModel.modelInstance ? AttachNode_AsModelInstance(b->renderModel.modelInstance) : nullptr;
  return bone && m && ModelInstance_HasPoint(m, bone);
}

// ---- the turret voices --------------------------------------------------------------------

void ArmedVehicle_UpdateTurretSound(VehicleSoundSet* s, VehicleBody* b, VehicleRig* rig, float turretValue,
                                    const Vec3& aim, Vec3* previousAim) {
  // Without a rig the voices and the previous aim stay as they were.
  if (!rig) return;
  const Vec3 p = Vec3_Add(b->GetPosition(), Vec3{0.0f, -2.0f, 0.0f});
  float turret = turretValue;
  const bool hasTurret = rig->TurretPosition(&turret);
  // With a replicated value of 0.50, a rig at 0.42 keeps the voice going and one at 0.47 stops it.
  if (hasTurret && std::fabs(turret - turretValue) > 0.05f) VehicleSound_Keep(s, kArmedSoundTurret, p, b->guid);
  else VehicleSound_Stop(s, kArmedSoundTurret);
  // The length is squared, so the limit is a change of about 0.032 since the last call that had a
  // rig.
  if (Vec3_LengthSq(Vec3_Sub(aim, *previousAim)) >= 0.001f) VehicleSound_Keep(s, kArmedSoundElevation, p, b->guid);
  else VehicleSound_Stop(s, kArmedSoundElevation);
  *previousAim = aim;
}
