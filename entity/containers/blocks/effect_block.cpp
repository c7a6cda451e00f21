/*
 * Ties one particle effect to a container block through a spawn event that can queue its own
 * successor. The block holds the running effect by id alone, so the id is looked up to learn
 * whether the effect still lives, and update ticks are requested only while there is one to watch.
 * Instance settings are applied by a listener during the spawn call itself, from the definition's
 * placement and the container's box.
 */
#include "entity/containers/blocks/effect_block.h"

#include <cmath>
#include <cstring>
#include <new>

#include "entity/containers/blocks/block_service.h"
#include "entity/containers/blocks/restore_flags.h"
#include "entity/containers/definitions/effect_definition.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/containers/runtime/container_runtime.h"
#include "entity/objects/services/object_services.h"
#include "entity/placed/placed_object.h"
#include "foundation/spatial/oriented_spline.h"
#include "foundation/time/random.h"
#include "render/effects/base/effect_placement.h"
#include "resources/services/render_effects_particles.h"

namespace {

const EffectDefinition* EffectDefinitionOf(const EffectBlock* b) {
  return static_cast<const EffectDefinition*>(b->definition);
}

// Delays come from data: one that is negative or not finite is taken as 0,
// so that the timer queue stays ordered.
float EffectSafeDelay(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

// The word holds the raw bits of a float, so they are copied instead of converted: 0x3F800000
// gives 1 second, and a NaN pattern gives 0.
float EffectStartDelay(const EffectDefinition* d) {
  float seconds;
  std::memcpy(&seconds, &d->wordB, 4);
  return EffectSafeDelay(seconds);
}

// Configures each effect the block starts, before its first update.
class EffectBlockListener : public FxSpawnListener {
 public:
  EffectBlockListener(const EffectPlacement* p, EntityGuid guid) : placement(p), objectGuid(guid) {}
  void OnEffectSpawned(EffectInstance* fx) override {
    uint32_t f = EffectInstance_Flags(fx);
    RuntimeObject* object = Container_FindByGuid(objectGuid, true);
    if (object && object->IsA(kContainerClassId)) {
      // The container's box goes into the effect's six bounds values.
      Aabb box = Aabb_Empty();
      static_cast<PlacedObject*>(object)->GetBounds(&box);
      // The values run min, max for X, then Y, then Z, cut after the third; the two vectors are
      // not box corners.
      EffectInstance_SetCollisionPlane(fx, Vec3{box.minX, box.maxX, box.minY}, Vec3{box.maxY, box.minZ, box.maxZ});
      f |= kEffectFlagPlaneCollision;
    }
    // The two choices exclude each other. With both placement flags set, the second line clears
    // 0x1000 again and 0x2000 wins.
    if (placement->flags & kPfxFlagEffect1000) f = (f & ~0x6800u) | 0x1000u;
    if (placement->flags & kPfxFlagEffect2000) f = (f & ~0x5800u) | 0x2000u;
    const bool path = (placement->flags & kPfxFlagHasPath) && placement->path;
    if (path) f &= ~kEffectFlagOwnBounds;
    EffectInstance_SetFlags(fx, f);
    // Bounds are computed last, once the new flags and the path are both in place.
    if (path) {
      EffectInstance_SetPath(fx, placement->path);
      EffectInstance_ComputeBounds(fx);
    }
  }
  const EffectPlacement* placement;
  EntityGuid objectGuid;
};

}  // namespace

EffectBlock::EffectBlock(BlockDefinition* d, BlockOwner* owner) : ContainerBlock(d, owner) {
  const EffectDefinition* e = EffectDefinitionOf(this);
  ContainerBlock_ApplyRestoreRule(this, e && (e->wordA & kEffectDefRestoreHidden));
}

void EffectBlock_StopTracking(EffectBlock* b) {
  ContainerRuntime_StopUpdates(b);
  b->effectId = 0;
}

void EffectBlock::StopTracking() { EffectBlock_StopTracking(this); }

void EffectBlock_Spawn(EffectBlock* b, const Vec3& position, const Matrix3& rotation) {
  if (Fx_FindEffect(b->effectId)) Fx_QueueSetActive(b->effectId, true);
  // Tracking ends before the early return, so a hidden block or an empty template leaves id 0 and
  // not the old effect's id.
  b->StopTracking();
  const EffectDefinition* d = EffectDefinitionOf(b);
  if (!d || (b->flags & kBlockHidden) || d->placement.templateHash == 0) return;
  const FxTarget* target = d->placement.target.kind != 0 ? &d->placement.target : nullptr;
  EffectBlockListener listener(&d->placement, b->objectGuid);
  const uint32_t id = Fx_SpawnEffect(position, rotation, d->placement.templateHash, target, kContainerEffectKind,
                                     b->objectGuid, &listener);
  if (id == 0) return;
  b->effectId = id;
  // A new effect has missed any earlier SetEnabled call. Repeating it, after effectId is set,
  // hides the effect when the definition asks for that.
  if (!(b->flags & kBlockEnabled)) b->SetEnabled(false);
  ContainerRuntime_RequestUpdate(b);
}

void EffectBlock::Destroy(uint32_t free) {
  if (Fx_FindEffect(effectId)) {
    if (ContainerBlocks_Rebuilding()) {
      Fx_QueueSetActive(effectId, false);
    } else {
      Fx_QueueSetActive(effectId, true);
      StopTracking();
    }
  } else {
    StopTracking();
  }
  ContainerBlock::Destroy(free);
}

void EffectBlock::SetEnabled(bool on) {
  ContainerBlock::SetEnabled(on);
  const EffectDefinition* d = EffectDefinitionOf(this);
  if (d && (d->wordA & kEffectDefEnabledHides) && Fx_FindEffect(effectId)) {
    RenderEffectsParticles_Get()->QueueSetHidden(effectId, !on);
  }
}

// The mark makes the next SetTransformNotify go through even if the transform equals the stored
// one.
void EffectBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  moved = 1;
  ContainerBlock::SetTransform(p, r);
}

void EffectBlock::MoveTo(const Vec3& p, const Matrix3& r) {
  moved = 1;
  SetTransformNotify(p, r, true);
}

void EffectBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  if (!moved && !BlockTransform_Changed(position, rotation, p, r)) return;
  if (flags & kBlockCarried) RenderEffectsParticles_Get()->SetEffectTransform(effectId, p, r, moved);
  moved = 0;
  ContainerBlock::SetTransformNotify(p, r, notify);
}

void EffectBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  // Read before the base call, which may change the flags; a later attach must not queue a second
  // chain of spawn timers.
  const bool first = !(flags & kBlockAttached);
  ContainerBlock::Attach(p, guid);
  const EffectDefinition* d = EffectDefinitionOf(this);
  if (first && d) Block_AddTimer(this, EffectStartDelay(d), kEventEffectSpawn);
}

void EffectBlock::OnEvent(uint32_t eventId) {
  if (eventId != kEventEffectSpawn) return;
  EffectBlock_Spawn(this, position, rotation);
  const EffectDefinition* d = EffectDefinitionOf(this);
  if (!d || !(d->placement.maxRestartDelay > 0.0f)) return;
  const float low = d->placement.minRestartDelay;
  const float pause = low + Random_Float01() * (d->placement.maxRestartDelay - low);
  Block_AddTimer(this, EffectSafeDelay(pause), kEventEffectSpawn);
}

// Polls for the effect's end, and then takes the block out of the updates.
void EffectBlock::Update(float /*dt*/) {
  if (!Fx_FindEffect(effectId)) StopTracking();
}

ContainerBlock* EffectBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  return new (std::nothrow) EffectBlock(d, owner);
}
