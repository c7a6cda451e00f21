// The dynamic light's scene side: the scene light built for its kind, its
// placement with motion and parent, the output colour it shows, its
// visibility record and the sun it registers each frame.
#include <cmath>

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "entity/core/entity_globals.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"
#include "entity/engine_classes/presentation/light_shaft.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/containers/id_pool.h"
#include "foundation/time/clock.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_shaft_record.h"
#include "render/scene/lights/light_volume.h"
#include "resources/textures/texture_streaming.h"

namespace {

// Set while a message 153 is applied: a parent not found then does not hide
// the light (the parent may simply not have arrived yet).
bool g_applyingNetState = false;

// Without a light pool there is no light list to mark, so callers test this first.
bool SceneLightsShutDown() { return Light_Pool() == nullptr; }

// Enabled on or off; the light list changes unless the system is shut down.
void SceneLightSetEnabled(Light* light, bool on) {
  // Callers pass the object's light without testing it, and it is null while the object is not
  // running.
  if (!light) return;
  const uint32_t before = light->flags;
  if (on) light->flags |= kLightBitEnabled;
  else light->flags &= ~kLightBitEnabled;
  // Only a real change marks the list. An attached light is enabled again at each placement, which
  // would otherwise mark it every frame.
  if (light->flags != before && !SceneLightsShutDown()) LightSet_MarkChanged();
}

// Unlike enabling, this neither accepts null nor marks the light list.
void SceneLightSetFlag(Light* light, uint32_t bit, bool on) {
  if (on) light->flags |= bit;
  else light->flags &= ~bit;
}

// Gives null for no record, no pool or an id the pool does not know, so callers must test the
// result.
VisRecord* LightVisRecordOf(const DynamicLightRuntime* o) {
  if (o->visRecord == -1) return nullptr;
  IdPool* pool = SceneService_Get()->VisRecordPool();
  return pool ? static_cast<VisRecord*>(IdPool_Lookup(pool, o->visRecord)) : nullptr;
}

void LightVisRecordRemove(DynamicLightRuntime* o) {
  if (o->visRecord != -1) SceneService_Get()->VisibilityRemoveObject(&o->visRecord);
  // The id is reset here whatever the service did with it, so removing twice does nothing.
  o->visRecord = -1;
}

// Hiding keeps the record and only sets a bit, so showing it again needs no new allocation.
void LightVisRecordHide(DynamicLightRuntime* o, bool hidden) {
  if (VisRecord* r = LightVisRecordOf(o)) {
    if (hidden) r->flags |= 1u;
    else r->flags &= ~1u;
  }
}

// The render record of the shaft the light drives: looked up through the
// shaft each time, so a shaft that has gone leaves nothing to write into.
LightShaftObject* LinkedShaftRecord(const DynamicLightRuntime* o) {
  if (o->linkedShaftGuid == kEntityGuidNone) return nullptr;
  LightShaftRuntime* shaft = LightShaftRuntime_FindByGuid(o->linkedShaftGuid);
  // The lightDriven test stops writes to a shaft that is no longer driven, even if the GUID still
  // matches.
  return shaft && shaft->lightDriven ? LightShaft_GetObject(shaft->renderRecord) : nullptr;
}

void LinkedShaftEnable(const DynamicLightRuntime* o, bool on) {
  if (LightShaftObject* r = LinkedShaftRecord(o)) r->enabled = on;
}

// The light goes dark because its parent is gone or about to go.
void SceneLightHideForParent(DynamicLightRuntime* o) {
  // This flag keeps the object in the frame pass and keeps LinkShaft from showing the shaft again.
  // The scene light is only switched off, not released, so the parent's return can light it at
  // once.
  o->state.flags |= kLightStateParentMissing;
  SceneLightSetEnabled(o->light, false);
  LightVisRecordHide(o, true);
  LinkedShaftEnable(o, false);
}

float SceneLightClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void SceneLightFalloffAndDistance(Light* light, const LightParams& p, bool distanceOn) {
  // A falloff start of 0.75 leaves 0.25 of the range, which gives a scale of 4.
  const float inner = 1.0f - p.falloffStart;
  // A falloff that starts at the edge would divide by zero: the shortest
  // falloff instead.
  light->falloffScale = inner != 0.0f ? 1.0f / inner : 1e30f;
  light->falloffExponent = p.falloffShape;
  light->fadeStart = p.distanceA;
  light->fadeLength = p.distanceB;
  // Only ever switched on here. Kinds that pass false keep the value the light already had,
  // although the distances are still filled in.
  if (distanceOn) light->fadeEnabled = 1;
}

void SceneLightClip(Light* light, const LightParams& p) {
  const bool on = (p.flags & kLightFlagClipBox) != 0;
  SceneLightSetFlag(light, kLightBitClipBox, on);
  // When off, the old box values stay in the light but the cleared bit says not to use them.
  if (!on) return;
  light->clipBox = p.clipBox;
  light->clipBoxRotation = p.clipRotation;
}

// The clip box moves from the light's frame into world space once.
void LightParamsClipBoxToWorld(LightParams* p) {
  // The flag set at the end guards against repeats. BuildLight runs many times on the same
  // parameters, and each run would otherwise move the box further.
  if (!(p->flags & kLightFlagClipBox) || (p->flags & kLightFlagClipInWorld)) return;
  Aabb& b = p->clipBox;
  const Vec3 c{(b.minX + b.maxX) * 0.5f, (b.minY + b.maxY) * 0.5f, (b.minZ + b.maxZ) * 0.5f};
  const Vec3 w = Vec3_Add(Matrix3_MulVec3(p->rotation, c), p->position);
  // Only the centre is moved, so the box keeps its size, and the light's rotation goes into
  // clipRotation instead. With no rotation, a light at x = 10 and a box centre at x = 1 give a new
  // centre at 11, so both x limits move by 10.
  const Vec3 move = Vec3_Sub(w, c);
  b.minX += move.x;
  b.maxX += move.x;
  b.minY += move.y;
  b.maxY += move.y;
  b.minZ += move.z;
  b.maxZ += move.z;
  Matrix3 clip;
  Quat_ToMatrix3(p->clipRotation, &clip);
  Matrix3_Mul(clip, &clip, p->rotation);
  Matrix3_ToQuat(&p->clipRotation, clip);
  p->flags |= kLightFlagClipInWorld;
}

// Writes the kind's fields; false for a kind that has no scene light.
bool SceneLightBuildKind(DynamicLightRuntime* o, const float runningOffsets[2]) {
  // The light must exist, which BuildLight tests before calling. The clip box must already be in
  // world space, because it is copied as it stands.
  Light* l = o->light;
  const LightParams& p = o->params;
  switch (p.kind) {
    case kLightPoint:
      if (!SceneLightsShutDown()) SceneLightSetEnabled(l, true);
      l->nearDistance = 0.0f;
      l->radius = p.radius;
      SceneLightFalloffAndDistance(l, p, true);
      SceneLightSetFlag(l, kLightBitOrthographic, false);
      SceneLightClip(l, p);
      l->pointTexture0 = TextureStreaming_FindSlot(p.textureHashA);
      l->pointTexture1 = TextureStreaming_FindSlot(p.textureHashB);
      l->pointTextureScale = p.textureValue;
      return true;
    case kLightProjector:
      // Projector and spot make no enabling call here; on a rebuild, the reset in BuildLight has
      // already switched the light on.
      l->projectorTexture = TextureStreaming_FindSlot(p.projectorTextureHashA);
      l->projectorTexture2 = TextureStreaming_FindSlot(p.projectorTextureHashB);
      l->volumetric = p.extraLayerEnabled ? 1 : 0;
      l->noiseTexture = TextureStreaming_FindSlot(p.extraLayerTextureHash);
      l->noiseRateU = p.extraLayerValues[0];
      l->noiseRateV = p.extraLayerValues[1];
      l->noiseScale = p.extraLayerValues[2];
      l->textureTilingU = p.projectorValueA;
      l->textureTilingV = p.projectorValueB;
      l->fieldOfView = p.projectorFov;
      l->nearDistance = p.projectorNear;
      // For projector and spot the radius field holds the far distance. ApplyOutput leaves it
      // alone when the projector bit is set.
      l->radius = p.projectorFar;
      SceneLightSetFlag(l, kLightBitOrthographic, (p.flags & kLightFlagOrthographic) != 0);
      l->aspect = p.projectorValueC;
      l->orthoHalfSize = p.projectorValueD;
      SceneLightSetFlag(l, kLightBitProjector, true);
      // This bit tells a projector from a spot. ApplyOutput rescales the spot cone only when it is
      // set.
      SceneLightSetFlag(l, kLightBitRoundProjector, false);
      SceneLightFalloffAndDistance(l, p, false);
      l->projectorIntensity = 1.0f;
      l->scrollRateU = p.animRateA;
      l->scrollRateV = p.animRateB;
      l->waveAmplitudeU = p.animOffsetA;
      l->waveAmplitudeV = p.animOffsetB;
      // A scrolling texture keeps scrolling from where it was.
      if (p.animRateA != 0.0f && p.animOffsetA == 0.0f) l->offsetU = runningOffsets[0];
      // The vertical offset follows the same rule: it carries over only when there is a scroll
      // rate and no wave amplitude.
      if (p.animRateB != 0.0f && p.animOffsetB == 0.0f) l->offsetV = runningOffsets[1];
      SceneLightClip(l, p);
      return true;
    case kLightSpot:
      Light_SetSpotCone(l, p.projectorInnerAngle, p.projectorFov);
      l->fieldOfView = p.projectorFov;
      l->nearDistance = p.projectorNear;
      l->radius = p.projectorFar;
      SceneLightSetFlag(l, kLightBitOrthographic, false);
      SceneLightSetFlag(l, kLightBitProjector, true);
      SceneLightSetFlag(l, kLightBitRoundProjector, true);
      SceneLightFalloffAndDistance(l, p, false);
      l->projectorIntensity = 1.0f;
      SceneLightClip(l, p);
      return true;
    case kLightBox:
      if (!SceneLightsShutDown()) SceneLightSetEnabled(l, true);
      l->nearDistance = 0.0f;
      l->radius = p.radius;
      SceneLightFalloffAndDistance(l, p, true);
      // A box is orthographic but has no projector bit, so its output scale acts on the radius, as
      // for a point light.
      SceneLightSetFlag(l, kLightBitOrthographic, true);
      l->orientation = o->state.worldRotation;
      SceneLightClip(l, p);
      return true;
    case kLightSun:
      if (!SceneLightsShutDown()) SceneLightSetEnabled(l, true);
      SceneLightSetFlag(l, kLightBitOrthographic, false);
      // The sun ignores any clip box in the parameters. Its radius is not set here but comes from
      // ApplyOutput, since it has no projector bit.
      SceneLightSetFlag(l, kLightBitClipBox, false);
      l->fadeStart = l->fadeLength = 0.0f;
      l->fadeEnabled = 0;
      SceneLightSetFlag(l, kLightBitCameraBox, true);
      l->pointTexture0 = l->pointTexture1 = -1;
      return true;
    default:
      // BuildLight answers false by releasing the light, so an unknown kind ends up with none.
      return false;
  }
}

// Called at the end of ApplyOutput, so the printed radius is the one just set.
void SceneLightTrace(const DynamicLightRuntime* o) {
  if (!EngineClasses_Tracing()) return;
  const float* c = o->state.outputColour;
  if (const Light* l = o->light) {
    Console_PrintfNarrow("EngineClasses.Trace: light GUID %u kind %u colour %.3f %.3f %.3f radius %.3f%s", o->guid,
                         o->params.kind, c[0], c[1], c[2], l->radius,
                         (l->flags & kLightBitEnabled) ? " lit" : " dark");
  } else {
    Console_PrintfNarrow("EngineClasses.Trace: light GUID %u kind %u colour %.3f %.3f %.3f without a scene light",
                         o->guid, o->params.kind, c[0], c[1], c[2]);
  }
}

}  // namespace

