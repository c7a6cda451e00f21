#include "entity/objects/lifts/lift.h"

#include <cstring>

#include "app/console.h"
#include "entity/core/guid_table.h"
#include "entity/objects/lifts/lift_path.h"
#include "entity/core/entity_set.h"
#include "foundation/math/aabb.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/oriented_box.h"
#include "physics/queries/space_free.h"
#include "physics/world/broadphase.h"

namespace {

struct LiftRegistryHolder {
  EntitySet set;
  bool made = false;
  ~LiftRegistryHolder() {
    if (made) EntitySet_Destroy(&set);
  }
};
LiftRegistryHolder g_liftRegistry;

EntitySet* LiftRegistrySet() {
  if (!g_liftRegistry.made) LiftRegistry_Init();
  return &g_liftRegistry.set;
}

PhysicsBody* LiftBodyOf(const PhysicsHandle* handle) { return handle ? Physics_GetBody(handle->bodyId) : nullptr; }

void LiftFire(Lift* lift, uint16_t key) { LiftPath_FireEvent(lift, lift->guid, key); }

// The first running spline of the set that starts (or ends) at a node.
LiftSpline* LiftSplineAtNode(EntityGuid node, bool ending) {
  LiftPathService* path = LiftPath_Service();
  const uint32_t n = path->SplineCount();
  for (uint32_t i = 0; i < n; ++i) {
    LiftSpline* s = path->SplineAt(i);
    if (s && s->IsRunning() && (ending ? s->endNode : s->startNode) == node) return s;
  }
  return nullptr;
}

// The oriented box of a shape placed at position with the handle-form
// rotation (world = rotation x local).
OrientedBox LiftShapeBox(const BoxVolume& shape, const Vec3& position, const Matrix3& rotation) {
  const Aabb& b = shape.box;
  const Vec3 centre = Vec3_Add(position, Matrix3_MulVec3(rotation, Aabb_Centre(b)));
  OrientedBox box{};
  box.halfExtents = Vec4{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f, 0.0f};
  box.centre = Vec4{centre.x, centre.y, centre.z, 0.0f};
  for (int k = 0; k < 3; ++k)
    box.axes[k] = Vec4{rotation.m[0][k], rotation.m[1][k], rotation.m[2][k], 0.0f};
  return box;
}

bool LiftObstructed(Lift* lift, const Vec3& position, const Matrix3& rotation) {
  PhysicsHandle* handle = lift->handle;
  const uint32_t f = lift->liftFlags;
  if (f & kLiftTestSpaceFree)
    return !Physics_IsSpaceFreeOriented(position, rotation, *handle->shape, 4, handle->bodyId,
                                        (f & kLiftTestStatic) != 0, (f & kLiftTestOthers) != 0);
  Aabb bounds;
  Bounds_FromOrientedBox(LiftShapeBox(*handle->shape, position, rotation), &bounds);
  const bool others = (f & kLiftTestOthers) != 0;
  BodyList found;
  Physics_CollectBodiesForSweep(&found, bounds, (f & kLiftTestStatic) != 0, others, others, others);
  bool blocked = false;
  for (BodyListNode* n = found.head; n && !blocked; n = n->next) {
    if (n->body->id == handle->bodyId) continue;
    blocked = lift->IsBlockedBy(n->body, position, rotation);
  }
  BodyList_Free(&found);
  return blocked;
}

bool LiftReadWords(ChunkReader* reader, uint32_t* out, uint32_t count) {
  return ChunkReader_ReadChecked(reader, out, count * 4u);
}

}  // namespace

// ---- registry -------------------------------------------------------------------


void LiftRegistry_Init() {
  if (!g_liftRegistry.made) g_liftRegistry.made = EntitySet_InitEntities(&g_liftRegistry.set, 5);
}

void LiftRegistry_Clear() {
  if (g_liftRegistry.made) EntitySet_Clear(&g_liftRegistry.set);
}

EntitySet* LiftRegistry_Get() { return LiftRegistrySet(); }

bool LiftRegistry_Add(Lift* lift) {
  if (Lift_FindByGuid(lift->guid)) return false;
  return EntitySet_InsertEntity(LiftRegistrySet(), lift);
}

