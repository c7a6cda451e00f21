// The actor brain's blackboard: the values its trees read and write by
// key (the name hash of the value's name), in the types the level data
// expects.
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_actor_trace.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_entities_squads.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "foundation/streams/variant.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"

namespace {

// Both mode keys (0x175a5bc7 and 0xddac0746) refuse a written value that does not carry this tag.
constexpr uint32_t kOrderModeEnum = 0x443025f7u;
// Stamped on the alert state when it is read; a write of that key takes the number whatever its
// tag.
constexpr uint32_t kAlertStateEnum = 0xd36b84f3u;
constexpr uint32_t kTurretClass = 32792;
constexpr uint32_t kNodeClass = 53;
constexpr uint32_t kTacticalNodeClass = 32783;

// The class goes into the low 16 bits and the flags into the high 16, so class 53 with flags 2
// packs to 0x00020035. ReadRef splits the word the same way, and the two must change together.
void SetRef(VariantPtr* out, const AIActorBrain::EntityRef& r) {
  VariantPtr_SetEntityRef(out, r.guid, uint32_t(r.classId) | (uint32_t(r.flags) << 16));
}
void SetPoint(VariantPtr* out, const Vec3& p) { VariantPtr_SetVec3(out, p.x, p.y, p.z); }

template <typename T>
const T* As(const VariantPtr* v) {
  return v ? Variant_Cast<T>(v->value) : nullptr;
}
// Like the other readers below, returns false and leaves the destination untouched when the value
// is null or of another type. SetValue relies on this: it reads straight into the brain's fields
// and passes the result on.
bool ReadRef(const VariantPtr* v, AIActorBrain::EntityRef* r) {
  const VariantEntityRef* e = As<VariantEntityRef>(v);
  if (!e) return false;
  *r = AIActorBrain::EntityRef{e->payload.guid, uint16_t(e->payload.second & 0xFFFFu),
                               uint16_t(e->payload.second >> 16)};
  return true;
}
bool ReadPoint(const VariantPtr* v, Vec3* p) {
  const VariantVec3Value* e = As<VariantVec3Value>(v);
  if (!e) return false;
  // The cast above only checks the type; the three floats are fetched through the variant's own
  // accessor.
  const float* f = Variant_AsVec3(v);
  *p = Vec3{f[0], f[1], f[2]};
  return true;
}
// Hands the tag back with the number, because the check of which enumeration it belongs to is left
// to the caller.
bool ReadEnum(const VariantPtr* v, AIActorBrain::EnumValue* out) {
  const VariantTaggedInt* e = As<VariantTaggedInt>(v);
  if (!e) return false;
  *out = AIActorBrain::EnumValue{uint32_t(e->payload.value), e->payload.tag};
  return true;
}
bool ReadGuid(const VariantPtr* v, uint32_t* out) {
  const VariantUInt32* e = As<VariantUInt32>(v);
  if (!e) return false;
  *out = e->payload;
  return true;
}
bool ReadBool(const VariantPtr* v, uint8_t* out) {
  const VariantBool* e = As<VariantBool>(v);
  if (!e) return false;
  *out = e->payload ? 1 : 0;
  return true;
}

}  // namespace