void DynamicLightRuntime_BuildLight(DynamicLightRuntime* o) {
  // Done even when the object is not running; the conversion needs only the parameters.
  LightParamsClipBoxToWorld(&o->params);
  if (!EntityCore_IsRunning(o)) {
    Light_Release(o->light);
    o->light = nullptr;
    LightVisRecordRemove(o);
    // The shaft is hidden but stays linked, so it can be shown again when the light runs.
    LinkedShaftEnable(o, false);
    return;
  }
  float running[2] = {0.0f, 0.0f};
  // The scroll offsets must be saved before the reset below clears them; otherwise a scrolling
  // texture would jump at each rebuild.
  if (o->light) {
    running[0] = o->light->offsetU;
    running[1] = o->light->offsetV;
    // The reset switches the light on: the tree learns of it.
    if (!(o->light->flags & kLightBitEnabled) && !SceneLightsShutDown()) LightSet_MarkChanged();
    Light_InitDefaults(o->light);
  } else {
    o->light = Light_Create();
  }
  if (o->light) {
    if (SceneLightBuildKind(o, running)) {
      o->light->interaction = o->params.interaction;
      o->light->boundsValid = 0;
    } else {
      // The steps below accept a missing light, so the visibility record and the shaft are still
      // kept up to date.
      Light_Release(o->light);
      o->light = nullptr;
    }
  }
  // The output comes last because the step before it may create the visibility record, which needs
  // its colour from ApplyOutput.
  DynamicLight_Update(o);
  DynamicLightRuntime_UpdateVisRecord(o);
  DynamicLightRuntime_ApplyOutput(o);
}

