/*
 * Keeps the game's part of a container object's state and shows the effects for hits on it. State
 * comes in as a six-byte block: the reading step stores it, and only when the size matched does
 * the following step look in the profile and perhaps take the object out of the query set.
 * Messages take another path: damage results and hit information are decoded into a record and
 * turned into a timed effect, while other types fall through to the engine's handler. The virtual
 * methods forward to free functions that take the body.
 */
#include "game/entities/containers/corvane_container_body.h"

#include <cstring>
#include <new>

#include "game/flow/services/damage_record.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "app/console.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/core/entity_delivery.h"
#include "foundation/math/matrix3.h"
#include "game/entities/containers/corvane_container.h"
#include "game/entities/effects/timed_phys_object.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/profile/profile.h"
#include "game/weapons/damage/damage_records.h"
#include "network/base/net_message.h"

CorvaneContainerBody::CorvaneContainerBody() : EntityCore(kContainerClassId, kEntityGuidNone) {}

RuntimeObject* CorvaneContainerBody_Create() { return new (std::nothrow) CorvaneContainerBody; }

// The size is tested before a byte is read, so a refused state leaves the three fields as they
// were. The bytes 3 0 0 0 0 1 give index 3, switch A false and switch B true.
bool CorvaneContainerBody_ReadState(CorvaneContainerBody* body, const void* state, uint32_t size) {
  if (!state || size != kCorvaneBodyStateSize) {
    Console_PrintfNarrow("Container object %u: a game state of %u bytes (not %u) is ignored", body->guid, size,
                         kCorvaneBodyStateSize);
    return false;
  }
  const uint8_t* p = static_cast<const uint8_t*>(state);
  int32_t index;
  std::memcpy(&index, p, 4);
  body->collectibleIndex = index;
  body->switchA = p[4] != 0;
  body->switchB = p[5] != 0;
  return true;
}

void CorvaneContainerBody_AfterState(CorvaneContainerBody* body) {
  const int32_t index = body->collectibleIndex;
  // This range check also guards the array read below: -1 means no collectible, and 37 would
  // already lie past the last flag.
  if (index < 0 || index >= kCorvaneCollectibleCount || body->keepQueryable) return;
  if (!Profile_Get().progress.collectedA[index]) return;
  // A collectible already found can no longer be hit.
  PlacedObject_SetSuppressed(body, 0, true);
  PlacedObject_LeaveQuerySet(body);
}

void CorvaneContainerBody::OnStateChanged() { CorvaneContainerBody_AfterState(this); }

void CorvaneContainerBody::ReadState(const void* state, uint32_t size) {
  // AfterState runs only for an accepted block; a refused one must not trigger a decision from the
  // old index.
  if (CorvaneContainerBody_ReadState(this, state, size)) CorvaneContainerBody_AfterState(this);
}

void CorvaneContainerBody_PushDirection(CorvaneContainerBody* body, Vec3* out, const Vec3& point) {
  const Vec3 axis = Matrix3_Column(body->rotation, 2);
  Vec3 f{axis.x, 0.0f, axis.z};
  // The limit is compared with a squared length, so the fallback applies once the horizontal part
  // is shorter than 0.001 and the frame is not built from a near-zero direction.
  if (f.x * f.x + f.z * f.z < 1e-6f) f = Vec3{0.0f, 0.0f, 1.0f};
  const Vec3 d = Vec3_Sub(body->position, point);
  Vec3 local;
  // Only the signs of the two products matter, not the distance. Each component is 1/sqrt(2), so
  // the pair has length 1, and a product of exactly 0 takes the second value.
  local.x = (d.z * f.x - d.x * f.z > 0.0f) ? 0.70710677f : -0.70710677f;
  local.y = 0.0f;
  local.z = (d.x * f.x + d.z * f.z > 0.0f) ? -0.70710677f : 0.70710677f;
  Matrix3 frame;
  Matrix3_FromDirection(&frame, f);
  *out = Matrix3_MulVec3(frame, local);
}

void CorvaneContainerBody::PushDirection(Vec3* out, const Vec3& point) {
  CorvaneContainerBody_PushDirection(this, out, point);
}

// Hit information passes -1 where a damage result passes its hit part.
void CorvaneContainerBody_SpawnHitInfoEffect(CorvaneContainerBody* body, const HitInfo& hit) {
  TimedPhysObject_SpawnAt(Vec3{hit.position[0], hit.position[1], hit.position[2]},
                          Vec3{hit.direction[0], hit.direction[1], hit.direction[2]},
                          Vec3{hit.normal[0], hit.normal[1], hit.normal[2]}, hit.impactDef, hit.base.sourceDef, 0,
                          hit.base.instigator, body->guid, kCorvaneHitEffectKind, -1, false);
}

void CorvaneContainerBody::SpawnHitInfoEffect(const HitInfo& hit) { CorvaneContainerBody_SpawnHitInfoEffect(this, hit); }

bool CorvaneContainerBody_HandleMessage(CorvaneContainerBody* body, NetMessage* message) {
  if (!message) return false;
  const uint16_t type = message->type;
  if (type == kGameMsgBodyHitRaw || type == kGameMsgBodyHitPacked) {
    // The damage result: read by the record decoder's sizes.
    DamageRecord r;
    if (!GameWeaponsDamageRecords_Get()->BodyHitRecord_ReadDamage(message->payload, message->payloadLength,
                                                                  type == kGameMsgBodyHitPacked, &r)) {
      Console_PrintfNarrow("Container object %u: a damage result of %u bytes is unreadable; ignored", body->guid,
                           message->payloadLength);
      // Unreadable input still counts as handled, so the engine's handler below does not get the
      // message.
      return true;
    }
    TimedPhysObject_SpawnAt(DamageRecord_Position(r), DamageRecord_Direction(r), DamageRecord_Normal(r),
                            DamageRecord_ImpactDef(r), DamageRecord_SourceDef(r), 0, r.header[0], body->guid,
                            kCorvaneHitEffectKind, DamageRecord_HitPart(r), false);
    return true;
  }
  if (type == kCorvaneMsgHitInfoPacked || type == kCorvaneMsgHitInfoRaw) {
    ExitRecord exit;
    if (!DamageFamily_Decode(kDamageFamilyExit, &exit, type == kCorvaneMsgHitInfoPacked, message->payload,
                             message->payloadLength)) {
      Console_PrintfNarrow("Container object %u: hit information of %u bytes is unreadable; ignored", body->guid,
                           message->payloadLength);
      return true;
    }
    // Called through the virtual method, so a derived body can replace the effect without touching
    // the decoding.
    body->SpawnHitInfoEffect(exit.hit);
    return true;
  }
  return ContainerObject_HandleMessage(body, message);
}

bool CorvaneContainerBody::HandleMessage(NetMessage* message) {
  return CorvaneContainerBody_HandleMessage(this, message);
}

void CorvaneContainerBody_InstallPeerRules() {
  Delivery_SetPeerRow({kContainerClassId, 32857, kDeliveryToRuntime, kDeliveryPeerHost});
  Delivery_SetPeerRow({kContainerClassId, 32858, kDeliveryToRuntime, kDeliveryPeerHost});
  Delivery_SetPeerRow({kContainerClassId, kCorvaneMsgHitInfoPacked, kDeliveryToRuntime, kDeliveryPeerAnyMember});
  Delivery_SetPeerRow({kContainerClassId, kCorvaneMsgHitInfoRaw, kDeliveryToRuntime, kDeliveryPeerAnyMember});
}