// Answers from the brain's own fields or computes the value on the spot; a key not listed here
// goes on to GetRecordProperty with the extra argument. A point with nothing behind it still
// returns true and reads as the origin, so a tree has to ask the matching bool first: 0xd31cda14
// before the partner points, for instance.
bool AIActorBrain::GetProperty(uint32_t key, VariantPtr* out, const VariantPtr* extra) {
  switch (key) {
    case 0x06d5a99cu: SetPoint(out, orderPosition); return true;
    case 0x181c9cc1u: SetPoint(out, PartnerPoint(0)); return true;
    case 0xd31cda14u: VariantPtr_SetBool(out, partnerId != kEntityGuidNone); return true;
    case 0xd5f35748u: SetPoint(out, PartnerPoint(1)); return true;
    case 0xe3841848u: VariantPtr_SetBool(out, partnerFlag != 0); return true;
    // The thrown item ("item" group) while it is present and ready.
    case 0x56a54f77u:
    case 0x8d377afeu: {
      WeaponHolder* holder = character ? character->weaponHolder : nullptr;
      const uint32_t item = holder ? GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(holder, kWeaponGroupItem) : 0;
      // An item id of 0 means the slot is empty, and then nothing is asked of the item control.
      const bool ready = item && GameWeaponsItemControl_Get()->WeaponItem_CanUse(holder, item);
      if (key == 0x8d377afeu) {
        VariantPtr_SetBool(out, ready);
        return true;
      }
      Vec3 at{0, 0, 0};
      // Reset to the origin when the position lookup fails too, so nothing it may have written on
      // the way is passed on.
      if (!ready || !GameWeaponsItemState_Get()->WeaponItem_WorldPosition(holder, item, &at)) at = Vec3{0, 0, 0};
      SetPoint(out, at);
      return true;
    }
    case 0x175a5bc7u: VariantPtr_SetTaggedInt(out, int32_t(orderMode.value), orderMode.hash); return true;
    case 0x2423aa43u: VariantPtr_SetTaggedInt(out, alertState, kAlertStateEnum); return true;
    case 0x294716cau: SetRef(out, coverRefPrevious); return true;
    case 0x29e3e387u: VariantPtr_SetUInt32(out, orderTargetId); return true;
    case 0x2e021caeu: {
      VehicleService* vehicles = VehicleService_Get();
      TurretBody* turret = turretId != kEntityGuidNone ? vehicles->TurretBodyRegistry_Find(turretId) : nullptr;
      SetPoint(out, turret ? vehicles->Turret_Position(turret) : Vec3{0, 0, 0});
      return true;
    }
    case 0x36a3e709u: SetRef(out, coverRef); return true;
    case 0x3ad76d31u: SetRef(out, sniperRef); return true;
    case 0x3f5c3a03u: VariantPtr_SetBool(out, justAlerted != 0); return true;
    case 0x482d5a9eu: VariantPtr_SetBool(out, orderModeChanged != 0); return true;
    case 0x5071203fu: VariantPtr_SetBool(out, turretInUse != 0); return true;
    // A scripted target hides engageTargetId. Writing this key changes only engageTargetId, so
    // while a script holds a target the value read back is not the one written.
    case 0x534da006u: VariantPtr_SetUInt32(out, scriptedTarget.guid != 999 ? scriptedTarget.guid : engageTargetId); return true;
    case 0x8a12f531u: VariantPtr_SetBool(out, turretValid != 0); return true;
    // Reads as no entity, since a write to this key is handed to the squad and not kept in the
    // brain.
    case 0x8c737b49u: VariantPtr_SetEntityRef(out, kEntityGuidNone, kNodeClass); return true;
    // With a turret, each read draws a new random angle within the turret's arc, so two reads give
    // different points. A task that needs a steady aim must keep the first.
    case 0x90294b33u: SetPoint(out, TurretAimPoint()); return true;
    case 0x96568023u: SetPoint(out, TurretMountPoint()); return true;
    case 0x9c9a3590u: SetRef(out, sniperRefPrevious); return true;
    case 0xa0b7b63fu: VariantPtr_SetBool(out, sniperPointId != 999 && sniperRefPrevious.guid != 999); return true;
    case 0xa5729363u: VariantPtr_SetBool(out, turretReserved || turretOwnerMatches); return true;
    case 0xb3ff0e9bu: SetPoint(out, engagePosition); return true;
    // The tactical node under the path's cursor; none once the cursor has
    // run past the last node (an advance that failed).
    case 0xd8e16d2du:
      // With 3 nodes the cursor values 0 to 2 give a node, and 3 gives 999.
      VariantPtr_SetEntityRef(out, route.nodes && route.cursor < route.count ? route.nodes[route.cursor] : 999u,
                              kTacticalNodeClass);
      return true;
    case 0xddac0746u:
      // While a scripted target is set the mode reads as 1, whatever engageMode holds; the stored
      // mode shows again once the target is cleared.
      if (scriptedTarget.guid != kEntityGuidNone) VariantPtr_SetTaggedInt(out, 1, kOrderModeEnum);
      else VariantPtr_SetTaggedInt(out, int32_t(engageMode.value), engageMode.hash);
      return true;
    case 0xde3b92ccu: SetRef(out, scriptedTarget); return true;
    case 0xe6ad1907u: VariantPtr_SetEntityRef(out, turretId, kTurretClass); return true;
    default: break;
  }
  return GetRecordProperty(key, out, extra);
}

// Passes no extra argument. Through this entry a cleared justAlerted is therefore never quiet, and
// the known-target state key 0x44b2f565 returns false because it has no serial.
bool AIActorBrain::SetProperty(uint32_t key, const VariantPtr* value) { return SetValue(key, value, nullptr); }