void DynamicLight_Update(DynamicLightRuntime* o) {
  LightSwitchState& s = o->state;
  const LightParams& p = o->params;
  // Each call starts again from the placed values and motion is worked out from absolute time, so
  // nothing builds up from frame to frame.
  s.worldPosition = p.position;
  s.worldRotation = p.rotation;
  if (p.flags & kLightFlagMotion) {
    const float t = p.motionTimeOffset + GameClock_Time();
    float a[3];
    for (int i = 0; i < 3; ++i) {
      // At time 2 a spin rate of 0.5 gives an angle of 1. On a swinging axis with amplitude 0.2
      // this becomes sin(1) * 0.2, about 0.17, so the rate sets how fast it swings and the
      // amplitude how far.
      a[i] = t * p.spinRates[i];
      if (p.swingAxes[i] == 1) a[i] = std::sin(a[i]) * p.swingAmplitudes[i];
    }
    Matrix3 spin;
    Matrix3_FromEuler(Vec3{a[0], a[1], a[2]}, &spin);
    Matrix3_Mul(s.worldRotation, &s.worldRotation, spin);
  }
  if (p.parentGuid != kEntityGuidNone) {
    // A game object is looked for first, and a physical object only when there is none with this
    // GUID.
    GameObject* game = GameObject_FindByGuid(p.parentGuid);
    PhysicalObject* physical = game ? nullptr : PhysicalObject_FindByGuid(p.parentGuid);
    if (!game && !physical) {
      // The light is still placed below from its own parameters. The frame pass tries the parent
      // again, because the GUID stays set.
      if (!g_applyingNetState) SceneLightHideForParent(o);
    } else {
      Vec3 parentPosition;
      Matrix3 parentRotation;
      bool pending;
      if (game) {
        parentPosition = game->GetPosition();
        parentRotation = game->GetOrientation();
        pending = EntityCore_IsPending(game);
      } else {
        parentPosition = physical->GetWorldPosition();
        parentRotation = physical->GetOrientation();
        pending = EntityCore_IsPending(physical);
      }
      if ((pending || EntityLevel_IsClearing()) && (s.flags & kLightStateAttached)) {
        SceneLightHideForParent(o);
        s.flags &= ~kLightStateAttached;
      } else {
        // Undoes each step of SceneLightHideForParent, so a light hidden for its parent comes back
        // as soon as it attaches.
        s.flags &= ~kLightStateParentMissing;
        s.flags |= kLightStateAttached;
        SceneLightSetEnabled(o->light, true);
        LightVisRecordHide(o, false);
        LinkedShaftEnable(o, true);
        if (p.parentBoneHash != 0 && game) {
          // A parent without a model or without the bone leaves the light
          // where it is.
          GameObject_GetBoneTransform(game, p.parentBoneHash, &s.worldPosition, &s.worldRotation, true);
        } else {
          // The offset is turned by the parent's rotation before it is added: a parent at x = 5
          // without rotation and an offset of y = 2 give (5, 2, 0). The rotation becomes the
          // parent's own, replacing the light's placed rotation and its motion. A physical parent
          // comes here even when a bone is named.
          s.worldPosition = Vec3_Add(parentPosition, Vec3_MulMatrix3(p.parentOffset, parentRotation));
          s.worldRotation = parentRotation;
        }
      }
    }
  }
  if (Light* l = o->light) {
    l->position = s.worldPosition;
    l->orientation = s.worldRotation;
    if (p.flags & kLightFlagSpotCone) {
      l->flags |= kLightBitSpot;
      Light_SetSpotCone(l, p.spotInnerAngle, p.spotOuterAngle);
      l->fieldOfView = p.spotOuterAngle;
    } else {
      l->flags &= ~kLightBitSpot;
    }
    // The frustum is worked out after position, orientation and field of view are set. Clearing
    // boundsValid marks the bounds as stale, because the light may have moved.
    Light_UpdateProjectorFrustum(l);
    l->boundsValid = 0;
  }
  if (VisRecord* r = LightVisRecordOf(o)) r->position = s.worldPosition;
  // Must follow the placement, because the shaft is put at the world position and rotation found
  // above.
  DynamicLightRuntime_LinkShaft(o);
}

