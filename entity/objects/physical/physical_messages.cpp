// PhysicalObject's message handler with its sender and length checks, and
// its properties.
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/variant.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
// The least payload each handled type reads by position; a shorter one is
// dropped whole.
uint32_t PhysMsgMinPayload(uint32_t type) {
  switch (type) {
    // PhysicalObject_PlayAnimation copies eight 32-bit words, hence 32 bytes.
    case kMessagePlayAnimation: return 32;
    // Flags, index and speed, one word each. All three must be present even when the flags select
    // only one value.
    case kMessageTextureAnimation: return 12;
    case kMessageLocalFlag: return 1;
    case kMessageExplosionPush: return 28;
    case kMessageRunLinkScripts: return 4;
    case 165: return 1;
    case 179: case 180: return 8;
    // Parent, bone, offset and rotation: 4 + 4 + 12 + 16 bytes, as PhysicalObject_AttachWithOffset
    // packs them.
    case 181: return 36;
    // Three words and a point: 12 + 12 bytes, as PhysicalObject_AttachAtPoint packs them.
    case 182: return 24;
    case 184: return 28;
    // Zero switches off the length check and the null check with it. A new case in HandleMessage
    // that reads its payload needs an entry here.
    default: return 0;
  }
}

enum PhysMsgSender { kPhysMsgAnyone, kPhysMsgHostOnly, kPhysMsgHostOrOwner };

// Types not listed may come from any machine, so a new type that needs a restriction has to be
// added explicitly. The rule does not apply to messages sent by the local machine.
PhysMsgSender PhysMsgWhoMaySend(uint32_t type) {
  switch (type) {
    case kMessageCollisionsOn: case kMessageCollisionsOff: case kMessageLocalFlag: case kMessageRestoreHealth: case kMessageRunLinkScripts: return kPhysMsgHostOnly;
    case kMessageDestroy: case kMessagePlayAnimation: case kMessageTextureAnimation: case kMessageHide: case kMessageUnhide: case 61: case kMessageSpawnEffect: case kMessageExplosionPush:
    case kMessageChildAdd: case kMessageChildDelete: case kMessageChildDrop: case kMessageChildDetach: case kMessageChildReattach: case kMessageChildSetValue: case 165:
    case 179: case 180: case 181: case 182: case 183: case 184:
    case kMessageAIEntity: case kMessageAIWordEntity: case kMessageAIEntity99: case kMessageAILeaveNode: case kMessageAIFlag: case kMessageAIWord103: case kMessageAIEntityFlags: case kMessageAIWords122: case 193: case 194:
      return kPhysMsgHostOrOwner;
    default: return kPhysMsgAnyone;
  }
}

// The index counts 32-bit words, not bytes. memcpy avoids any demand on the payload's alignment;
// the length must have been checked before.
uint32_t PhysMsgWord(const NetMessage* m, uint32_t index) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(m->payload) + index * 4, 4);
  return v;
}

Vec3 PhysMsgVec3(const NetMessage* m, uint32_t byteOffset) {
  Vec3 v;
  std::memcpy(&v, static_cast<const uint8_t*>(m->payload) + byteOffset, 12);
  return v;
}

// The order is x, y, z, w, matching what SetTransform and PhysicalObject_AttachWithOffset write.
Quat PhysMsgQuat(const NetMessage* m, uint32_t byteOffset) {
  float q[4];
  std::memcpy(q, static_cast<const uint8_t*>(m->payload) + byteOffset, 16);
  return Quat{q[0], q[1], q[2], q[3]};
}

// f32 percent x 100 into the u16: truncated, saturated to 0..65535; NaN
// leaves the old value.
void PhysMsgSetTexSpeed(PhysicalObject* o, float value) {
  const float percent = value * 100.0f;
  // NaN fails both comparisons below and would reach the integer cast, whose result is then
  // undefined. For ordinary values, 1.256 becomes 125 and 700 saturates at 65535.
  if (std::isnan(percent)) return;
  if (percent <= 0.0f) o->texAnimSpeed = 0;
  else if (percent >= 65535.0f) o->texAnimSpeed = 65535;
  else o->texAnimSpeed = uint16_t(percent);
}
}  // namespace

// Checks the length first, for local messages too, because HandleMessage reads payloads without
// further tests. Only then is the sender compared with the rule for the type.
bool PhysicalObject_AcceptMessage(const PhysicalObject* o, const NetMessage* m) {
  const uint32_t need = PhysMsgMinPayload(m->type);
  if (need && (!m->payload || m->payloadLength < need)) {
    Console_PrintfNarrow("Message %u for physical object %u dropped: %u payload bytes, %u needed", uint32_t(m->type),
                         o->guid, uint32_t(m->payloadLength), need);
    return false;
  }
  if (m->sender == kNetMachineLocal) return true;
  const PhysMsgSender rule = PhysMsgWhoMaySend(m->type);
  if (rule == kPhysMsgAnyone) return true;
  const NetGame* game = NetGame_Get();
  // Without a network game there is no host to compare with, so the message is accepted.
  if (!game) return true;
  if (m->sender == game->hostPlayerId) return true;
  // The owner is judged by this object's GUID, not by the target named in the message.
  if (rule == kPhysMsgHostOrOwner && NetGame_SenderOwns(m, o->guid)) return true;
  Console_PrintfNarrow("Message %u for physical object %u from machine %u refused", uint32_t(m->type), o->guid,
                       m->sender);
  return false;
}

