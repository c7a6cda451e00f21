/*
 * Fires a timed area hit from a block. Attach starts the timer, OnEvent passes its event to
 * DamageVolumeBlock_Fire, and that collects bodies, pushes ragdolls and then hands each noted body
 * to HitContainer or HitObject. The transform overrides only set volumeDirty; the placed volume is
 * rebuilt at the next firing that needs it. Since a hit can free bodies and even the block, the
 * last stage works from ids and looks everything up again.
 */
#include "entity/containers/blocks/damage_volume_block.h"

#include <cstring>
#include <new>

#include "entity/containers/blocks/restore_flags.h"
#include "entity/containers/blocks/timed_message_block.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/runtime/container_runtime.h"
#include "entity/core/entity_set.h"
#include "entity/core/explosion_definition.h"
#include "entity/objects/physical/physical_object.h"
#include "physics/bodies/physics_body.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/world/broadphase.h"

namespace {

const DamageVolumeDefinition* DamageVolumeDef(const DamageVolumeBlock* b) {
  return static_cast<const DamageVolumeDefinition*>(b->definition);
}

Vec3 DamageVolumeV3(const Vec4& v) { return Vec3{v.x, v.y, v.z}; }

// The body must have a shape; callers test that first. The body's rows serve as the box axes.
OrientedBox DamageVolumeBodyBox(const PhysicsBody* b) {
  OrientedBox box;
  box.halfExtents = Vec4_FromVec3(b->shape->halfExtents);
  box.centre = b->centre;
  for (int k = 0; k < 3; ++k) box.axes[k] = b->rows[k];
  return box;
}

// Where the pushed ragdoll stands: its root bone, else the middle of its pose.
Vec3 DamageVolumeRagdollPosition(const RagdollInstance* r) {
  if (r->bones && r->boneCount > 0) return DamageVolumeV3(r->bones[0].position);
  return Aabb_Centre(r->poseBox);
}

// Boxes that merely touch count as meeting.
bool DamageVolumeBoxesMeet(const Aabb& a, const Aabb& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY && a.minZ <= b.maxZ &&
         b.minZ <= a.maxZ;
}

// A body the volume hit, noted before any hit is handed out (a hit may
// release bodies and blocks).
struct DamageVolumeHit {
  // The owner is kept beside the id so that a body id now belonging to someone else is recognised
  // and skipped.
  EntityGuid owner;
  int32_t bodyId;
};
// Bodies beyond this many are left out of that firing.
constexpr uint32_t kDamageVolumeMaxHits = 64;

}  // namespace

float DamageVolumeDefinition_Delay(const DamageVolumeDefinition* d) {
  float delay;
  // Here the key field carries the bits of a float, so they are copied, not converted: 0x3F800000
  // means 1 second, whereas a numeric conversion would give about a billion.
  std::memcpy(&delay, &d->damageProfileKey, 4);
  return delay;
}

Vec3 DamageVolume_HitOrigin(const Vec3& centre, const Vec3& blockPosition, const Vec3& direction) {
  // `direction` must have unit length. For a centre at (4,0,0), a block at the origin and
  // direction (0,0,1), the hit comes from (4,0,-4): the distance of 4 is kept, but the push runs
  // along the direction.
  return Vec3_Sub(centre, Vec3_Scale(direction, Vec3_Length(Vec3_Sub(centre, blockPosition))));
}

void BlockVolume_Place(Volume* placed, const Volume* source, const Vec3& position, const Matrix3& rotation) {
  // The target may hold an earlier placement, so it is emptied first; it must therefore not be the
  // source itself. Rotation precedes translation because it turns about the origin and would
  // otherwise swing the position too.
  Volume_Clear(placed);
  Volume_CopyFrom(placed, source);
  Volume_Rotate(placed, rotation);
  Volume_Translate(placed, position);
}

void DamageVolumeBlock::Destroy(uint32_t free) {
  // The volume goes first, because the base call may delete the block.
  Volume_Clear(&volume);
  ContainerBlock::Destroy(free);
}

void DamageVolumeBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  // The comparison has to precede the base call, which overwrites the stored transform; afterwards
  // old and new would always match.
  if (BlockTransform_Changed(position, rotation, p, r)) volumeDirty = 1;
  ContainerBlock::SetTransform(p, r);
}

void DamageVolumeBlock::MoveTo(const Vec3& p, const Matrix3& r) {
  if (BlockTransform_Changed(position, rotation, p, r)) volumeDirty = 1;
  // The base version calls SetTransformNotify virtually, so the change test runs a second time
  // there, harmlessly.
  ContainerBlock::MoveTo(p, r);
}

void DamageVolumeBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  if (BlockTransform_Changed(position, rotation, p, r)) volumeDirty = 1;
  ContainerBlock::SetTransformNotify(p, r, notify);
}

void DamageVolumeBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  // Read before the base call sets the flag, so the first attachment starts the timer and a
  // repeated one doesn't add another.
  const bool first = !(flags & kBlockAttached);
  ContainerBlock::Attach(p, guid);
  if (first && ContainerBlocks_Authoritative()) {
    Block_AddTimer(this, DamageVolumeDefinition_Delay(DamageVolumeDef(this)), kEventDamageVolume);
  }
}

void DamageVolumeBlock::OnEvent(uint32_t eventId) {
  if (eventId == kEventDamageVolume) DamageVolumeBlock_Fire(this);
}

void DamageVolumeBlock_Fire(DamageVolumeBlock* b) {
  // Leaving before the timer is renewed means a hidden block neither hits nor schedules its next
  // firing.
  if (b->flags & kBlockHidden) return;
  const DamageVolumeDefinition* d = DamageVolumeDef(b);
  // The repeat is settled before any hit is dealt, while the block is certain to exist.
  TimedBlock_RepeatOrHide(b, d->repeatInterval, kEventDamageVolume);
  const uint32_t flags = d->damageFlags;
  if (!(flags & (kDamageHitsOthers | kDamageHitsOwnContainer))) return;
  ExplosionDefinition info{};
  ExplosionDefinition_Read(&info, d->settingsKey);
  if (!AreaDamageInfo_RadiiUsable(info, "a damage volume")) return;

  const bool shaped = d->volume.shapeCount > 0;
  const Vec3 at = b->position;
  const Vec3 direction = Matrix3_Column(b->rotation, 2);
  Aabb box;
  if (shaped) {
    if (b->volumeDirty) {
      BlockVolume_Place(&b->volume, &d->volume, b->position, b->rotation);
      b->volumeDirty = 0;
    }
    Volume_GetBounds(&b->volume, &box);
  } else {
    const float r = d->radius;
    // The box only narrows the search: a radius of 2 at x = 10 spans 8 to 12, and its corners lie
    // outside the sphere tested below.
    box = Aabb{at.x - r, at.x + r, at.y - r, at.y + r, at.z - r, at.z + r};
  }

  DamageVolumeHit hits[kDamageVolumeMaxHits];
  uint32_t hitCount = 0;
  BodyList bodies;
  Physics_CollectBodiesInBoxNow(&bodies, box, false, true, true);
  for (BodyListNode* n = bodies.head; n && hitCount < kDamageVolumeMaxHits; n = n->next) {
    const PhysicsBody* body = n->body;
    const EntityGuid owner = body->owner;
    if (owner == kPhysicsOwnerNone) continue;
    const bool own = owner == b->objectGuid;
    // The block's own container and all other owners are switched by separate flags.
    if (own ? !(flags & kDamageHitsOwnContainer) : !(flags & kDamageHitsOthers)) continue;
    bool inside;
    if (shaped) {
      // A body without a shape is tested by its axis-aligned box instead.
      inside = body->shape ? Volume_IntersectsOrientedBox(&b->volume, DamageVolumeBodyBox(body))
                           : Volume_IntersectsBox(&b->volume, body->box);
    } else {
      // Only the body's origin counts here, so a large body whose edge reaches into the radius is
      // not hit.
      inside = Vec3_DistanceSq(DamageVolumeV3(body->origin), at) <= d->radius * d->radius;
    }
    if (inside) hits[hitCount++] = DamageVolumeHit{owner, body->id};
  }
  BodyList_Free(&bodies);

  // Ragdolls first: the hits below may release this block.
  RagdollPtrArray ragdolls;
  RagdollPool_CollectInBox(&ragdolls, box);
  for (uint32_t i = 0; i < ragdolls.count; ++i) {
    RagdollInstance* r = ragdolls.items[i];
    // Without shapes, ragdolls are matched against the whole box, not the sphere. No owner is
    // tested, so either target flag is enough for them to be pushed.
    if (shaped ? !Volume_IntersectsBox(&b->volume, r->poseBox) : !DamageVolumeBoxesMeet(r->poseBox, box)) continue;
    // Distance from the block sets the strength, while the block's third axis sets the direction.
    const float impulse = ExplosionDefinition_Push(&info, Vec3_Length(Vec3_Sub(DamageVolumeRagdollPosition(r), at)));
    const Vec3 v = Vec3_Scale(direction, impulse);
    RagdollInstance_AddVelocity(r, Vec4{v.x, v.y, v.z, 0.0f});
  }
  RagdollPtrArray_Free(&ragdolls);

  BlockOwner* blockOwner = b->blockOwner;
  // The reference is taken while the block exists, so later checks can go through the registry
  // without reading a freed block.
  const BlockRef self{uint32_t(blockOwner ? blockOwner->ownerId : -1), uint32_t(b->path), 0};
  for (uint32_t i = 0; i < hitCount; ++i) {
    // `b` is only compared here, not dereferenced, and the remaining hits are dropped once it no
    // longer resolves to itself.
    if (BlockRef_Resolve(self) != b) return;  // a hit released the block
    const PhysicsBody* body = Physics_GetBody(hits[i].bodyId);
    // An earlier hit may have removed this body or passed its id to another owner.
    if (!body || body->owner != hits[i].owner) continue;
    // Containers are looked up first; an owner that is neither a container nor a physical object
    // gets no hit.
    if (Entity* container = ContainerEntity_FindByGuid(hits[i].owner, true)) {
      b->HitContainer(info, direction, container, body);
    } else if (PhysicalObject* object = PhysicalObject_FindByGuid(hits[i].owner)) {
      b->HitObject(info, direction, object, body);
    }
  }
}