void DynamicLightRuntime_ApplyOutput(DynamicLightRuntime* o) {
  const LightSwitchState& s = o->state;
  const LightParams& p = o->params;
  if (Light* l = o->light) {
    for (int i = 0; i < 3; ++i) l->colour[i] = s.outputColour[i];
    if (l->flags & kLightBitProjector) {
      // The scale is applied to the parameter, not to the light's present value, so repeated calls
      // do not shrink or widen it further. A field of view of 60 at scale 0.5 gives 30.
      l->fieldOfView = p.projectorFov * s.outputScale;
      if (l->flags & kLightBitRoundProjector)
        Light_SetSpotCone(l, s.outputScale * p.projectorInnerAngle, s.outputScale * p.projectorFov);
      Light_UpdateProjectorFrustum(l);
    } else {
      l->nearDistance = 0.0f;
      // The current radius is used, not the one in the parameters, so a radius transition shows. A
      // radius of 10 at scale 0.5 gives 5.
      l->radius = s.outputScale * s.currentRadius;
    }
    l->boundsValid = 0;
  }
  // The output is doubled and then limited to 0..1: 0.3 gives 0.6, while 0.7 would give 1.4 and is
  // held at 1.
  if (VisRecord* r = LightVisRecordOf(o))
    for (int i = 0; i < 3; ++i) r->colour[i] = SceneLightClamp01(2.0f * s.outputColour[i]);
  if (LightShaftObject* r = LinkedShaftRecord(o)) {
    for (int i = 0; i < 3; ++i) r->colourScale[i] = s.outputColour[i];
    r->colourScale[3] = 1.0f;
  }
  SceneLightTrace(o);
}

