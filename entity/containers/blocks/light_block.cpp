/*
 * Turns light definitions, stored as raw 32-bit words, into live pool lights for two block kinds
 * that share one life cycle. Attach obtains the light and, when tinting is asked for, a listener;
 * SetTransform writes the definition into the light; later moves touch placement only. The tint
 * routines start again from the definition's values, so repeated tints do not multiply up. Without
 * a light the container part of each call still runs. SetTransform overwrites tinted values and
 * enabled-state changes, so it applies the disabled state again at its end.
 */
#include "entity/containers/blocks/light_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "entity/containers/blocks/tint_listener.h"
#include "entity/containers/definitions/definition_types.h"
#include "foundation/math/quat.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_volume.h"
#include "resources/textures/texture_streaming.h"

namespace {

// The light definition's words.
enum LightWord : uint32_t {
  kLightWordKeyA = 0,
  kLightWordKeyB = 1,
  // Used twice: as the field of view, and as the second cone angle of a round projector, whose
  // first is kLightWordAngleB.
  kLightWordAngleA = 2,
  kLightWordNear = 3,
  kLightWordRadius = 4,
  kLightWordOrthoHalfSize = 5,
  kLightWordColour = 6,  // three
  kLightWordAngleB = 9,
  kLightWordFalloff = 10,
  kLightWordFalloffExponent = 11,
  kLightWordScroll = 12,  // scroll u, v, wave u, v
  kLightWordTiling = 16,  // two
  kLightWordAspect = 18,
  kLightWordFadeStart = 20,
  kLightWordFadeLength = 21,
};

// The box-light definition's words.
enum BoxLightWord : uint32_t {
  kBoxWordColour = 0,  // three
  kBoxWordRadius = 3,
  // Copied in one piece into an Aabb, so these six words must keep the order of that struct's
  // members.
  kBoxWordBox = 4,          // min x, max x, min y, max y, min z, max z
  kBoxWordBoxRotation = 10,  // quaternion x, y, z, w
  kBoxWordInnerAngle = 14,
  kBoxWordOuterAngle = 15,
  kBoxWordTextureA = 16,
  kBoxWordTextureB = 17,
  kBoxWordTextureScale = 18,
  kBoxWordFalloff = 19,
  kBoxWordFalloffExponent = 20,
  kBoxWordFlags = 21,
  kBoxWordFadeStart = 22,
  kBoxWordFadeLength = 23,
};

// Copies the bits and converts nothing: the word 0x3F800000 comes back as 1.0f, where a numeric
// cast would give 1065353216.0f.
float LightWordFloat(const uint32_t* words, uint32_t i) {
  float f;
  std::memcpy(&f, &words[i], 4);
  return f;
}

// Key 0 means no texture and becomes slot -1 without a lookup.
int32_t LightTextureSlot(uint32_t key) { return key ? TextureStreaming_FindSlot(key) : -1; }

void LightSetBit(uint32_t* flags, uint32_t bit, bool on) {
  if (on) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

// The cast is unchecked, so the block must have been created with a light definition.
const LightDefinition* LightDefinitionOf(const LightBlock* b) {
  return static_cast<const LightDefinition*>(b->definition);
}

const BoxLightDefinition* BoxDefinitionOf(const BoxLightBlock* b) {
  return static_cast<const BoxLightDefinition*>(b->definition);
}

// The mode word lies in the same word array as the LightWord values, under its own index constant.
uint32_t LightModeOf(const LightBlock* b) { return LightDefinitionOf(b)->words[kLightBodyModeWord]; }
uint32_t BoxFlagsOf(const BoxLightBlock* b) { return BoxDefinitionOf(b)->words[kBoxWordFlags]; }

// The light leaves the block: it stops naming the listener as its owner
// first, since a release while the set is locked only marks it and the
// pool keeps the record (and its owner) until the frame's scene is drawn.
void LightDrop(Light** light, TintListener** listener) {
  if (*light) {
    (*light)->owner = nullptr;
    Light_Release(*light);
    *light = nullptr;
  }
  // Deleted after the light has stopped naming it, so a light whose release is deferred holds no
  // dangling owner. A null listener is fine here.
  delete *listener;
  *listener = nullptr;
}

// A new light at the first attach; null while the set is locked.
Light* LightTake(ContainerBlock* b, Light** light, TintListener** listener, bool withListener, BlockTintFn tint) {
  LightDrop(light, listener);
  // The previous light is already dropped at this point, so a locked set leaves the block with no
  // light at all, not with its old one.
  if (LightSetLocked()) return nullptr;
  *light = Light_Create();
  if (!*light) return nullptr;
  (*light)->boundsValid = 0;
  // If this allocation fails the owner is null and the light still works, only without tint.
  if (withListener) {
    *listener = new (std::nothrow) TintListener(b, tint);
    (*light)->owner = *listener;
  }
  return *light;
}

// Shifts the definition's box, given relative to the block, to the block's position. With x from
// -2 to 3 and the block at x = 10 the result runs from 8 to 13. The block's rotation is not
// applied to these extents; it goes into the separate clip rotation.
Aabb BoxLightClipBox(const BoxLightDefinition* d, const Vec3& at) {
  Aabb box;
  std::memcpy(&box, &d->words[kBoxWordBox], sizeof box);
  box.minX += at.x;
  box.maxX += at.x;
  box.minY += at.y;
  box.maxY += at.y;
  box.minZ += at.z;
  box.maxZ += at.z;
  return box;
}

Quat BoxLightClipRotation(const BoxLightDefinition* d, const Matrix3& rotation) {
  Quat turn, boxTurn, out;
  Matrix3_ToQuat(&turn, rotation);
  std::memcpy(&boxTurn, &d->words[kBoxWordBoxRotation], sizeof boxTurn);
  // The output is the middle argument; the block's turn is the first factor and the box's own turn
  // the second.
  Quat_Mul(turn, &out, boxTurn);
  return out;
}

void ProjectorPlace(LightBlock* b, const Vec3& p, const Matrix3& r) {
  Light* l = b->light;
  if (!l) return;
  // A move counts from a distance of about 0.001. Smaller ones leave the stored position alone, so
  // slow drift adds up against it: with steps of 0.0006 the first gives 3.6e-7 and is skipped, the
  // second lies 0.0012 away, gives 1.44e-6 and is taken.
  if (Vec3_DistanceSq(p, l->position) >= 1e-6f) {
    l->position = p;
  } else if (!Matrix3_Differs(l->orientation, r)) {
    // Neither position nor rotation changed enough, so the frustum update is saved.
    return;
  }
  l->orientation = r;
  Light_UpdateProjectorFrustum(l);
}

// Position and rotation are handled apart, unlike for the projector: a move invalidates the bounds
// and shifts the clip box, while a turn renews the clip rotation alone. The clip data is refreshed
// only if SetTransform has set the clip bit on the light.
void BoxLightPlace(BoxLightBlock* b, const Vec3& p, const Matrix3& r) {
  Light* l = b->light;
  if (!l) return;
  const bool clip = (l->flags & kLightBitClipBox) != 0;
  if (Vec3_DistanceSq(p, l->position) >= 1e-6f) {
    l->position = p;
    l->boundsValid = 0;
    if (clip) l->clipBox = BoxLightClipBox(BoxDefinitionOf(b), p);
  }
  if (Matrix3_Differs(l->orientation, r)) {
    l->orientation = r;
    if (clip) l->clipBoxRotation = BoxLightClipRotation(BoxDefinitionOf(b), r);
  }
}

}  // namespace

// ---- LightBlock -----------------------------------------------------------------

void LightBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  // Read before the base call, so the decision rests on the state before this attach.
  const bool first = !(flags & kBlockAttached);
  ContainerBlock::Attach(p, guid);
  if (!first) return;
  // A block that gets no light here is not served later by SetTransform or a move, since Attach is
  // the one place that takes a light.
  if (Light* l = LightTake(this, &light, &tintListener, (LightModeOf(this) & kLightModeTint) != 0,
                           &LightBlock_ApplyTint)) {
    l->flags |= kLightBitProjector;
  }
}

void LightBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  if (Light* l = light) {
    const LightDefinition* d = LightDefinitionOf(this);
    const uint32_t* w = d->words;
    const uint32_t mode = w[kLightBodyModeWord];
    l->projectorTexture = LightTextureSlot(w[kLightWordKeyA]);
    l->projectorTexture2 = LightTextureSlot(w[kLightWordKeyB]);
    l->fieldOfView = LightWordFloat(w, kLightWordAngleA);
    l->nearDistance = LightWordFloat(w, kLightWordNear);
    l->radius = LightWordFloat(w, kLightWordRadius);
    l->orthoHalfSize = LightWordFloat(w, kLightWordOrthoHalfSize);
    // Back to neutral: the intensity has no definition word here and is otherwise written by the
    // tint routine.
    l->projectorIntensity = 1.0f;
    for (uint32_t i = 0; i < 3; ++i) l->colour[i] = LightWordFloat(w, kLightWordColour + i);
    l->falloffScale = BlockLight_FalloffScale(LightWordFloat(w, kLightWordFalloff));
    l->falloffExponent = LightWordFloat(w, kLightWordFalloffExponent);
    l->scrollRateU = LightWordFloat(w, kLightWordScroll);
    l->scrollRateV = LightWordFloat(w, kLightWordScroll + 1);
    l->waveAmplitudeU = LightWordFloat(w, kLightWordScroll + 2);
    l->waveAmplitudeV = LightWordFloat(w, kLightWordScroll + 3);
    l->textureTilingU = LightWordFloat(w, kLightWordTiling);
    l->textureTilingV = LightWordFloat(w, kLightWordTiling + 1);
    l->aspect = LightWordFloat(w, kLightWordAspect);
    LightSetBit(&l->flags, kLightBitRoundProjector, (mode & kLightModeRound) != 0);
    LightSetBit(&l->flags, kLightBitOrthographic, (mode & kLightModeOrthographic) != 0);
    if (mode & kLightModeRound) {
      Light_SetSpotCone(l, LightWordFloat(w, kLightWordAngleB), LightWordFloat(w, kLightWordAngleA));
    } else {
      // Written for the non-round case too, so a cone from an earlier fill does not remain.
      l->spotCosOuter = 0.0f;
      l->spotScale = 1.0f;
    }
    l->fadeStart = LightWordFloat(w, kLightWordFadeStart);
    l->fadeLength = LightWordFloat(w, kLightWordFadeLength);
    l->interaction = d->interaction;
    l->position = p;
    l->orientation = r;
    // Comes after the angles, distances, flags and placement, so the frustum is updated from the
    // new values.
    Light_UpdateProjectorFrustum(l);
    // The fill has just restored the fade and interaction values that a disabled block had
    // cleared, so the disabled state is applied again.
    if (!(flags & kBlockEnabled)) SetEnabled(false);
  }
  ContainerBlock::SetTransform(p, r);
}