void LiftRegistry_Remove(Lift* lift) { EntitySet_RemoveEntityBoth(LiftRegistrySet(), lift); }

Lift* Lift_FindByGuid(EntityGuid guid) {
  Entity* e = EntitySet_FindEntityByGuid(LiftRegistrySet(), guid);
  return e ? static_cast<Lift*>(e) : nullptr;
}

// ---- construction -------------------------------------------------------------------

Lift::Lift(EntityGuid guid) : PhysicalObject(kLiftClassId, guid) {
  Lift_Construct(this);
}

Lift::~Lift() { Lift_Destruct(this); }

void Lift_Construct(Lift* lift) {
  lift->liftFlags = 0;
  lift->pathTime = 0.0f;
  lift->splineGuid = kEntityGuidNone;
  lift->targetNode = kEntityGuidNone;
  lift->startSound = 0;
  lift->stopSound = 0;
  lift->inRegistry = LiftRegistry_Add(lift);
  if (!lift->handle) lift->handle = PhysicsHandle_Create(kPhysicsBodyKinematic);
  if (PhysicsBody* body = LiftBodyOf(lift->handle)) body->owner = lift->guid;
}

void Lift_Destruct(Lift* lift) {
  PhysicalObject_SetLinksBlocked(lift, false);
  if (lift->inRegistry) LiftRegistry_Remove(lift);
  lift->inRegistry = false;
}

// ---- state ------------------------------------------------------------------------

void Lift_SetMoving(Lift* lift, bool moving) {
  const bool wasMoving = (lift->liftFlags & kLiftMoving) != 0;
  if (moving != wasMoving) {
    lift->liftFlags |= moving ? kLiftStartSoundDue : kLiftStopSoundDue;
    if (EntityCore_IsRunning(lift)) EntityGuidTable_AddActive(lift);
  }
  if (moving) {
    PhysicalObject_SetLinksBlocked(lift, false);
    if (!wasMoving) {
      lift->liftFlags |= kLiftJustStarted;
      LiftFire(lift, kLiftEventStarted);
    }
  } else if (wasMoving) {
    LiftFire(lift, kLiftEventStopped);
  }
  if (moving)
    lift->liftFlags |= kLiftMoving;
  else
    lift->liftFlags &= ~kLiftMoving;
}

void Lift_SetReversed(Lift* lift, bool reversed) {
  if (reversed != ((lift->liftFlags & kLiftReversed) != 0)) LiftFire(lift, kLiftEventReversed);
  if (reversed)
    lift->liftFlags |= kLiftReversed;
  else
    lift->liftFlags &= ~kLiftReversed;
}

void Lift_SetOptions(Lift* lift, uint32_t word) {
  static const uint32_t kPairs[5][3] = {{0x2, 0x1, kLiftPingPong},
                                        {0x8, 0x4, kLiftWait},
                                        {0x20, 0x10, kLiftTestSpaceFree},
                                        {0x80, 0x40, kLiftTestStatic},
                                        {0x200, 0x100, kLiftTestOthers}};
  for (const auto& pair : kPairs) {
    if (word & pair[0])
      lift->liftFlags &= ~pair[2];
    else if (word & pair[1])
      lift->liftFlags |= pair[2];
  }
}

// ---- messages -----------------------------------------------------------------------

bool Lift_AcceptMessage(const Lift* lift, const NetMessage* m) {
  const uint32_t need = m->type == kLiftMsgOptions ? 4u : m->type == kLiftMsgGoTo ? 8u : 0u;
  if (need && (m->payloadLength < need || !m->payload)) {
    Console_PrintfNarrow("Lift %u: message %u dropped: %u payload bytes, %u needed", lift->guid, uint32_t(m->type),
                         uint32_t(m->payloadLength), need);
    return false;
  }
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  if (!game || m->sender == game->hostPlayerId || m->sender == NetGame_OwnerOf(lift->guid)) return true;
  Console_PrintfNarrow("Lift %u: message %u from machine %u refused", lift->guid, uint32_t(m->type), m->sender);
  return false;
}