void DynamicLightRuntime_UpdateVisRecord(DynamicLightRuntime* o) {
  const LightParams& p = o->params;
  // Clearing the flag takes an existing record away, so parameters that arrive later can switch it
  // off.
  if (!(p.flags & kLightFlagVisRecord)) {
    LightVisRecordRemove(o);
    return;
  }
  IdPool* pool = SceneService_Get()->VisRecordPool();
  if (!pool) return;
  if (o->visRecord == -1) {
    o->visRecord = IdPool_Allocate(pool);
    if (VisRecord* r = LightVisRecordOf(o)) {
      *r = VisRecord{};
      // A new corona: the renderer's tree over them is rebuilt.
      SceneService_Get()->VisRecordPool_MarkChanged();
    }
  }
  // Looked up again, so a new and an existing record take the same path. If allocation gave no
  // usable record, the function ends here. The colour is left to ApplyOutput.
  VisRecord* r = LightVisRecordOf(o);
  if (!r) return;
  r->position = p.position;
  r->scale = p.visRecordScale;
  r->textureSlot = TextureStreaming_FindSlot(p.visRecordTextureHash);
  if (p.flags & kLightFlagVisRecordFlag) r->flags |= 8u;
  else r->flags &= ~8u;
  r->value = p.visRecordValue;
}

