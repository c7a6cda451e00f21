/*
 * Feeds two kinds of renderer objects from block definitions: one is addressed by id and looked up
 * at each use, the other held by pointer. Attach allocates the object and an optional tint
 * listener, SetTransform copies the definition in, and later moves update the placement alone. The
 * tint routines compute from the definition's colours, not from the last result. Destroy first
 * makes the object forget its listener, then gives the object back and deletes the listener. A
 * block without an object still passes its calls on to the container base.
 */
#include "entity/containers/blocks/render_block.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "animation/model/object_lookup.h"
#include "animation/services/camera_service.h"
#include "render/scene/lights/light_shaft_record.h"
#include "entity/containers/blocks/tint_listener.h"
#include "entity/containers/definitions/definition_types.h"
#include "foundation/containers/id_pool.h"
#include "resources/textures/texture_streaming.h"

namespace {

// Either bit is enough to call for a listener; the tint routines then check the two bits one by
// one.
constexpr uint32_t kRenderDefTint = kRenderDefTintColour | kRenderDefTintIntensity;

const RenderParams& RenderParamsOf(const RenderBlock* b) {
  return static_cast<const RenderDefinition*>(b->definition)->params;
}

const RangedRenderDefinition* RangedDefinitionOf(const RangedRenderBlock* b) {
  return static_cast<const RangedRenderDefinition*>(b->definition);
}

// An id of -1 means no record. Callers must test the result, since a lookup may also come back
// null.
VisRecord* RenderRecordOf(const RenderBlock* b) {
  return b->recordId == -1 ? nullptr : VisRecordPool_GetById(nullptr, b->recordId);
}

void RenderSetFlag(uint32_t* flags, uint32_t bit, bool on) {
  if (on) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

// Writes on every call, with no movement threshold. The record gets the third column of the
// rotation as its direction, not the whole matrix.
void RenderPlaceRecord(RenderBlock* b, const Vec3& p, const Matrix3& r) {
  if (VisRecord* record = RenderRecordOf(b)) {
    record->position = p;
    record->direction = Matrix3_Column(r, 2);
  }
}

// A texture key stored in a float word.
int32_t RangedTextureSlot(float word) {
  // The bits are copied because a numeric conversion would change the key: 0x3F800000 reads as
  // 1.0f and would turn into 1. Key 0 gives slot -1.
  uint32_t key;
  std::memcpy(&key, &word, 4);
  return key ? TextureStreaming_FindSlot(key) : -1;
}

void RangedPlace(RangedRenderBlock* b, const Vec3& p, const Matrix3& r) {
  LightShaftObject* o = b->object;
  if (!o) return;
  // Moves shorter than about 0.001 are not taken over by themselves. The previous position changes
  // only with a real move, so a pure turn leaves it alone, and the bounds are updated after
  // either.
  if (Vec3_DistanceSq(p, o->position) >= 1e-6f) {
    o->previousPosition = o->position;
    o->position = p;
  } else if (!Matrix3_Differs(o->rotation, r)) {
    return;
  }
  o->rotation = r;
  SceneService_Get()->VisObject_UpdateBounds(o);
}

}  // namespace

// ---- RenderBlock ------------------------------------------------------------------

void RenderBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  // Taken before the base call, so that only the first attach allocates a record.
  const bool first = !(flags & kBlockAttached);
  ContainerBlock::Attach(p, guid);
  if (!first) return;
  SceneService* scene = SceneService_Get();
  IdPool* pool = scene->VisRecordPool();
  recordId = pool ? IdPool_Allocate(pool) : -1;
  VisRecord* record = RenderRecordOf(this);
  if (!record) {
    // Covers a missing pool, a full one and an id without a record alike; from here on the block
    // counts as having none.
    recordId = -1;
    return;
  }
  *record = VisRecord{};
  // The record has just been reset to defaults, which clears whatever an earlier user of the slot
  // left, and the pool is told of the new entry.
  scene->VisRecordPool_MarkChanged();
  if (RenderParamsOf(this).flags & kRenderDefTint) {
    delete tintListener;
    tintListener = new (std::nothrow) TintListener(this, &RenderBlock_ApplyTint);
    // Null if the listener could not be allocated; the record then simply has no tint source.
    record->tintListener = tintListener;
  }
}

void RenderBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  if (VisRecord* record = RenderRecordOf(this)) {
    const RenderParams& params = RenderParamsOf(this);
    RenderPlaceRecord(this, p, r);
    record->textureSlot = TextureStreaming_FindSlot(params.textureKey);
    record->scale = params.valueA;
    record->value = params.valueB;
    RenderSetFlag(&record->flags, kVisRecordFlag3, (params.flags & kRenderDefRecordFlag3) != 0);
    RenderSetFlag(&record->flags, kVisRecordFlag1, (params.flags & kRenderDefRecordFlag1) != 0);
    // Out-of-range colours are cut, not rejected: 250 is stored as 100 and -1 as 0.
    for (int i = 0; i < 3; ++i) record->colour[i] = std::clamp(params.colour[i], 0.0f, kRenderColourMax);
    // Brings the record's hidden flag in line for a block that is already disabled, provided its
    // definition asks for hiding.
    if (!(flags & kBlockEnabled)) SetEnabled(false);
  }
  ContainerBlock::SetTransform(p, r);
}

void RenderBlock::MoveTo(const Vec3& p, const Matrix3& r) {
  RenderPlaceRecord(this, p, r);
  ContainerBlock::SetTransformNotify(p, r, true);
}

void RenderBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  // Only a carried block moves its record here; MoveTo does so in every case and then calls the
  // base directly.
  if (flags & kBlockCarried) RenderPlaceRecord(this, p, r);
  ContainerBlock::SetTransformNotify(p, r, notify);
}

void RenderBlock::SetEnabled(bool on) {
  ContainerBlock::SetEnabled(on);
  VisRecord* record = RenderRecordOf(this);
  if (record && (RenderParamsOf(this).flags & kRenderDefEnabledHides)) {
    // The flag has the opposite sense of the switch: enabled clears it, disabled sets it.
    RenderSetFlag(&record->flags, kVisRecordHidden, !on);
  }
}

void RenderBlock_ApplyTint(ContainerBlock* block, void* target) {
  auto* b = static_cast<RenderBlock*>(block);
  auto* record = static_cast<VisRecord*>(target);
  const RenderParams& params = RenderParamsOf(b);
  if (!record || !(params.flags & kRenderDefTint)) return;
  TintRecord tint;
  if (!BlockTint_Ask(b, &tint)) return;
  // A missing flag counts as factor 1. A colour of 0.5 with intensity 2 and red 0.5 gives 0.5 with
  // both flags and 1.0 with intensity alone.
  const float intensity = (params.flags & kRenderDefTintIntensity) ? tint.intensity : 1.0f;
  const float parent[3] = {tint.red, tint.green, tint.blue};
  for (int i = 0; i < 3; ++i) {
    record->colour[i] = params.colour[i] * intensity * ((params.flags & kRenderDefTintColour) ? parent[i] : 1.0f);
  }
}

void RenderBlock::Destroy(uint32_t free) {
  // Must come before the removal and the delete below, so the record never names a deleted
  // listener.
  if (VisRecord* record = RenderRecordOf(this)) record->tintListener = nullptr;
  if (recordId != -1) SceneService_Get()->VisibilityRemoveObject(&recordId);
  // Set here whatever the removal does with the id, so later lookups find no record.
  recordId = -1;
  delete tintListener;
  tintListener = nullptr;
  ContainerBlock::Destroy(free);
}

// ---- RangedRenderBlock ------------------------------------------------------------

void RangedRenderBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  const bool first = !(flags & kBlockAttached);
  ContainerBlock::Attach(p, guid);
  if (!first) return;
  SceneService* scene = SceneService_Get();
  // An object left from an earlier attach is detached from its listener and released before a new
  // one is taken.
  if (object) {
    object->ownerLink = nullptr;
    scene->VisObjectPool_Release(object->id);
    object = nullptr;
  }
  const int32_t id = scene->VisObjectPool_Allocate();
  LightShaftObject* o = id == -1 ? nullptr : scene->VisObjectPool_Get(id);
  if (!o) return;
  // Construction comes first, so the id, position and enabled values written next are not
  // overwritten by it. The id is kept in the object because releasing it needs that id.
  scene->VisObject_Construct(o);
  o->id = id;
  o->position = o->previousPosition = Vec3{0, 0, 0};
  o->enabled = true;
  // Set only once the object is usable; on a failed allocation the member stays null and the other
  // methods skip the object.
  object = o;
  scene->VisObjectPool_MarkChanged();
  const RangedRenderDefinition* d = RangedDefinitionOf(this);
  if (d && (d->params.flags & kRenderDefTint)) {
    delete tintListener;
    tintListener = new (std::nothrow) TintListener(this, &RangedRenderBlock_ApplyTint);
    o->ownerLink = tintListener;
  }
}

void RangedRenderBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  const RangedRenderDefinition* d = RangedDefinitionOf(this);
  if (LightShaftObject* o = object; o && d) {
    // The start set supplies the near end and the end set the far end, value by value.
    o->nearRadius = d->start.a;
    o->farRadius = d->end.a;
    o->nearDistance = d->start.b;
    o->farDistance = d->end.b;
    std::memcpy(o->nearColour, d->start.colour, sizeof o->nearColour);
    std::memcpy(o->farColour, d->end.colour, sizeof o->farColour);
    o->textureSlot[0] = RangedTextureSlot(d->start.c);
    o->textureSlot[1] = RangedTextureSlot(d->end.c);
    o->textureTiling[0] = d->start.d;
    o->textureTiling[1] = d->end.d;
    o->textureScroll[0] = d->start.e;
    o->textureScroll[1] = d->end.e;
    o->fadeOutStart = d->bodyValues[0];
    o->fadeOutRange = d->bodyValues[1];
    o->fadeInDistance = d->bodyValues[2];
    o->fadeInRange = d->bodyValues[3];
    o->glowTextureSlot = d->params.textureKey ? TextureStreaming_FindSlot(d->params.textureKey) : -1;
    o->glowWidth = d->bodyValues[4];
    o->glowFacing = d->params.valueA;
    o->glowHeight = d->params.valueB;
    std::memcpy(o->glowColour, d->params.colour, sizeof o->glowColour);
    // Copies the whole flare set, including its texture key, so the slot has to be written into
    // that field afterwards.
    o->flare = d->detail;
    // The flare's texture key gives way to its texture slot.
    o->flareTextureSlot = d->detail.textureHash ? TextureStreaming_FindSlot(d->detail.textureHash) : -1;
    // The field is unsigned, so slot -1 is held as 0xFFFFFFFF.
    o->flare.textureHash = uint32_t(o->flareTextureSlot);
    // Placed last, so that a bounds update finds the new radii and distances already in the
    // object.
    RangedPlace(this, p, r);
    if (!(flags & kBlockEnabled)) SetEnabled(false);
  }
  ContainerBlock::SetTransform(p, r);
}

void RangedRenderBlock::MoveTo(const Vec3& p, const Matrix3& r) {
  RangedPlace(this, p, r);
  ContainerBlock::SetTransformNotify(p, r, true);
}

void RangedRenderBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  if (flags & kBlockCarried) RangedPlace(this, p, r);
  ContainerBlock::SetTransformNotify(p, r, notify);
}

void RangedRenderBlock::SetEnabled(bool on) {
  ContainerBlock::SetEnabled(on);
  const RangedRenderDefinition* d = RangedDefinitionOf(this);
  // Without the definition's flag the object's own switch stays as it is, whatever the block's
  // state.
  if (object && d && (d->params.flags & kRenderDefEnabledHides)) object->enabled = on;
}

void RangedRenderBlock_ApplyTint(ContainerBlock* block, void* target) {
  auto* b = static_cast<RangedRenderBlock*>(block);
  auto* o = static_cast<LightShaftObject*>(target);
  const RangedRenderDefinition* d = RangedDefinitionOf(b);
  if (!o || !d || !(d->params.flags & kRenderDefTint)) return;
  TintRecord tint;
  if (!BlockTint_Ask(b, &tint)) return;
  const float a = (d->params.flags & kRenderDefTintIntensity) ? tint.intensity : 1.0f;
  const bool colour = (d->params.flags & kRenderDefTintColour) != 0;
  // The tint goes into a separate scale, leaving the near and far colours as SetTransform wrote
  // them.
  o->colourScale[0] = a * (colour ? tint.red : 1.0f);
  o->colourScale[1] = a * (colour ? tint.green : 1.0f);
  o->colourScale[2] = a * (colour ? tint.blue : 1.0f);
  o->colourScale[3] = 1.0f;
  if (o->glowTextureSlot > 0) {
    // The glow has the scale multiplied into its colour, from the defined one each time. A defined
    // 0.8 with intensity 0.5 and red 0.5 has scale 0.25 and becomes 0.2.
    for (int i = 0; i < 3; ++i) o->glowColour[i] = d->params.colour[i] * o->colourScale[i];
    o->glowColour[3] = 1.0f;
  }
}

void RangedRenderBlock::Destroy(uint32_t free) {
  if (object) {
    // The link is cut before the release and before the listener is deleted, so the pooled object
    // keeps no pointer to it.
    object->ownerLink = nullptr;
    SceneService_Get()->VisObjectPool_Release(object->id);
    object = nullptr;
  }
  delete tintListener;
  tintListener = nullptr;
  ContainerBlock::Destroy(free);
}

ContainerBlock* RenderBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  return new (std::nothrow) RenderBlock(d, owner);
}

// Gives null when the allocation fails; the renderer object itself is not taken until Attach.
ContainerBlock* RangedRenderBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  return new (std::nothrow) RangedRenderBlock(d, owner);
}