bool Lift_HandleMessage(Lift* lift, NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case kLiftMsgStart:
    case kLiftMsgStop:
    case kLiftMsgReverse:
    case kLiftMsgOptions:
    case kLiftMsgGoTo:
      break;
    default:
      return false;
  }
  if (!Lift_AcceptMessage(lift, m)) return true;
  const auto* words = static_cast<const uint8_t*>(m->payload);
  uint32_t w[2] = {0, 0};
  if (m->type == kLiftMsgOptions || m->type == kLiftMsgGoTo)
    std::memcpy(w, words, m->type == kLiftMsgGoTo ? 8u : 4u);
  switch (m->type) {
    case kLiftMsgStart: Lift_SetMoving(lift, true); break;
    case kLiftMsgStop: Lift_SetMoving(lift, false); break;
    case kLiftMsgReverse: Lift_SetReversed(lift, !(lift->liftFlags & kLiftReversed)); break;
    case kLiftMsgOptions: Lift_SetOptions(lift, w[0]); break;
    default:
      if (w[0] & kLiftGoToJump)
        Lift_JumpToNode(lift, w[1]);
      else
        Lift_GoToNode(lift, w[1]);
      break;
  }
  return true;
}

bool Lift::HandleMessage(NetMessage* message) { return Lift_HandleMessage(this, message); }

// ---- travel ---------------------------------------------------------------------------

bool Lift::IsBlockedBy(PhysicsBody* body, const Vec3& position, const Matrix3& rotation) {
  PhysicsBody* own = LiftBodyOf(handle);
  if (!own || !body || !handle->shape) return false;
  if (body->ignoredBodyId == own->id || own->ignoredBodyId == body->id) return false;
  // Riders never block.
  if ((own->flags & kBodyOwnsCarrier) && own->carrier && body->carrier == own->carrier) return false;
  if (!body->shape) return false;
  OrientedBox bodyBox{};
  bodyBox.halfExtents = Vec4{body->shape->halfExtents.x, body->shape->halfExtents.y, body->shape->halfExtents.z, 0};
  bodyBox.centre = body->centre;
  for (int k = 0; k < 3; ++k) bodyBox.axes[k] = body->rows[k];
  if (!Obb_Overlaps(LiftShapeBox(*handle->shape, position, rotation), bodyBox)) return false;
  const Vec3 move = Vec3_Sub(position, GetWorldPosition());
  if (Vec3_LengthSq(move) < 1e-6f) return true;
  const Vec3 d = Vec3_Sub(position, Vec3{body->centre.x, body->centre.y, body->centre.z});
  const float e[3] = {body->shape->halfExtents.x, body->shape->halfExtents.y, body->shape->halfExtents.z};
  Vec3 w{0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const Vec3 row{body->rows[k].x, body->rows[k].y, body->rows[k].z};
    const float dk = Vec3_Dot(d, row);
    float q = 0.0f;
    if (dk > e[k])
      q = e[k] - dk;
    else if (dk < -e[k])
      q = -e[k] - dk;
    w = Vec3_Add(w, Vec3_Scale(row, q));
  }
  return Vec3_Dot(w, move) > 0.0f;
}