void LightBlock::MoveTo(const Vec3& p, const Matrix3& r) {
  ProjectorPlace(this, p, r);
  // Calls the base version by name: the override would place the light a second time for a carried
  // block.
  ContainerBlock::SetTransformNotify(p, r, true);
}

void LightBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  // The light follows this path only for a carried block; MoveTo places it without that condition.
  if (flags & kBlockCarried) ProjectorPlace(this, p, r);
  ContainerBlock::SetTransformNotify(p, r, notify);
}

void LightBlock::SetEnabled(bool on) {
  ContainerBlock::SetEnabled(on);
  // Without the mode bit the light keeps shining while the block is disabled.
  if (!light || !(LightModeOf(this) & kLightModeEnabledFades)) return;
  const LightDefinition* d = LightDefinitionOf(this);
  if (on) {
    light->fadeStart = LightWordFloat(d->words, kLightWordFadeStart);
    light->fadeLength = LightWordFloat(d->words, kLightWordFadeLength);
    light->fadeEnabled = 1;
    light->interaction = d->interaction;
  } else {
    // Switching off works through the fade and interaction values, not by releasing the light; the
    // branch above reads them from the definition again.
    light->fadeStart = light->fadeLength = 0.0f;
    light->fadeEnabled = 0;
    light->interaction = LightInteraction{0, {1.0f, 0.0f, 1.0f}};
  }
}

