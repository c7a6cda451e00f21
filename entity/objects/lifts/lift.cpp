/*
 * Moves an object along splines that join at nodes, and starts, stops, turns or redirects it on
 * messages. The state is a LiftPart kept beside the PhysicalObject that owns it; most functions
 * take both, and Lift, being both at once, passes itself twice. While the moving flag is set, each
 * update proposes a step through Lift_Advance, tests it against other bodies, and then commits,
 * waits, turns back or stops. Starts and stops go through LiftPart_SetMoving, which fires events
 * and marks sounds as due for LiftPart_Announce to post later. Construction enters the owner in a
 * shared registry keyed by guid, and destruction takes it out.
 */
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

// The made flag ties the set's lifetime to its creation: at program exit the destructor destroys
// the set only if it was ever initialised.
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

void LiftFire(PhysicalObject* owner, uint16_t key) { LiftPath_FireEvent(owner, owner->guid, key); }

// The first running spline of the set that starts (or ends) at a node.
LiftSpline* LiftSplineAtNode(EntityGuid node, bool ending) {
  LiftPathService* path = LiftPathService_Get();
  const uint32_t n = path->SplineCount();
  for (uint32_t i = 0; i < n; ++i) {
    LiftSpline* s = path->SplineAt(i);
    // Empty slots and splines that aren't running are passed over, so to LiftPart_GoToNode a chain
    // ends where the next spline is not running.
    if (s && s->IsRunning() && (ending ? s->endNode : s->startNode) == node) return s;
  }
  return nullptr;
}

// The oriented box of a shape placed at position with the handle-form
// rotation (world = rotation x local).
OrientedBox LiftShapeBox(const BoxVolume& shape, const Vec3& position, const Matrix3& rotation) {
  const Aabb& b = shape.box;
  // The shape's box need not be centred on its origin, so its local centre is rotated and added. A
  // box from -1 to 3 in x has half extent 2 and centre 1; unrotated at x = 10 its centre lies at
  // 11.
  const Vec3 centre = Vec3_Add(position, Matrix3_MulVec3(rotation, Aabb_Centre(b)));
  OrientedBox box{};
  box.halfExtents = Vec4{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f, 0.0f};
  box.centre = Vec4{centre.x, centre.y, centre.z, 0.0f};
  // With world = rotation x local, column k of the matrix is the world direction of local axis k.
  for (int k = 0; k < 3; ++k)
    box.axes[k] = Vec4{rotation.m[0][k], rotation.m[1][k], rotation.m[2][k], 0.0f};
  return box;
}