bool PhysicalObject::HandleMessage(NetMessage* m) {
  if (!m) return false;
  // A dropped message counts as handled, so it never reaches Entity_HandleMessage.
  if (!PhysicalObject_AcceptMessage(this, m)) return true;
  switch (m->type) {
    case kMessageDestroy:
      // Event links fire while the object is still intact. Nothing here touches the object after
      // the destroy call that follows.
      OnDestroyRequested();
      Entity_DestroyAndReplicate(this);
      return true;
    case kMessagePlayAnimation: PhysicalObject_PlayAnimation(this, m->payload, m->payloadLength); return true;
    case kMessageTextureAnimation: {
      // Bit 0 takes the index from the low byte of word 1; bit 1 takes the speed from word 2. The
      // message is forwarded whichever bits are set.
      const uint32_t flags = PhysMsgWord(m, 0);
      if (flags & 0x1u) texAnimIndex = uint8_t(PhysMsgWord(m, 1) & 0xFFu);
      if (flags & 0x2u) {
        float speed = 0.0f;
        std::memcpy(&speed, static_cast<const uint8_t*>(m->payload) + 8, 4);
        PhysMsgSetTexSpeed(this, speed);
      }
      PhysicalObject_Forward(this, m, kNetDestLocalObject, false);
      return true;
    }
    case kMessageHide: case kMessageUnhide:
      PhysicalObject_SetNetFlags(this, m->type == kMessageHide ? (netFlags | kPhysNetHidden) : (netFlags & ~kPhysNetHidden));
      PhysicalObject_Forward(this, m, kNetDestLocalObject, false);
      return true;
    case kMessageCollisionsOn: case kMessageCollisionsOff:
      PhysicalObject_SetNetFlags(this, m->type == kMessageCollisionsOn ? (netFlags & ~kPhysNetCollisionsOff)
                                                     : (netFlags | kPhysNetCollisionsOff));
      // Runs after the flags and body have changed, since it derives the block from both.
      RefreshLinkBlock(false);
      return true;
    case kMessageLocalFlag:
      if (*static_cast<const uint8_t*>(m->payload) & 1) localFlags |= kPhysLocalDamageable;
      else localFlags &= ~kPhysLocalDamageable;
      return true;
    case kMessageAIEntity: case kMessageAIWordEntity: case kMessageAIEntity99: case kMessageAILeaveNode: case kMessageAIFlag: case kMessageAIWord103: case kMessageAIEntityFlags: case kMessageAIWords122: case 193: case 194:
      // Without a behaviour instance these messages are consumed with no effect.
      if (behaviour) BTInstance_PostEvent(behaviour, m);
      return true;
    case 61:
      // Without a game object to receive it, the message is kept as a clone, since m stays with
      // the caller. Only the latest one is held; Update forwards it once the game object exists.
      if (GameObject_FindByGuid(guid)) {
        PhysicalObject_Forward(this, m, kNetDestLocalObject, false);
      } else {
        if (deferredMessage) NetMessage_Free(deferredMessage);
        deferredMessage = NetMessage_Clone(m);
      }
      return true;
    case kMessagePlaySoundOnTarget: PhysicalObject_Forward(this, m, kNetDestEveryone, false); return true;
    case kMessageSpawnEffect:
      // An object that is not running swallows the message instead of keeping it for later.
      if (EntityCore_IsRunning(this)) PhysicalObject_Forward(this, m, kNetDestLocalObject, false);
      return true;
    case kMessageRestoreHealth: health = maxHealth; return true;
    case kMessageExplosionPush: ApplyPushMessage(m); return true;
    case kMessageChildAdd: case kMessageChildDelete: case kMessageChildDrop: case kMessageChildDetach: case kMessageChildReattach: case kMessageChildSetValue:
      PhysicalObject_Forward(this, m, kNetDestLocalObject, true);
      return true;
    case kMessageRunLinkScripts: PhysicalObject_RunNamedLinks(this, PhysMsgWord(m, 0)); return true;
    case 165: OnSuppressed(*static_cast<const uint8_t*>(m->payload) != 0); return true;
    case 179: case 180:
      PhysicalObject_AttachToParent(this, PhysMsgWord(m, 0), PhysMsgWord(m, 1), m->type == 180);
      return true;
    case 181:
      // The bone is word 1 of the payload but the last argument of the call.
      PhysicalObject_AttachWithOffset(this, PhysMsgWord(m, 0), PhysMsgVec3(m, 8), PhysMsgQuat(m, 20),
                                      PhysMsgWord(m, 1));
      return true;
    case 182:
      PhysicalObject_AttachAtPoint(this, PhysMsgWord(m, 0), PhysMsgWord(m, 1), PhysMsgWord(m, 2), PhysMsgVec3(m, 12));
      return true;
    case 183: PhysicalObject_Detach(this); return true;
    case 184: {
      Matrix3 rotation;
      Quat_ToMatrix3(PhysMsgQuat(m, 12), &rotation);
      // Passing true also posts the transform on to the in-world object.
      SetTransform(PhysMsgVec3(m, 0), rotation, true);
      return true;
    }
    // Consumed on purpose of the return value alone: no action is taken and the base handler is
    // not asked.
    case 189: return true;
    default: return Entity_HandleMessage(this, m);
  }
}