void LightBlock_ApplyTint(ContainerBlock* block, void* target) {
  auto* b = static_cast<LightBlock*>(block);
  auto* l = static_cast<Light*>(target);
  const LightDefinition* d = LightDefinitionOf(b);
  const uint32_t mode = d->words[kLightBodyModeWord];
  // kLightModeTint is the union of the colour, field-of-view and intensity bits, so at least one
  // of them must be set.
  if (!l || !(mode & kLightModeTint)) return;
  TintRecord tint;
  if (!BlockTint_Ask(b, &tint)) return;
  if (mode & kLightModeTintColour) {
    const float parent[3] = {tint.red, tint.green, tint.blue};
    for (uint32_t i = 0; i < 3; ++i) l->colour[i] = LightWordFloat(d->words, kLightWordColour + i) * parent[i];
  }
  if (mode & kLightModeTintIntensity) l->projectorIntensity = tint.intensity;
  if (mode & kLightModeTintFov) {
    // Alpha acts as a factor on the defined angle, limited at both ends: an angle of 1.0 with
    // alpha 3.0 gives 3.0 and is cut to 2.6179938.
    const float fov = std::clamp(tint.alpha * LightWordFloat(d->words, kLightWordAngleA), 0.0f, kLightTintMaxFov);
    // Changes up to 0.001 skip the cone and frustum work. The stored angle stays as it was, so
    // small steps still add up until they pass the limit.
    if (std::fabs(fov - l->fieldOfView) > 0.001f) {
      l->fieldOfView = fov;
      if (l->flags & kLightBitRoundProjector) {
        Light_SetSpotCone(l, tint.alpha * LightWordFloat(d->words, kLightWordAngleB), fov);
      }
      Light_UpdateProjectorFrustum(l);
    }
  }
}

void LightBlock::Destroy(uint32_t free) {
  // The light and listener go before the base call, which receives the free argument, so the
  // block's members are used while they still exist.
  LightDrop(&light, &tintListener);
  ContainerBlock::Destroy(free);
}

// ---- BoxLightBlock --------------------------------------------------------------

void BoxLightBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  const bool first = !(flags & kBlockAttached);
  ContainerBlock::Attach(p, guid);
  if (first) {
    // The result can be ignored because LightTake stores the light in the member itself.
    LightTake(this, &light, &tintListener, (BoxFlagsOf(this) & kBoxLightTint) != 0, &BoxLightBlock_ApplyTint);
  }
}

void BoxLightBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  if (Light* l = light) {
    const BoxLightDefinition* d = BoxDefinitionOf(this);
    const uint32_t* w = d->words;
    const uint32_t lightFlags = w[kBoxWordFlags];
    // The enabled bit is changed only while the set is unlocked, and each change is reported to
    // the set. SetEnabled keeps the same rule.
    if (!LightSetLocked()) {
      l->flags |= kLightBitEnabled;
      LightSet_MarkChanged();
    }
    l->flags &= ~kLightBitOrthographic;
    // Radius and position are written directly below, so the old bounds no longer hold.
    l->boundsValid = 0;
    for (uint32_t i = 0; i < 3; ++i) l->colour[i] = LightWordFloat(w, kBoxWordColour + i);
    l->radius = LightWordFloat(w, kBoxWordRadius);
    l->nearDistance = 0.0f;
    // BoxLightPlace reads this bit from the light, so it must be cleared as well as set when the
    // definition is applied.
    LightSetBit(&l->flags, kLightBitClipBox, (lightFlags & kBoxLightClipBox) != 0);
    if (lightFlags & kBoxLightClipBox) {
      l->clipBox = BoxLightClipBox(d, p);
      l->clipBoxRotation = BoxLightClipRotation(d, r);
    }
    LightSetBit(&l->flags, kLightBitSpot, (lightFlags & kBoxLightSpot) != 0);
    if (lightFlags & kBoxLightSpot) {
      Light_SetSpotCone(l, LightWordFloat(w, kBoxWordInnerAngle), LightWordFloat(w, kBoxWordOuterAngle));
      l->fieldOfView = LightWordFloat(w, kBoxWordOuterAngle);
    }
    l->pointTexture0 = LightTextureSlot(w[kBoxWordTextureA]);
    l->pointTexture1 = LightTextureSlot(w[kBoxWordTextureB]);
    l->pointTextureScale = LightWordFloat(w, kBoxWordTextureScale);
    l->falloffExponent = LightWordFloat(w, kBoxWordFalloffExponent);
    l->falloffScale = BlockLight_FalloffScale(LightWordFloat(w, kBoxWordFalloff));
    l->fadeStart = LightWordFloat(w, kBoxWordFadeStart);
    l->fadeLength = LightWordFloat(w, kBoxWordFadeLength);
    l->fadeEnabled = 1;
    l->interaction = d->interaction;
    l->position = p;
    l->orientation = r;
    // The light was switched on above, so a disabled block has to switch it off again. This takes
    // effect only if the definition carries kBoxLightEnabledSwitches; otherwise the light stays
    // on.
    if (!(flags & kBlockEnabled)) SetEnabled(false);
  }
  ContainerBlock::SetTransform(p, r);
}

