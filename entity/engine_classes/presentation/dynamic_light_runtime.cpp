/*
 * Messages write the switch state, the per-frame update turns that state and the parameter curves
 * into an output colour and scale, and the scene functions hand the output to the light. A full
 * state message is applied only if both of its parts can be read, and then rebuilds the scene
 * light. Only animated lights join the update set, so a still light keeps the output it was last
 * given. Enabling and disabling updates also builds and releases the scene light, because building
 * depends on whether the object is running.
 */
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"

#include <cstring>
#include <new>

#include "animation/services/camera_service.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"
#include "render/scene/lights/light.h"

namespace {
void JoinUpdateSet(DynamicLightRuntime* o) {
  if (o->runtimeFlags & kRuntimeInUpdateSet) return;
  EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), o);
  o->runtimeFlags |= kRuntimeInUpdateSet;
}

// With 2 and 5 as limits, a random unit of 0.5 gives 3.5.
float RandomBetween(float lo, float hi) { return lo + Random_NextUnit() * (hi - lo); }
}  // namespace

EntitySet* DynamicLightRuntime_Set() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 6), true);
  (void)made;
  return &set;
}

DynamicLightRuntime* DynamicLightRuntime_FindById(EntityGuid guid) {
  // The cast holds because the constructor below is what puts objects into this set.
  return static_cast<DynamicLightRuntime*>(EntitySet_FindRuntimeByGuid(DynamicLightRuntime_Set(), guid));
}

// EntityCore is a virtual base, so this most derived class constructs it directly with class 71.
DynamicLightRuntime::DynamicLightRuntime(EntityGuid id) : EntityCore(71, id), RuntimeObject(id) {
  LightSwitchState_Reset(&state, params);
  state.startRadius = state.targetRadius = state.currentRadius = 0.0f;
  EntitySet_InsertRuntimeUnique(DynamicLightRuntime_Set(), this);
}

DynamicLightRuntime::~DynamicLightRuntime() {
  // Leaves the set first, so neither a GUID lookup nor the frame pass can reach the object while
  // its record, light and parameters are being given back.
  EntitySet_RemoveRuntimeBoth(DynamicLightRuntime_Set(), this);
  if (visRecord != -1) SceneService_Get()->VisibilityRemoveObject(&visRecord);
  Light_Release(light);
  light = nullptr;
  LightParams_Release(&params);
}

bool DynamicLightRuntime::HandleMessage(NetMessage* m) { return DynamicLightRuntime_HandleMessage(this, m); }
void DynamicLightRuntime::Start() { DynamicLightRuntime_OnCreated(this); }

void DynamicLightRuntime_OnCreated(DynamicLightRuntime* o) {
  if (DynamicLightRuntime_IsAnimated(o)) JoinUpdateSet(o);
}
void DynamicLightRuntime::Update() { DynamicLightRuntime_Update(this); }

void DynamicLightRuntime::EnableUpdates() {
  // The set is joined only for an animated light. The scene light is built after the base call,
  // because BuildLight checks whether the object is running.
  if (DynamicLightRuntime_IsAnimated(this)) JoinUpdateSet(this);
  RuntimeObject::EnableUpdates();
  DynamicLightRuntime_BuildLight(this);
}

void DynamicLightRuntime::DisableUpdates() {
  if (runtimeFlags & kRuntimeInUpdateSet) {
    EntitySet_RemoveRuntimeBoth(EntitySets_RuntimeUpdate(), this);
    runtimeFlags &= ~kRuntimeInUpdateSet;
  }
  RuntimeObject::DisableUpdates();
  // Not running any more: the scene light is released.
  DynamicLightRuntime_BuildLight(this);
  // Playback is dropped and starts from zero next time. The transition bit is left alone, so an
  // unfinished transition makes EnableUpdates join the update set again.
  state.flags &= ~kLightStatePlaying;
  state.playProgress = 0.0f;
}

RuntimeObject* DynamicLightRuntime_CreateFromMessage(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  // The message's target becomes the object's GUID. The object is returned even when the message's
  // state could not be read; it then keeps its default parameters.
  auto* object = new (std::nothrow) DynamicLightRuntime(message->target);
  if (!object) return nullptr;
  object->HandleMessage(message);
  return object;
}

bool DynamicLightRuntime_IsAnimated(const DynamicLightRuntime* o) {
  return (o->state.flags & kLightStateTransition) || (o->params.flags & kLightFlagAnimation) ||
         o->params.kind == kLightSun;
}

void DynamicLightRuntime_ApplyParams(DynamicLightRuntime* o, const LightParams& p) {
  LightParams_Copy(&o->params, p);
  LightSwitchState& s = o->state;
  // The current values are seeded from the parameters before the build, because building the light
  // places it and hands on the output. An intensity of 2 with a colour channel of 0.5 gives an
  // output of 1.
  std::memcpy(s.currentColour, o->params.colour, sizeof s.currentColour);
  s.currentIntensity = o->params.intensity;
  s.currentRadius = o->params.radius;
  s.worldPosition = o->params.position;
  s.worldRotation = o->params.rotation;
  s.outputScale = 1.0f;
  for (int i = 0; i < 3; ++i) s.outputColour[i] = o->params.intensity * o->params.colour[i];
  DynamicLightRuntime_BuildLight(o);
}