void Lift_Update(Lift* lift) {
  if (!(lift->liftFlags & kLiftMoving)) return;
  const float dt = GameClock_Step();
  Vec3 position = lift->GetWorldPosition();
  Matrix3 rotation = lift->GetOrientation();
  EntityGuid s = lift->splineGuid;
  float t = lift->pathTime;
  bool r = (lift->liftFlags & kLiftReversed) != 0;
  EntityGuid reached = kEntityGuidNone;
  const bool arrived = Lift_Advance(dt, &s, &t, &r, (lift->liftFlags & kLiftPingPong) != 0, &position, &rotation,
                                    lift->targetNode, &reached, (lift->liftFlags & kLiftJustStarted) != 0);
  lift->liftFlags &= ~kLiftJustStarted;
  bool blocked = false;
  if ((lift->liftFlags & (kLiftTestSpaceFree | kLiftTestStatic | kLiftTestOthers)) && lift->handle &&
      lift->handle->shape)
    blocked = LiftObstructed(lift, position, rotation);
  if (blocked) {
    if (lift->liftFlags & kLiftWait) return;
    if (lift->liftFlags & kLiftPingPong) {
      Lift_SetReversed(lift, !(lift->liftFlags & kLiftReversed));
      return;
    }
  } else {
    if (dt > 0.0f)
      Lift_FirePathEvents(lift, lift->splineGuid, lift->pathTime, (lift->liftFlags & kLiftReversed) != 0, s, t, r,
                          arrived);
    Lift_SetReversed(lift, r);
    lift->splineGuid = s;
    lift->pathTime = t;
    lift->SetWorldPosition(position);
    lift->SetOrientation(rotation);
    if (!arrived) return;
  }
  lift->targetNode = kEntityGuidNone;
  Lift_SetMoving(lift, false);
  LiftNode* node = LiftNode_FindByGuid(reached);
  if (node && (node->nodeFlags & kLiftNodeBlocksLinks)) Lift_BlockLinksAtStop(lift, true);
}

void Lift::Update() { Lift_Update(this); }

void Lift_JumpToNode(Lift* lift, EntityGuid nodeGuid) {
  LiftNode* node = LiftNode_FindByGuid(nodeGuid);
  if (!node) return;
  const bool reversed = (lift->liftFlags & kLiftReversed) != 0;
  float t = reversed ? 1.0f : 0.0f;
  LiftSpline* spline = LiftSpline_NextFromNode(node, reversed);
  if (!spline) {
    spline = LiftSpline_NextFromNode(node, !reversed);
    t = reversed ? 0.0f : 1.0f;
  }
  if (!spline) return;
  lift->splineGuid = spline->guid;
  lift->pathTime = t;
  Vec3 position = lift->GetWorldPosition();
  Matrix3 rotation = lift->GetOrientation();
  LiftSpline_EvaluateAt(spline, t, &position, &rotation);
  lift->SetTransform(position, rotation, true);
  lift->targetNode = kEntityGuidNone;
}

void Lift_GoToNode(Lift* lift, EntityGuid node) {
  lift->targetNode = node;
  if (lift->splineGuid == kEntityGuidNone) return;
  LiftSpline* current = LiftSpline_FindByGuid(lift->splineGuid);
  if (!current) return;
  if (node == current->startNode) {
    if (lift->pathTime <= 0.0f) {
      Lift_SetMoving(lift, false);
    } else {
      Lift_SetMoving(lift, true);
      Lift_SetReversed(lift, true);
    }
    return;
  }
  if (node == current->endNode) {
    if (lift->pathTime < 1.0f) {
      Lift_SetMoving(lift, true);
      Lift_SetReversed(lift, false);
    } else {
      Lift_SetMoving(lift, false);
    }
    return;
  }
  // Forward, then backward along the chain. A chain has at most as many
  // links as the set has splines, so a ring without the node ends when the
  // walk has taken that many steps or is back at the current spline.
  const uint32_t limit = LiftPath_Service()->SplineCount();
  LiftSpline* c = current;
  for (uint32_t i = 0; i < limit; ++i) {
    c = LiftSplineAtNode(c->endNode, false);
    if (!c || c == current) break;
    if (c->endNode == node) {
      Lift_SetMoving(lift, true);
      Lift_SetReversed(lift, false);
      return;
    }
  }
  c = current;
  for (uint32_t i = 0; i < limit; ++i) {
    c = LiftSplineAtNode(c->startNode, true);
    if (!c || c == current) break;
    if (c->startNode == node) {
      Lift_SetMoving(lift, true);
      Lift_SetReversed(lift, true);
      return;
    }
  }
}

// ---- links, restart, announce ---------------------------------------------------------

void Lift_BlockLinksAtStop(Lift* lift, bool block) {
  if (block) {
    PhysicalObject_BeginLinkScan();
    PhysicalObject_SetNetFlags(lift, lift->netFlags | kPhysNetBlocksLinks);
    lift->UpdateBlockedLinks();
    PhysicalObject_SetNetFlags(lift, lift->netFlags & ~kPhysNetBlocksLinks);
    PhysicalObject_EndLinkScan();
  }
  PhysicalObject_SetLinksBlocked(lift, block);
}