void BoxLightBlock::MoveTo(const Vec3& p, const Matrix3& r) {
  BoxLightPlace(this, p, r);
  ContainerBlock::SetTransformNotify(p, r, true);
}

void BoxLightBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  if (flags & kBlockCarried) BoxLightPlace(this, p, r);
  ContainerBlock::SetTransformNotify(p, r, notify);
}

void BoxLightBlock::SetEnabled(bool on) {
  ContainerBlock::SetEnabled(on);
  // The base call has already run, so a locked set holds back the light's bit but not the block's
  // own change.
  if (!light || !(BoxFlagsOf(this) & kBoxLightEnabledSwitches) || LightSetLocked()) return;
  LightSetBit(&light->flags, kLightBitEnabled, on);
  LightSet_MarkChanged();
}

void BoxLightBlock_ApplyTint(ContainerBlock* block, void* target) {
  auto* b = static_cast<BoxLightBlock*>(block);
  auto* l = static_cast<Light*>(target);
  const BoxLightDefinition* d = BoxDefinitionOf(b);
  const uint32_t lightFlags = d->words[kBoxWordFlags];
  if (!l || !(lightFlags & kBoxLightTint)) return;
  TintRecord tint;
  if (!BlockTint_Ask(b, &tint)) return;
  // Alpha scales the defined radius, and the bounds that depended on the old radius are dropped.
  if (lightFlags & kBoxLightTintRadius) {
    l->radius = tint.alpha * LightWordFloat(d->words, kBoxWordRadius);
    l->nearDistance = 0.0f;
    l->boundsValid = 0;
  }
  // Each missing flag leaves its factor out. A base of 0.5 with intensity 2 and red 0.25 gives
  // 0.25 with both flags, 1.0 with intensity alone and 0.125 with colour alone.
  if (lightFlags & (kBoxLightTintColour | kBoxLightTintIntensity)) {
    const float intensity = (lightFlags & kBoxLightTintIntensity) ? tint.intensity : 1.0f;
    const float parent[3] = {tint.red, tint.green, tint.blue};
    for (uint32_t i = 0; i < 3; ++i) {
      const float base = LightWordFloat(d->words, kBoxWordColour + i) * intensity;
      l->colour[i] = (lightFlags & kBoxLightTintColour) ? base * parent[i] : base;
    }
  }
}

void BoxLightBlock::Destroy(uint32_t free) {
  LightDrop(&light, &tintListener);
  ContainerBlock::Destroy(free);
}

// Returns null when memory runs out. The parent is not needed yet; it arrives with Attach.
ContainerBlock* LightBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  return new (std::nothrow) LightBlock(d, owner);
}

ContainerBlock* BoxLightBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  return new (std::nothrow) BoxLightBlock(d, owner);
}