// ---- properties -------------------------------------------------------------------

namespace {
// Hashes of property names. GetProperty uses them as case labels, so two equal values would not
// compile.
constexpr uint32_t kPhysPropPosition = 0x02A6AF24u;
constexpr uint32_t kPhysPropBackward = 0x288598ABu;
constexpr uint32_t kPhysPropOrientation = 0x359CD9F5u;
constexpr uint32_t kPhysPropHealth = 0x4E55459Du;
constexpr uint32_t kPhysPropDead = 0x727910FEu;
constexpr uint32_t kPhysPropRight = 0x8EECF456u;
constexpr uint32_t kPhysPropHealthPercent = 0x9F6F5F1Du;
constexpr uint32_t kPhysPropSpeed = 0xCFA6242Cu;
constexpr uint32_t kPhysPropDamageable = 0xDCC2CB82u;
constexpr uint32_t kPhysPropMaxHealth = 0xDCCBC4D2u;
constexpr uint32_t kPhysPropForward = 0xEDF9833Fu;
constexpr uint32_t kPhysPropController = 0xEFFAEBDCu;

void PhysPropSetVec3(VariantPtr* out, const Vec3& v) { VariantPtr_SetVec3(out, v.x, v.y, v.z); }
}  // namespace

// The behaviour instance is asked first and can override any property below; names unknown to both
// it and the switch go to the entity core.
bool PhysicalObject::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (behaviour && behaviour->GetProperty(nameHash, out, argument)) return true;
  switch (nameHash) {
    case kPhysPropPosition: {
      // An argument that casts to a hash pair asks for a locator's position instead of the
      // object's own. If the locator cannot be resolved, the object's position is returned.
      const VariantHashPair* locator = argument ? Variant_Cast<VariantHashPair>(argument->value) : nullptr;
      Vec3 p = GetWorldPosition();
      if (locator) {
        Vec3 at;
        if (PhysicalObject_GetLocatorTransform(this, locator->payload.hash, &at, nullptr, false)) p = at;
      }
      PhysPropSetVec3(out, p);
      return true;
    }
    case kPhysPropBackward: PhysPropSetVec3(out, Vec3_Neg(Matrix3_Column(GetOrientation(), 1))); return true;
    case kPhysPropOrientation: {
      Quat q;
      Matrix3_ToQuat(&q, GetOrientation());
      VariantPtr_SetVec4(out, q.x, q.y, q.z, q.w);
      return true;
    }
    case kPhysPropHealth: VariantPtr_SetFloat(out, GetHealth()); return true;
    case kPhysPropDead: VariantPtr_SetBool(out, health <= 0.0f); return true;
    case kPhysPropRight: PhysPropSetVec3(out, Matrix3_Column(GetOrientation(), 0)); return true;
    case kPhysPropHealthPercent: {
      // Health 30 of 40 gives 75. A maximum of zero or less gives 0 and avoids the division.
      float percent = maxHealth > 0.0f ? GetHealth() / maxHealth * 100.0f : 0.0f;
      // Written as a negated comparison so that NaN ends up as 0 as well.
      if (!(percent >= 0.0f)) percent = 0.0f;
      if (percent > 100.0f) percent = 100.0f;
      VariantPtr_SetFloat(out, percent);
      return true;
    }
    case kPhysPropSpeed: VariantPtr_SetFloat(out, Vec3_Length(GetVelocity())); return true;
    case kPhysPropDamageable: VariantPtr_SetBool(out, (localFlags & kPhysLocalDamageable) != 0); return true;
    case kPhysPropMaxHealth: VariantPtr_SetFloat(out, maxHealth); return true;
    case kPhysPropForward: PhysPropSetVec3(out, Matrix3_Column(GetOrientation(), 2)); return true;
    case kPhysPropController: {
      const GameObject* g = GameObject_FindByGuid(guid);
      // False also when there is no game object or it has no controller.
      VariantPtr_SetBool(out, g && g->controller && g->controller->mode);
      return true;
    }
    default: return EntityCore_GetProperty(this, nameHash, out, argument);
  }
}

// None of the names in the switch above is written by this class itself: what the behaviour
// declines goes to the entity core.
bool PhysicalObject::SetProperty(uint32_t nameHash, const VariantPtr* value) {
  if (behaviour && behaviour->SetProperty(nameHash, value)) return true;
  return EntityCore_SetProperty(this, nameHash, value);
}