void Lift_Restart(Lift* lift) {
  lift->PhysicalObject::InitialiseState();
  if (lift->handle && LiftBodyOf(lift->handle)) PhysicsHandle_MakeCarrier(lift->handle);
  if (!(lift->liftFlags & kLiftBlockLinksAtRest)) return;
  LiftSpline* spline = LiftSpline_FindByGuid(lift->splineGuid);
  if (!spline) return;
  LiftNode* node = LiftNode_FindByGuid(lift->pathTime < 0.000001f ? spline->startNode : spline->endNode);
  if (node && (node->nodeFlags & kLiftNodeBlocksLinks)) Lift_BlockLinksAtStop(lift, true);
}

void Lift::InitialiseState() { Lift_Restart(this); }

void Lift_Announce(Lift* lift) {
  PhysicalObject_PostNetState(lift);
  if (lift->liftFlags & kLiftStartSoundDue) {
    if (lift->startSound != 0) PhysicalObject_Post(lift, 191, &lift->startSound, 4, false);
    lift->liftFlags &= ~kLiftStartSoundDue;
  }
  if (lift->liftFlags & kLiftStopSoundDue) {
    PhysicalObject_Post(lift, 191, &lift->stopSound, 4, false);
    lift->liftFlags &= ~kLiftStopSoundDue;
  }
}

void Lift::NetUpdate() { Lift_Announce(this); }

// ---- saved block ------------------------------------------------------------------------

void Lift_Save(Lift* lift, ChunkWriter* writer) {
  PhysicsBody* body = LiftBodyOf(lift->handle);
  ChunkWriter_WriteU32(writer, kLiftBlockVersion);
  ChunkWriter_WriteU32(writer, lift->liftFlags);
  ChunkWriter_WriteF32(writer, lift->pathTime);
  ChunkWriter_WriteU32(writer, lift->splineGuid);
  ChunkWriter_WriteU32(writer, lift->targetNode);
  ChunkWriter_WriteU32(writer, body ? uint32_t(body->shapeKind) : 0u);
  ChunkWriter_WriteU32(writer, lift->startSound);
  ChunkWriter_WriteU32(writer, lift->stopSound);
}

bool Lift_Load(Lift* lift, ChunkReader* reader) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(reader, &version, 4)) return false;
  if (version < 2 || version > kLiftBlockVersion) {
    Console_PrintfNarrow("Lift %u: saved block version %u not known", lift->guid, version);
    return false;
  }
  // flags, path time, spline, target, shape kind, then the two sounds.
  uint32_t words[7] = {0, 0, 0, 0, 0, 0, 0};
  if (!LiftReadWords(reader, words, version >= 3 ? 7u : 5u)) {
    Console_PrintfNarrow("Lift %u: saved block cut short", lift->guid);
    return false;
  }
  uint32_t flags = words[0];
  if (version == 3) {
    // The active state lived in bit 0x1 of the flags.
    lift->ownState = uint8_t((lift->ownState & ~1u) | (flags & kLiftActiveOld));
    lift->coreFlags &= ~kCoreFlagStateAnnounced;
    flags &= ~kLiftActiveOld;
  }
  lift->liftFlags = flags;
  std::memcpy(&lift->pathTime, &words[1], 4);
  lift->splineGuid = words[2];
  lift->targetNode = words[3];
  if (version >= 3) {
    lift->startSound = words[5];
    lift->stopSound = words[6];
  }
  PhysicsBody* body = LiftBodyOf(lift->handle);
  if (body && int32_t(words[4]) != body->shapeKind) PhysicsHandle_SetShapeKind(lift->handle, int32_t(words[4]));
  if (lift->liftFlags & kLiftMoving) lift->liftFlags |= kLiftStartSoundDue;
  return true;
}

void Lift::Load(ChunkReader* reader) { Lift_Load(this, reader); }

void Lift::Save(ChunkWriter* writer) { Lift_Save(this, writer); }