// Returns false for an unknown key, a value of the wrong type or a missing record or squad.
// Computed values such as the partner, turret and route points have no case here and can only be
// read.
bool AIActorBrain::SetValue(uint32_t key, const VariantPtr* value, const VariantPtr* extra) {
  switch (key) {
    case 0x06d5a99cu: return ReadPoint(value, &orderPosition);
    case 0x175a5bc7u: {
      EnumValue v{};
      if (!ReadEnum(value, &v)) return false;
      // Another enumeration's value is refused and changes nothing.
      if (v.hash != kOrderModeEnum) return false;
      // Raised only by a real change: writing mode 2 over mode 2 leaves the flag as it was,
      // writing 3 over 2 sets it. It is not lowered here; that takes a write to 0x482d5a9e.
      if (v.value != orderMode.value || v.hash != orderMode.hash) orderModeChanged = 1;
      orderMode = v;
      return true;
    }
    case 0x2423aa43u: {
      EnumValue v{};
      if (!ReadEnum(value, &v)) return false;
      // Goes through SetAlertState and not the field, since that also keeps justAlerted, plays the
      // stand-down cue and mirrors the state to the body.
      SetAlertState(int32_t(v.value));
      return true;
    }
    case 0x294716cau: return ReadRef(value, &coverRefPrevious);
    case 0x29e3e387u: return ReadGuid(value, &orderTargetId);
    case 0x36a3e709u: return ReadRef(value, &coverRef);
    case 0x3ad76d31u: return ReadRef(value, &sniperRef);
    case 0x3f5c3a03u: {
      uint8_t v = 0;
      if (!ReadBool(value, &v)) return false;
      const VariantBool* quiet = As<VariantBool>(extra);
      // Worked out before justAlerted is overwritten, because it needs the old value. Going from 1
      // to false tells the squad; the same write with a true extra argument clears the flag
      // silently, and a flag already at 0 reports nothing.
      const bool calmed = justAlerted && !v && !(quiet && quiet->payload);
      justAlerted = v;
      if (calmed && character)
        if (SquadRecord* squad = Character_GetSquad(character)) {
          AIActorTrace_Calmed(this, character->squadId);
          GameEntitiesSquads_Get()->Squad_MemberCalmed(squad, character->guid);
        }
      return true;
    }
    // The state of the known-target record whose serial is the extra
    // argument; state 3 (dismissed) also leaves the squad's shared knowledge.
    case 0x44b2f565u: {
      EnumValue v{};
      if (!ReadEnum(value, &v)) return false;
      const VariantInt* serial = As<VariantInt>(extra);
      AIKnownTarget* r = serial && targeting ? AIKnowledge_FindBySerial(targeting, uint32_t(serial->payload)) : nullptr;
      if (!r) return false;
      r->state = v.value;
      if (v.value == kAIKnownDismissed && character)
        if (SquadRecord* squad = Character_GetSquad(character))
          GameEntitiesSquads_Get()->Squad_ForgetShared(squad, r->entityId);
      return true;
    }
    case 0x482d5a9eu: return ReadBool(value, &orderModeChanged);
    case 0x534da006u: return ReadGuid(value, &engageTargetId);
    case 0x8c737b49u: {
      EntityRef r{};
      if (!ReadRef(value, &r)) return false;
      SquadRecord* squad = character ? Character_GetSquad(character) : nullptr;
      if (!squad) return false;
      // Only the guid is passed on; the class and flags of the reference are dropped.
      GameEntitiesSquads_Get()->Squad_HandTarget(squad, r.guid);
      return true;
    }
    case 0x9c9a3590u: return ReadRef(value, &sniperRefPrevious);
    case 0xb3ff0e9bu: return ReadPoint(value, &engagePosition);
    case 0xddac0746u: {
      EnumValue v{};
      if (!ReadEnum(value, &v)) return false;
      if (v.hash != kOrderModeEnum) return false;
      // No change flag is raised here, unlike for the order mode.
      engageMode = v;
      return true;
    }
    case 0xde3b92ccu: return ReadRef(value, &scriptedTarget);
    case 0xe6ad1907u: {
      EntityRef r{};
      if (!ReadRef(value, &r)) return false;
      turretId = r.guid;
      // The flags described the previous turret, so they are dropped even if the same id is
      // written again. ValidateTurret sets the reservation anew once this soldier is the turret's
      // user.
      turretInUse = turretReserved = 0;
      return true;
    }
    default: return false;
  }
}