void DamageVolumeBlock::HitContainer(const ExplosionDefinition& info, const Vec3& direction, Entity* container,
                                     const PhysicsBody* body) {
  const Vec3 origin = DamageVolume_HitOrigin(DamageVolumeV3(body->centre), position, direction);
  ContainerHitPayload payload;
  payload.sourceGuid = 999;
  payload.damageKey = info.definitionKey;
  // The body id goes along so the hit names the body struck, not just the container.
  Container_ApplyHit(container, origin, direction, payload, info, body->owner, body->id);
}

void DamageVolumeBlock::HitObject(const ExplosionDefinition& info, const Vec3& direction, PhysicalObject* object,
                                  const PhysicsBody* body) {
  const Vec3 origin = DamageVolume_HitOrigin(DamageVolumeV3(body->centre), position, direction);
  // The object receives no direction, only the shifted origin; that point lies straight behind the
  // body's centre, so a push away from it follows the block's axis.
  object->ApplyRadialPush(origin, Vec3{0, 0, 0}, info, 999);
}

ContainerBlock* DamageVolumeBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  if (!d || d->typeId != kBlockType_DamageVolume) return nullptr;
  auto* b = new (std::nothrow) DamageVolumeBlock(d, owner);
  // The restore rule needs an existing block, so a failed allocation skips it and returns null.
  if (b) ContainerBlock_ApplyRestoreRule(b, (static_cast<DamageVolumeDefinition*>(d)->damageFlags & kDamageRestoreHidden) != 0);
  return b;
}