bool DynamicLightRuntime_HandleMessage(DynamicLightRuntime* o, NetMessage* m) {
  if (!m) return false;
  const uint8_t* payload = static_cast<const uint8_t*>(m->payload);
  // A missing payload counts as length zero, so the length checks below also cover null.
  const uint32_t n = payload ? m->payloadLength : 0u;
  switch (m->type) {
    case 5:
      LightSwitchState_PlayForward(&o->state);
      return true;
    case 10:
      LightSwitchState_PlayBackward(&o->state);
      return true;
    case 85:
      // Short payloads are dropped whole.
      if (n < kLightTransitionBytes) return true;
      LightSwitchState_SetTransition(&o->state, payload);
      break;
    case 152:
      if (n < kLightPackedBytes) return true;
      LightSwitchState_ApplyPacked(payload, &o->state);
      break;
    case 153: {
      MemReadStream s(payload, n);
      ChunkReader_EnterBody(&s, n);
      // A state that does not read whole keeps what the light had: the
      // parameters are read into a scratch record first.
      LightParams incoming;
      // The state is read into a copy too, so a failure halfway leaves both the old parameters and
      // the old state in place.
      LightSwitchState st = o->state;
      if (LightParams_ReadNet(&incoming, &s) && LightSwitchState_Load(&st, &s, kLightParamsVersion)) {
        LightParams_Copy(&o->params, incoming);
        o->params.flags = incoming.flags;
        o->state = st;
        // The mark has to stay on until after ApplyParams, which rebuilds the light and looks for
        // the parent once more.
        DynamicLightRuntime_SetApplyingNetState(true);
        LightSwitchState_ComputeOutput(&o->state, o->params);
        DynamicLight_Update(o);
        DynamicLightRuntime_ApplyOutput(o);
        DynamicLightRuntime_UpdateVisRecord(o);
        DynamicLightRuntime_LinkShaft(o);
        // The base colour shows until the next update; a running transition
        // goes on from its stored start and target.
        DynamicLightRuntime_ApplyParams(o, o->params);
        DynamicLightRuntime_SetApplyingNetState(false);
      }
      return true;
    }
    default:
      return RuntimeObject_HandleMessage(o, m);
  }
  // Messages 85 and 152 arrive here because they can start a transition, which needs updates each
  // frame.
  if (DynamicLightRuntime_IsAnimated(o)) JoinUpdateSet(o);
  return true;
}

// The steps build on each other: base colour, tint, scale, flicker, then pulse. Pulse comes last
// because its dark phase sets the colour to zero whatever came before. Without the scale flag, the
// previous output scale stays.
void LightSwitchState_ComputeOutput(LightSwitchState* s, const LightParams& p) {
  for (int i = 0; i < 3; ++i) s->outputColour[i] = s->currentIntensity * s->currentColour[i];
  float c[4] = {1, 1, 1, 1};
  Vec4Curve_Evaluate(&p.colourCurve, c, s->phase);
  if (p.flags & kLightFlagTint)
    for (int i = 0; i < 3; ++i) s->outputColour[i] *= c[i];
  if (p.flags & kLightFlagScale) s->outputScale = c[3] > 0.0f ? c[3] : 0.0f;
  if (p.flags & kLightFlagFlicker) {
    // While paused the factor is 0, so base becomes 1 and the light holds steady. Otherwise a
    // curve value of 0.4 at time scale 1 gives a base of 0.6, and a random 0.5 then gives 0.5 *
    // 0.4 + 0.6 = 0.8. One random number serves all three channels, so the hue does not shift.
    const float k = FrameClock_Get().paused ? 0.0f : Time_GetScale();
    const float f = Curve_Evaluate(&p.flickerCurve, s->phase);
    float base = 1.0f - f * k;
    base = base < 0.0f ? 0.0f : (base > 1.0f ? 1.0f : base);
    const float r = Random_NextUnit();
    for (float& o : s->outputColour) o *= r * (1.0f - base) + base;
  }
  if (p.flags & kLightFlagPulse) {
    const float now = GameClock_Time();
    // At most one switch happens per call, and the next time counts from now, so a long gap is not
    // caught up. Turning lit at time 10 with limits 1 and 3 and a random 0.5 sets the next switch
    // to 12.
    if (now > s->nextPulseTime) {
      s->flags ^= kLightStateLit;
      s->nextPulseTime = now + ((s->flags & kLightStateLit) ? RandomBetween(p.litTimeMin, p.litTimeMax)
                                                             : RandomBetween(p.darkTimeMin, p.darkTimeMax));
    }
    if (!(s->flags & kLightStateLit))
      for (float& o : s->outputColour) o = 0.0f;
  }
}

// The state's result is ignored here; deactivating is left to the entity. A sun without animation
// skips the output step but is still registered while it runs and has a scene light.
void DynamicLightRuntime_Update(DynamicLightRuntime* o) {
  if ((o->state.flags & kLightStateTransition) || (o->params.flags & kLightFlagAnimation)) {
    LightSwitchState_Update(&o->state, o->params);
    LightSwitchState_ComputeOutput(&o->state, o->params);
    DynamicLightRuntime_ApplyOutput(o);
  }
  // The sun registers itself as the frame's sun light each frame it runs.
  if (o->params.kind == kLightSun && EntityCore_IsRunning(o) && o->light)
    SceneService_Get()->Scene_SetSunLight(o->light, o->params.interaction.values[0], o->params.radius);
}