void DynamicLightRuntime_LinkShaft(DynamicLightRuntime* o) {
  // The GUIDs stay unequal while the named shaft or its render record is missing. NeedsFramePass
  // tests the same difference, so linking is tried again each frame until it works.
  if (o->linkedShaftGuid != o->params.lightShaftGuid) {
    // The shaft driven so far is given back. The link is cleared first: the
    // shaft's refresh offers it to its light again, which comes back here.
    // A shaft that has gone is let go as well (its record went with it).
    const EntityGuid previous = o->linkedShaftGuid;
    o->linkedShaftGuid = kEntityGuidNone;
    if (previous != kEntityGuidNone) {
      if (LightShaftRuntime* old = LightShaftRuntime_FindByGuid(previous)) LightShaftRuntime_Restore(old);
    }
    if (o->params.lightShaftGuid != kEntityGuidNone) {
      LightShaftRuntime* shaft = LightShaftRuntime_FindByGuid(o->params.lightShaftGuid);
      if (LightShaftObject* taken = shaft ? LightShaft_GetObject(shaft->renderRecord) : nullptr) {
        // Must be set before LinkedShaftRecord is called below, which returns null for a shaft
        // that is not light driven.
        shaft->lightDriven = true;
        o->linkedShaftGuid = o->params.lightShaftGuid;
        // The shaft shows the light's present output at once: a light whose
        // output does not change writes it no more.
        for (int i = 0; i < 3; ++i) taken->colourScale[i] = o->state.outputColour[i];
        taken->colourScale[3] = 1.0f;
      }
    }
  }
  // Runs on every call, not just after a new link, so the shaft follows a moving light. The bounds
  // are refreshed after the new position and rotation are in.
  if (LightShaftObject* r = LinkedShaftRecord(o)) {
    r->position = o->state.worldPosition;
    r->rotation = o->state.worldRotation;
    VisObject_UpdateBounds(r);
    // Shown while the light runs, but not while it is dark for a missing
    // parent (the placement comes after that hiding in the same update).
    r->enabled = EntityCore_IsRunning(o) && !(o->state.flags & kLightStateParentMissing);
  }
}

void DynamicLight_InstallShaftLink() {
  // The handler ignores the shaft it is offered; LinkShaft finds the right one through the light's
  // own GUIDs.
  LightShaft_SetLinkHandler([](DynamicLightRuntime* light, LightShaftRuntime*) { DynamicLightRuntime_LinkShaft(light); });
}

bool DynamicLight_NeedsFramePass(const DynamicLightRuntime* o) {
  // A light hidden for its parent still passes when it is not running, so it can notice the
  // parent's return.
  if (!EntityCore_IsRunning(o) && !(o->state.flags & kLightStateParentMissing)) return false;
  return (o->params.flags & kLightFlagMotion) || o->params.parentGuid != kEntityGuidNone ||
         o->linkedShaftGuid != o->params.lightShaftGuid;
}

void DynamicLights_FramePass() {
  EntitySet* set = DynamicLightRuntime_Set();
  EntitySetListWalk walk(set, true);
  while (void* member = walk.Next()) {
    // A void pointer must first be cast back to the type the set holds, RuntimeObject, and only
    // then to the derived class. Going there directly could give a wrong address.
    auto* o = static_cast<DynamicLightRuntime*>(static_cast<RuntimeObject*>(member));
    // Only the placement is renewed here; colour and scale come from the update set.
    if (DynamicLight_NeedsFramePass(o)) DynamicLight_Update(o);
  }
}

// A plain switch, not a count: whoever sets it must clear it, and the first clear ends it for
// everyone.
void DynamicLightRuntime_SetApplyingNetState(bool on) { g_applyingNetState = on; }