bool LiftObstructed(PhysicalObject* owner, LiftPart* part, const Vec3& position, const Matrix3& rotation) {
  PhysicsHandle* handle = owner->handle;
  const uint32_t f = part->liftFlags;
  // This test takes precedence and answers alone, without the rider and direction rules of
  // LiftPart_IsBlockedBy. The handle and its shape must exist here, which LiftPart_Update checks
  // before calling.
  if (f & kLiftTestSpaceFree)
    return !Physics_IsSpaceFreeOriented(position, rotation, *handle->shape, 4, handle->bodyId,
                                        (f & kLiftTestStatic) != 0, (f & kLiftTestOthers) != 0);
  Aabb bounds;
  Bounds_FromOrientedBox(LiftShapeBox(*handle->shape, position, rotation), &bounds);
  const bool others = (f & kLiftTestOthers) != 0;
  BodyList found;
  Physics_CollectBodiesForSweep(&found, bounds, (f & kLiftTestStatic) != 0, others, others, others);
  bool blocked = false;
  // The bounds enclose the rotated box loosely, so each body found is only a candidate for the
  // exact test. The loop ends through the flag instead of returning, because the list must still
  // be freed below.
  for (BodyListNode* n = found.head; n && !blocked; n = n->next) {
    if (n->body->id == handle->bodyId) continue;
    blocked = LiftPart_IsBlockedBy(owner, n->body, position, rotation);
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
  // If the set can't be initialised, made stays false and the next call tries again.
  if (!g_liftRegistry.made) g_liftRegistry.made = EntitySet_InitEntities(&g_liftRegistry.set, 4);
}

void LiftRegistry_Clear() {
  if (g_liftRegistry.made) EntitySet_Clear(&g_liftRegistry.set);
}

EntitySet* LiftRegistry_Get() { return LiftRegistrySet(); }

// Refuses a second entity with a guid already present. The result is kept in inRegistry, so
// destroying the refused lift doesn't remove the one that holds the entry.
bool LiftRegistry_Add(PhysicalObject* owner) {
  if (Lift_FindByGuid(owner->guid)) return false;
  return EntitySet_InsertEntity(LiftRegistrySet(), owner);
}

void LiftRegistry_Remove(PhysicalObject* owner) { EntitySet_RemoveEntityBoth(LiftRegistrySet(), owner); }

Entity* Lift_FindByGuid(EntityGuid guid) { return EntitySet_FindEntityByGuid(LiftRegistrySet(), guid); }

// ---- construction -------------------------------------------------------------------

Lift::Lift(EntityGuid guid) : PhysicalObject(kLiftClassId, guid) { LiftPart_Construct(this, this); }

Lift::~Lift() { LiftPart_Destruct(this, this); }

// Resets the part first, then registers the owner. A handle the owner already has is kept;
// otherwise a kinematic one is created. The body stores the owner's guid.
void LiftPart_Construct(PhysicalObject* owner, LiftPart* part) {
  *part = LiftPart{};
  part->inRegistry = LiftRegistry_Add(owner);
  if (!owner->handle) owner->handle = PhysicsHandle_Create(kPhysicsBodyKinematic);
  if (PhysicsBody* body = LiftBodyOf(owner->handle)) body->owner = owner->guid;
}

void LiftPart_Destruct(PhysicalObject* owner, LiftPart* part) {
  PhysicalObject_SetLinksBlocked(owner, false);
  if (part->inRegistry) LiftRegistry_Remove(owner);
  part->inRegistry = false;
}

// ---- state ------------------------------------------------------------------------

void LiftPart_SetMoving(PhysicalObject* owner, LiftPart* lift, bool moving) {
  // Events and sounds depend on a change, so repeating the current state fires nothing, though a
  // repeated start still unblocks the links. The moving bit itself is written last, after the
  // events.
  const bool wasMoving = (lift->liftFlags & kLiftMoving) != 0;
  if (moving != wasMoving) {
    // A start and a stop between two announcements leave both bits set, and LiftPart_Announce then
    // deals with the start before the stop.
    lift->liftFlags |= moving ? kLiftStartSoundDue : kLiftStopSoundDue;
    if (EntityCore_IsRunning(owner)) EntityGuidTable_AddActive(owner);
  }
  if (moving) {
    PhysicalObject_SetLinksBlocked(owner, false);
    if (!wasMoving) {
      lift->liftFlags |= kLiftJustStarted;
      LiftFire(owner, kLiftEventStarted);
    }
  } else if (wasMoving) {
    LiftFire(owner, kLiftEventStopped);
  }
  if (moving)
    lift->liftFlags |= kLiftMoving;
  else
    lift->liftFlags &= ~kLiftMoving;
}

// The event fires only when the direction changes, so LiftPart_Update can pass the current
// direction with every committed step.
void LiftPart_SetReversed(PhysicalObject* owner, LiftPart* lift, bool reversed) {
  if (reversed != ((lift->liftFlags & kLiftReversed) != 0)) LiftFire(owner, kLiftEventReversed);
  if (reversed)
    lift->liftFlags |= kLiftReversed;
  else
    lift->liftFlags &= ~kLiftReversed;
}

void LiftPart_SetOptions(LiftPart* lift, uint32_t word) {
  // Each row holds the bit that clears an option, the bit that sets it, and the flag concerned.
  // Clearing wins when both are present, and with neither the flag keeps its value. The word 0x6
  // clears kLiftPingPong through 0x2 and sets kLiftWait through 0x4.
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

bool LiftPart_AcceptMessage(const PhysicalObject* owner, const NetMessage* m) {
  const uint32_t need = m->type == kLiftMsgOptions ? 4u : m->type == kLiftMsgGoTo ? 8u : 0u;
  // Size comes before sender, so local messages are checked too; LiftPart_HandleMessage copies the
  // payload relying on this.
  if (need && (m->payloadLength < need || !m->payload)) {
    Console_PrintfNarrow("Lift %u: message %u dropped: %u payload bytes, %u needed", owner->guid, uint32_t(m->type),
                         uint32_t(m->payloadLength), need);
    return false;
  }
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  if (!game || m->sender == game->hostPlayerId || NetGame_SenderOwns(m, owner->guid)) return true;
  Console_PrintfNarrow("Lift %u: message %u from machine %u refused", owner->guid, uint32_t(m->type), m->sender);
  return false;
}

// True means the message type belongs to lifts, even if the message was dropped or refused, so
// false is left for a null message or a foreign type.
bool LiftPart_HandleMessage(PhysicalObject* owner, LiftPart* lift, NetMessage* m) {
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
  if (!LiftPart_AcceptMessage(owner, m)) return true;
  const auto* words = static_cast<const uint8_t*>(m->payload);
  uint32_t w[2] = {0, 0};
  if (m->type == kLiftMsgOptions || m->type == kLiftMsgGoTo)
    std::memcpy(w, words, m->type == kLiftMsgGoTo ? 8u : 4u);
  switch (m->type) {
    case kLiftMsgStart: LiftPart_SetMoving(owner, lift, true); break;
    case kLiftMsgStop: LiftPart_SetMoving(owner, lift, false); break;
    case kLiftMsgReverse: LiftPart_SetReversed(owner, lift, !(lift->liftFlags & kLiftReversed)); break;
    case kLiftMsgOptions: LiftPart_SetOptions(lift, w[0]); break;
    default:
      if (w[0] & kLiftGoToJump)
        LiftPart_JumpToNode(owner, lift, w[1]);
      else
        LiftPart_GoToNode(owner, lift, w[1]);
      break;
  }
  return true;
}

bool Lift::HandleMessage(NetMessage* message) { return Lift_HandleMessage(this, message); }

// ---- travel ---------------------------------------------------------------------------

bool Lift::IsBlockedBy(PhysicsBody* body, const Vec3& position, const Matrix3& rotation) {
  return LiftPart_IsBlockedBy(this, body, position, rotation);
}

bool LiftPart_IsBlockedBy(PhysicalObject* owner, PhysicsBody* body, const Vec3& position, const Matrix3& rotation) {
  PhysicsHandle* handle = owner->handle;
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
  const Vec3 move = Vec3_Sub(position, owner->GetWorldPosition());
  // Below a move of 0.001 units there is no usable direction, so the overlap alone blocks.
  if (Vec3_LengthSq(move) < 1e-6f) return true;
  const Vec3 d = Vec3_Sub(position, Vec3{body->centre.x, body->centre.y, body->centre.z});
  const float e[3] = {body->shape->halfExtents.x, body->shape->halfExtents.y, body->shape->halfExtents.z};
  Vec3 w{0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const Vec3 row{body->rows[k].x, body->rows[k].y, body->rows[k].z};
    const float dk = Vec3_Dot(d, row);
    // Builds w, the vector from the lift's new position to the nearest point of the body's box,
    // one axis at a time. With half extent 1 and dk = 3, q is -2 and points back to the face. A
    // positive dot product with the move means the lift is closing in; moving away doesn't block,
    // so it can leave an overlap.
    float q = 0.0f;
    if (dk > e[k])
      q = e[k] - dk;
    else if (dk < -e[k])
      q = -e[k] - dk;
    w = Vec3_Add(w, Vec3_Scale(row, q));
  }
  return Vec3_Dot(w, move) > 0.0f;
}

void LiftPart_Update(PhysicalObject* owner, LiftPart* lift) {
  if (!(lift->liftFlags & kLiftMoving)) return;
  const float dt = GameClock_Step();
  Vec3 position = owner->GetWorldPosition();
  Matrix3 rotation = owner->GetOrientation();
  // Lift_Advance works on copies, so a refused step leaves the spline, path time and direction as
  // they were.
  EntityGuid s = lift->splineGuid;
  float t = lift->pathTime;
  bool r = (lift->liftFlags & kLiftReversed) != 0;
  EntityGuid reached = kEntityGuidNone;
  const bool arrived = Lift_Advance(dt, &s, &t, &r, (lift->liftFlags & kLiftPingPong) != 0, &position, &rotation,
                                    lift->targetNode, &reached, (lift->liftFlags & kLiftJustStarted) != 0);
  lift->liftFlags &= ~kLiftJustStarted;
  bool blocked = false;
  if ((lift->liftFlags & (kLiftTestSpaceFree | kLiftTestStatic | kLiftTestOthers)) && owner->handle &&
      owner->handle->shape)
    blocked = LiftObstructed(owner, lift, position, rotation);
  if (blocked) {
    // A waiting lift keeps its moving flag and tries again from the same place on the next update.
    // A ping-pong lift turns round without moving. With neither option, the blocked lift falls
    // through to the stop below.
    if (lift->liftFlags & kLiftWait) return;
    if (lift->liftFlags & kLiftPingPong) {
      LiftPart_SetReversed(owner, lift, !(lift->liftFlags & kLiftReversed));
      return;
    }
  } else {
    // Path events need both ends of the step, so they must fire before the old spline, time and
    // direction are overwritten below.
    if (dt > 0.0f)
      Lift_FirePathEvents(owner, lift->splineGuid, lift->pathTime, (lift->liftFlags & kLiftReversed) != 0, s, t, r,
                          arrived);
    LiftPart_SetReversed(owner, lift, r);
    lift->splineGuid = s;
    lift->pathTime = t;
    owner->SetWorldPosition(position);
    owner->SetOrientation(rotation);
    if (!arrived) return;
  }
  lift->targetNode = kEntityGuidNone;
  LiftPart_SetMoving(owner, lift, false);
  LiftNode* node = LiftNode_FindByGuid(reached);
  if (node && (node->nodeFlags & kLiftNodeBlocksLinks)) LiftPart_BlockLinksAtStop(owner, true);
}

void Lift::Update() { Lift_Update(this); }

void LiftPart_JumpToNode(PhysicalObject* owner, LiftPart* lift, EntityGuid nodeGuid) {
  LiftNode* node = LiftNode_FindByGuid(nodeGuid);
  if (!node) return;
  const bool reversed = (lift->liftFlags & kLiftReversed) != 0;
  // A forward lift leaves the node at time 0 of the next spline, a reversed one at time 1. If no
  // spline leads on in that direction, the one on the other side is used from its opposite end: a
  // forward lift put at the last node gets time 1.
  float t = reversed ? 1.0f : 0.0f;
  LiftSpline* spline = LiftSpline_NextFromNode(node, reversed);
  if (!spline) {
    spline = LiftSpline_NextFromNode(node, !reversed);
    t = reversed ? 0.0f : 1.0f;
  }
  if (!spline) return;
  lift->splineGuid = spline->guid;
  lift->pathTime = t;
  Vec3 position = owner->GetWorldPosition();
  Matrix3 rotation = owner->GetOrientation();
  LiftSpline_EvaluateAt(spline, t, &position, &rotation);
  owner->SetTransform(position, rotation, true);
  // A jump cancels any journey in progress but leaves the moving flag alone.
  lift->targetNode = kEntityGuidNone;
}

// Picks a direction and leaves the travelling to LiftPart_Update, which stops at targetNode. The
// target is stored first, so it stays set even when the lift has no spline or no route is found;
// moving state and direction then don't change.
void LiftPart_GoToNode(PhysicalObject* owner, LiftPart* lift, EntityGuid node) {
  lift->targetNode = node;
  if (lift->splineGuid == kEntityGuidNone) return;
  LiftSpline* current = LiftSpline_FindByGuid(lift->splineGuid);
  if (!current) return;
  if (node == current->startNode) {
    if (lift->pathTime <= 0.0f) {
      LiftPart_SetMoving(owner, lift, false);
    } else {
      LiftPart_SetMoving(owner, lift, true);
      LiftPart_SetReversed(owner, lift, true);
    }
    return;
  }
  if (node == current->endNode) {
    if (lift->pathTime < 1.0f) {
      LiftPart_SetMoving(owner, lift, true);
      LiftPart_SetReversed(owner, lift, false);
    } else {
      LiftPart_SetMoving(owner, lift, false);
    }
    return;
  }
  // Forward, then backward along the chain. A chain has at most as many
  // links as the set has splines, so a ring without the node ends when the
  // walk has taken that many steps or is back at the current spline.
  const uint32_t limit = LiftPathService_Get()->SplineCount();
  LiftSpline* c = current;
  for (uint32_t i = 0; i < limit; ++i) {
    // On splines A to B, B to C and C to D, a lift on the first with target D finds it in two
    // steps and goes forward. Forward is searched first, so in a ring it wins even where backward
    // is shorter.
    c = LiftSplineAtNode(c->endNode, false);
    if (!c || c == current) break;
    if (c->endNode == node) {
      LiftPart_SetMoving(owner, lift, true);
      LiftPart_SetReversed(owner, lift, false);
      return;
    }
  }
  c = current;
  for (uint32_t i = 0; i < limit; ++i) {
    c = LiftSplineAtNode(c->startNode, true);
    if (!c || c == current) break;
    if (c->startNode == node) {
      LiftPart_SetMoving(owner, lift, true);
      LiftPart_SetReversed(owner, lift, true);
      return;
    }
  }
}

// ---- links, restart, announce ---------------------------------------------------------

void LiftPart_BlockLinksAtStop(PhysicalObject* lift, bool block) {
  if (block) {
    PhysicalObject_BeginLinkScan();
    // The flag is raised just for the scan that UpdateBlockedLinks makes and lowered again before
    // the scan ends.
    PhysicalObject_SetNetFlags(lift, lift->netFlags | kPhysNetBlocksLinks);
    lift->UpdateBlockedLinks();
    PhysicalObject_SetNetFlags(lift, lift->netFlags & ~kPhysNetBlocksLinks);
    PhysicalObject_EndLinkScan();
  }
  PhysicalObject_SetLinksBlocked(lift, block);
}

void LiftPart_Restart(PhysicalObject* owner, LiftPart* lift) {
  // The qualified name calls the base version directly; a virtual call would run the lift's own
  // override instead.
  owner->PhysicalObject::InitialiseState();
  if (owner->handle && LiftBodyOf(owner->handle)) PhysicsHandle_MakeCarrier(owner->handle);
  if (!(lift->liftFlags & kLiftBlockLinksAtRest)) return;
  LiftSpline* spline = LiftSpline_FindByGuid(lift->splineGuid);
  if (!spline) return;
  // A path time of practically 0 means the lift rests at the start node; any larger value selects
  // the end node.
  LiftNode* node = LiftNode_FindByGuid(lift->pathTime < 0.000001f ? spline->startNode : spline->endNode);
  if (node && (node->nodeFlags & kLiftNodeBlocksLinks)) LiftPart_BlockLinksAtStop(owner, true);
}

void Lift::InitialiseState() { Lift_Restart(this); }

void LiftPart_Announce(PhysicalObject* owner, LiftPart* lift) {
  PhysicalObject_PostNetState(owner);
  // Clearing each due bit once handled keeps a single start or stop from being announced again.
  if (lift->liftFlags & kLiftStartSoundDue) {
    if (lift->startSound != 0) PhysicalObject_Post(owner, 191, &lift->startSound, 4, false);
    lift->liftFlags &= ~kLiftStartSoundDue;
  }
  if (lift->liftFlags & kLiftStopSoundDue) {
    PhysicalObject_Post(owner, 191, &lift->stopSound, 4, false);
    lift->liftFlags &= ~kLiftStopSoundDue;
  }
}

void Lift::NetUpdate() { Lift_Announce(this); }

// ---- saved block ------------------------------------------------------------------------

void LiftPart_Save(PhysicalObject* owner, const LiftPart* lift, ChunkWriter* writer) {
  PhysicsBody* body = LiftBodyOf(owner->handle);
  // The version leads because LiftPart_Load derives the block's length from it. The seven words
  // after it must keep the order of the words array there.
  ChunkWriter_WriteU32(writer, kLiftBlockVersion);
  ChunkWriter_WriteU32(writer, lift->liftFlags);
  ChunkWriter_WriteF32(writer, lift->pathTime);
  ChunkWriter_WriteU32(writer, lift->splineGuid);
  ChunkWriter_WriteU32(writer, lift->targetNode);
  ChunkWriter_WriteU32(writer, body ? uint32_t(body->shapeKind) : 0u);
  ChunkWriter_WriteU32(writer, lift->startSound);
  ChunkWriter_WriteU32(writer, lift->stopSound);
}

bool LiftPart_Load(PhysicalObject* owner, LiftPart* lift, ChunkReader* reader) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(reader, &version, 4)) return false;
  if (version < 2 || version > kLiftBlockVersion) {
    Console_PrintfNarrow("Lift %u: saved block version %u not known", owner->guid, version);
    return false;
  }
  // flags, path time, spline, target, shape kind, then the two sounds.
  uint32_t words[7] = {0, 0, 0, 0, 0, 0, 0};
  // Version 2 has five words, 20 bytes, and later ones seven, 28 bytes. The lift isn't changed
  // until all have been read, so a short block leaves it as it was.
  if (!LiftReadWords(reader, words, version >= 3 ? 7u : 5u)) {
    Console_PrintfNarrow("Lift %u: saved block cut short", owner->guid);
    return false;
  }
  uint32_t flags = words[0];
  if (version == 3) {
    // The active state lived in bit 0x1 of the flags.
    owner->ownState = uint8_t((owner->ownState & ~1u) | (flags & kLiftActiveOld));
    owner->coreFlags &= ~kCoreFlagStateAnnounced;
    flags &= ~kLiftActiveOld;
  }
  lift->liftFlags = flags;
  std::memcpy(&lift->pathTime, &words[1], 4);
  lift->splineGuid = words[2];
  lift->targetNode = words[3];
  // A version 2 block has no sounds, so the lift keeps those it already has.
  if (version >= 3) {
    lift->startSound = words[5];
    lift->stopSound = words[6];
  }
  PhysicsBody* body = LiftBodyOf(owner->handle);
  if (body && int32_t(words[4]) != body->shapeKind) PhysicsHandle_SetShapeKind(owner->handle, int32_t(words[4]));
  // A lift loaded in mid-journey never passes through the start in LiftPart_SetMoving, so its
  // start sound is marked as due here.
  if (lift->liftFlags & kLiftMoving) lift->liftFlags |= kLiftStartSoundDue;
  return true;
}

void Lift::Load(ChunkReader* reader) { Lift_Load(this, reader); }

void Lift::Save(ChunkWriter* writer) { Lift_Save(this, writer); }
