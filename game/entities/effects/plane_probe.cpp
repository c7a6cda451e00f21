/*
 * Moves a model between solid and dissolved, either over time or by testing its box against a
 * plane, and queues it for the skin-effect draw. A begin call sets the direction, the update
 * functions advance amount and state, and the shader threshold is derived from amount. The probe
 * refers to its bone effect by id and holds, restarts or stops it as the state changes. Draw
 * records move between a free list and a queue: PlaneProbe_QueueDraw fills the queue,
 * SkinEffectQueue_Flush draws and empties it, and PlaneProbe_Destroy removes its probe's records
 * before freeing it. The lists and the generator are unlocked globals, so calls must stay on one
 * thread.
 */
#include "game/entities/effects/plane_probe.h"

#include <cmath>
#include <new>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/entities/effects/bone_effect.h"
#include "resources/textures/texture_streaming.h"

namespace {

// A value in [a, b] from the engine's generator.
// The controllers draw from a two-word generator of their own (main
// thread): a dissolve is a look, and drawing its thresholds and variants
// from the shared generator would move every later draw of the game's (the
// soldiers' aim among them) whenever a ghost shows.
// With it, the draw queue's frame and whether its pool is made.
struct ProbeModule {
  // The start words are fixed, so the same order of draws gives the same thresholds and variants
  // in each run.
  Random random{0x2545F491u, 0x9E3779B9u};
  uint32_t queueFrame = 0;
  bool poolReady = false;
};
ProbeModule g_probe;
uint32_t ProbeRandom() { return Random_Step(&g_probe.random); }
// Shifting leaves 31 bits, scaled by 2^-31. The largest draw, 2147483647, rounds up to 2147483648
// as a float, so the factor can reach 1 and b itself can come out.
float RandomIn(float a, float b) { return a + (b - a) * float(ProbeRandom() >> 1) * (1.0f / 2147483648.0f); }
// Bits 1 to 3 of the draw give 0 to 7, one for each of the pass's eight offset rows.
uint32_t RandomVariant() { return (ProbeRandom() >> 1) & 7; }

BoneEffect* FindBoneEffect(const PlaneProbe* probe) {
  // Looked up by id on each use because the effect can end before the probe does. The cast checks
  // no kind, so boneEffectId may only hold an id from BoneEffect_Create.
  EffectInstance* e = Fx_FindDirectEffect(probe->boneEffectId);
  return e ? static_cast<BoneEffect*>(e) : nullptr;
}

// Held: ended but restartable, its emitters refreshed.
void HoldBoneEffect(PlaneProbe* probe) {
  if (BoneEffect* fx = FindBoneEffect(probe)) {
    fx->state = kEffectHeld;
    fx->UpdateEmitters(0.0f);
  }
}
void RestartBoneEffect(PlaneProbe* probe) {
  BoneEffect* fx = FindBoneEffect(probe);
  // Leaving an active effect alone lets PlaneProbe_UpdateBy call this on every step of the effect
  // window without starting it over.
  if (!fx || fx->state == kEffectActive) return;
  fx->restartSounds = 1;
  // The probe's own directly updated effect, on the main thread: restarted
  // at once, not at the next pass.
  EffectInstance_Restart(fx);
}
void EndBoneEffect(PlaneProbe* probe) {
  BoneEffect* fx = FindBoneEffect(probe);
  // Only an active effect is stopped; one that is held or already ending keeps its state.
  if (fx && fx->state == kEffectActive) EffectInstance_Stop(fx, false);
}

// The eight corners of the model's box against the plane.
void CountCornersBehind(PlaneProbe* probe, uint32_t* behind) {
  *behind = 0;
  // The bounds are refreshed first, or the corners would be those of an earlier pose.
  ModelBounds_Update(probe->model);
  Aabb box;
  ModelInstance_GetBounds(probe->model, &box);
  const float xs[2] = {box.maxX, box.minX}, ys[2] = {box.minY, box.maxY}, zs[2] = {box.minZ, box.maxZ};
  // The test is strict, so a corner on the plane is not behind it. For a box with z from 0 to 2
  // and normal (0,0,1), distance 1 counts 4 corners, distance 0 none and distance 3 all 8.
  for (float x : xs)
    for (float y : ys)
      for (float z : zs)
        if (Vec3_Dot(probe->planeNormal, Vec3{x, y, z}) < probe->planeDistance) ++*behind;
}

// ---- the draw queue
struct SkinEffectRecord {
  // Both pointers are borrowed. A record is in either the free list or the queue, and next links
  // it in whichever holds it.
  PlaneProbe* probe;
  ModelInstance* model;
  SkinEffectRecord* next;
};
SkinEffectRecord g_records[kSkinEffectQueueCapacity];
SkinEffectRecord* g_free = nullptr;
SkinEffectRecord* g_queue = nullptr;

void QueueReturnAll() {
  while (g_queue) {
    SkinEffectRecord* r = g_queue;
    g_queue = r->next;
    r->next = g_free;
    g_free = r;
  }
}

}  // namespace

float PlaneProbe_DissolveValue(const PlaneProbe* probe) {
  // Maps amount 0..1 to -1..1. With a margin of 1 the result is -2.0001 at amount 0, 0 at 0.5 and
  // 2.0001 at 1.
  float t = 2.0f * probe->amount - 1.0f;
  // Written as a negated comparison so that a NaN also becomes -1.
  if (!(t > -1.0f)) t = -1.0f;
  if (t > 1.0f) t = 1.0f;
  return (probe->thresholdMargin + 1.0001f) * t;
}

PlaneProbe* PlaneProbe_Create(const AttribSet* p, ModelInstance* model, uint32_t definitionKey) {
  if (!model) return nullptr;
  // Fields not read below, such as queueDistance, keep their defaults from the struct.
  PlaneProbe d;
  d.definitionKey = definitionKey;
  d.shaderScale = AttribSet_GetFloat(p, 0xd2544ab7, 1.0f);
  d.thresholdMargin = AttribSet_GetFloat(p, 0x6da94f71, 1.0f);
  d.waveSpeed = AttribSet_GetFloat(p, 0x64fa74ac, 0.05f);
  d.fadeTime = AttribSet_GetFloat(p, 0x87ab2bc6, 2.5f);
  // Equal bounds still use up a draw: 0.5 to 0.5 gives 0.5 but moves the generator on.
  d.threshold1 = RandomIn(AttribSet_GetFloat(p, 0x9b852d1a, 0.5f), AttribSet_GetFloat(p, 0x9b852c2c, 0.5f));
  d.threshold2 = RandomIn(AttribSet_GetFloat(p, 0x43fd9213, 0.75f), AttribSet_GetFloat(p, 0x43fd9125, 0.75f));
  d.colour[0] = AttribSet_GetFloat(p, 0x294c13a8, 2.0f);
  d.colour[1] = AttribSet_GetFloat(p, 0x0600c05a, 2.0f);
  d.colour[2] = AttribSet_GetFloat(p, 0x002f3823, 2.0f);
  d.colour[3] = 1.0f;
  d.mode = AttribSet_GetInt(p, 0x87ab6833, 0);
  d.shaderOption = AttribSet_GetInt(p, 0x2f8b31eb, 0);
  // Stored inverted: a true attribute, which is also the default, gives 0.
  d.shaderFlag = AttribSet_GetBool(p, 0x1b654cd7, true) ? 0 : 1;
  d.extraFlag = AttribSet_GetBool(p, 0xc16046d4, false) ? 1 : 0;
  d.texture = AttribSet_GetHash(p, NameHash_Compute("texture"), 0);
  d.planeNormal = Vec3{AttribSet_GetFloat(p, 0xb5742483, 0.0f), AttribSet_GetFloat(p, 0xb5742484, 0.0f),
                       AttribSet_GetFloat(p, 0xb5742485, 1.0f)};
  d.planeDistance = AttribSet_GetFloat(p, 0xb3dc1065, 0.0f);
  d.boneEffectTemplate = AttribSet_GetHash(p, NameHash_Compute("PFX"), 0);
  d.boneThreshold = AttribSet_GetFloat(p, 0x6197e240, 0.001f);
  PlaneProbe* probe = new (std::nothrow) PlaneProbe;
  if (!probe) return nullptr;
  PlaneProbe_Construct(probe, d, model);
  return probe;
}

void PlaneProbe_Construct(PlaneProbe* probe, const PlaneProbe& definition, ModelInstance* model) {
  *probe = definition;
  // The copy above takes the definition's running state along with its settings, so the fields
  // from here to boneEffectId are reset afterwards.
  probe->model = model;
  probe->state = kPlaneProbeSolid;
  probe->amount = 0.0f;
  probe->value = 0.0f;
  probe->speedScale = 1.0f;
  probe->effectsOn = 1;
  probe->variant = RandomVariant();
  probe->boneEffectId = 0;
  // The id stays 0 when no effect could be created, and the probe then works without one.
  if (BoneEffect* fx = BoneEffect_Create()) probe->boneEffectId = fx->id;
  probe->textureSlot = probe->texture ? TextureStreaming_FindSlot(probe->texture) : -1;
  model->renderValue = 0.9999f;
  if (BoneEffect* fx = FindBoneEffect(probe)) {
    const EffectTemplate* t = EffectTemplate_Find(probe->boneEffectTemplate, true);
    fx->effectTemplate = t;
    fx->templateHash = probe->boneEffectTemplate;
    BoneEffect_Configure(fx, t, probe->boneThreshold);
    BoneEffect_AttachToModel(fx, model);
    // Comes last because holding refreshes the emitters that the two calls above set up. The
    // effect then waits for RestartBoneEffect.
    HoldBoneEffect(probe);
  }
}

void PlaneEffect_Stop(PlaneProbe* probe) {
  if (!probe) return;
  PlaneProbe_Finish(probe);
  Fx_QueueRemove(&probe->boneEffectId);
}

void PlaneProbe_Destroy(PlaneProbe* probe) {
  if (!probe) return;
  // Queued records of this probe go back to the pool: the second pass never
  // sees a freed probe.
  SkinEffectRecord** link = &g_queue;
  while (*link) {
    SkinEffectRecord* r = *link;
    if (r->probe == probe) {
      *link = r->next;
      // The link does not advance here: it already points at the following record, which would
      // otherwise be skipped.
      r->next = g_free;
      g_free = r;
    } else {
      link = &r->next;
    }
  }
  if (probe->boneEffectId) Fx_QueueRemove(&probe->boneEffectId);
  delete probe;
}

// True means the probe is dissolved or on its way there. If it already was, the new speed and
// effects flag are ignored.
bool PlaneProbe_BeginRise(PlaneProbe* probe, float speedScale, bool effectsOn) {
  switch (probe->state) {
    case kPlaneProbeSolid:
      // A new variant is drawn only from solid. Turning round in mid-fall keeps the old one, so
      // the pattern does not jump.
      probe->variant = RandomVariant();
      [[fallthrough]];
    case kPlaneProbeFalling:
      if (probe->mode == 3) RestartBoneEffect(probe);
      probe->state = kPlaneProbeRising;
      probe->speedScale = speedScale;
      probe->effectsOn = effectsOn ? 1 : 0;
      // Set at once so that a draw before the next update matches the current amount; a fresh
      // probe still holds 0, which is the halfway value.
      probe->value = PlaneProbe_DissolveValue(probe);
      return true;
    case kPlaneProbeDissolved:
    case kPlaneProbeRising:
      return true;
    default:
      return false;
  }
}

// The mirror of PlaneProbe_BeginRise: amount runs on from where it stands, and a new variant is
// drawn only from fully dissolved.
bool PlaneProbe_BeginFall(PlaneProbe* probe, float speedScale, bool effectsOn) {
  switch (probe->state) {
    case kPlaneProbeDissolved:
      probe->variant = RandomVariant();
      [[fallthrough]];
    case kPlaneProbeRising:
      if (probe->mode == 3) EndBoneEffect(probe);
      probe->state = kPlaneProbeFalling;
      probe->speedScale = speedScale;
      probe->effectsOn = effectsOn ? 1 : 0;
      probe->value = PlaneProbe_DissolveValue(probe);
      return true;
    case kPlaneProbeSolid:
    case kPlaneProbeFalling:
      return true;
    default:
      return false;
  }
}

// Returns true only if a rise or fall was running. Amount and value are left alone; the next
// PlaneProbe_UpdateBy sets amount to 1 or 0 from the state.
bool PlaneProbe_Finish(PlaneProbe* probe) {
  if (probe->state == kPlaneProbeRising) {
    HoldBoneEffect(probe);
    probe->state = kPlaneProbeDissolved;
    return true;
  }
  if (probe->state == kPlaneProbeFalling) {
    HoldBoneEffect(probe);
    probe->state = kPlaneProbeSolid;
    return true;
  }
  return false;
}

bool PlaneProbe_Update(PlaneProbe* probe) { return PlaneProbe_UpdateBy(probe, GameClock_Step()); }

bool PlaneProbe_UpdateBy(PlaneProbe* probe, float dt) {
  if (!probe->model) return false;
  // A fade time of 0 (or less) has no rate: the rise or fall ends at once.
  const bool instant = !(probe->fadeTime > 0.0f);
  // The whole way takes twice the fade time: 2.5 at speed 1 gives 0.2 per second, so 5 seconds
  // from 0 to 1.
  const float step = instant ? 1.0f : 0.5f / probe->fadeTime * dt * probe->speedScale;
  const bool bone = FindBoneEffect(probe) != nullptr;
  switch (probe->state) {
    case kPlaneProbeDissolved:
      probe->amount = 1.0f;
      break;
    case kPlaneProbeSolid:
      probe->amount = 0.0f;
      break;
    case kPlaneProbeRising:
      if (probe->amount < 1.0f) probe->amount = instant ? 1.0f : probe->amount + step;
      if (bone) {
        // With thresholds 0.5 and 0.75 the bone effect runs while amount is above 0.5 and up to
        // 0.75. Switching effects off ends it at any amount.
        if (!probe->effectsOn || probe->amount > probe->threshold2)
          EndBoneEffect(probe);
        else if (probe->amount > probe->threshold1)
          RestartBoneEffect(probe);
      }
      if (probe->amount >= 1.0f) {
        // Runs after the window test so that the effect finishes held, whatever that test just
        // did.
        HoldBoneEffect(probe);
        probe->state = kPlaneProbeDissolved;
        probe->amount = 1.0f;
      }
      break;
    case kPlaneProbeFalling:
      if (probe->amount > 0.0f) probe->amount = instant ? 0.0f : probe->amount - step;
      if (bone) {
        // The same window crossed downwards: the effect starts below threshold2 and ends below
        // threshold1.
        if (!probe->effectsOn || probe->amount < probe->threshold1)
          EndBoneEffect(probe);
        else if (probe->amount < probe->threshold2)
          RestartBoneEffect(probe);
      }
      if (probe->amount <= 0.0f) {
        HoldBoneEffect(probe);
        probe->state = kPlaneProbeSolid;
        probe->amount = 0.0f;
      }
      break;
    default:
      break;
  }
  // A solid probe keeps its last value; PlaneProbe_BeginRise computes a new one before the next
  // dissolve.
  if (probe->state != kPlaneProbeSolid) probe->value = PlaneProbe_DissolveValue(probe);
  return PlaneProbe_Check(probe);
}

bool PlaneProbe_UpdatePlaneMode(PlaneProbe* probe) {
  if (!probe->model) return false;
  if (probe->mode == 2) {
    // The state is worked out anew on each call. Rising stands for a model the plane cuts, with 1
    // to 7 corners behind; amount plays no part.
    probe->state = kPlaneProbeRising;
    uint32_t behind;
    CountCornersBehind(probe, &behind);
    if (behind == 0) {
      HoldBoneEffect(probe);
      probe->state = kPlaneProbeSolid;
    } else if (behind == 8) {
      HoldBoneEffect(probe);
      probe->state = kPlaneProbeDissolved;
    }
  }
  if (probe->mode == 3) {
    BoneEffect* fx = FindBoneEffect(probe);
    // Relies on the order of the effect states: anything past ending, held included, counts as
    // finished and makes the probe solid.
    if (fx && fx->state > kEffectEnding) {
      HoldBoneEffect(probe);
      probe->state = kPlaneProbeSolid;
    }
  }
  return PlaneProbe_Check(probe);
}

// Tells whether the model needs the skin-effect pass. Mode 3 never does, and mode 2 asks the plane
// directly, so its answer does not depend on a prior update.
bool PlaneProbe_Check(PlaneProbe* probe) {
  if (probe->mode == 3) return false;
  if (probe->mode == 2) {
    if (!probe->model) return false;
    uint32_t behind;
    CountCornersBehind(probe, &behind);
    return behind > 0;
  }
  return probe->state != kPlaneProbeSolid;
}

// At rest means fully dissolved or wholly behind the plane; a solid probe answers false.
bool PlaneProbe_IsAtRest(PlaneProbe* probe) {
  if (probe->mode == 2) {
    if (!probe->model) return false;
    uint32_t behind;
    CountCornersBehind(probe, &behind);
    return behind == 8;
  }
  return probe->state == kPlaneProbeDissolved;
}

void PlaneProbe_GetShaderValues(const PlaneProbe* probe, float time, SkinEffectValues* out) {
  // At time 20 and speed 0.05 ts is 1, giving waves of about 0.841, 0.041 and 0.390. The unequal
  // factors keep the three out of step.
  const float ts = time * probe->waveSpeed;
  out->planeNormal = probe->planeNormal;
  out->planeDistance = probe->planeDistance;
  out->waves[0] = std::sin(ts);
  out->waves[1] = std::cos(1.53f * ts);
  out->waves[2] = std::cos(1.17f * ts);
  out->variant = probe->variant;
  out->threshold = probe->value;
  out->shaderScale = probe->shaderScale;
  // A margin of 0 has no reciprocal; the pass gets 0.
  out->marginReciprocal = probe->thresholdMargin != 0.0f ? 1.0f / probe->thresholdMargin : 0.0f;
  for (int i = 0; i < 4; ++i) out->colour[i] = probe->colour[i];
  out->shaderOption = probe->shaderOption;
  out->shaderFlag = probe->shaderFlag;
  out->textureSlot = probe->textureSlot;
  out->mode1 = probe->mode == 1;
  out->mode2 = probe->mode == 2;
}

void SkinEffectQueue_Init() {
  // A second call must not rebuild the lists, or records still queued would be lost.
  if (g_probe.poolReady) return;
  g_free = nullptr;
  g_queue = nullptr;
  // Counts down so that record 0 ends up at the head of the free list.
  for (uint32_t i = kSkinEffectQueueCapacity; i-- > 0;) {
    g_records[i].next = g_free;
    g_free = &g_records[i];
  }
  g_probe.poolReady = true;
}

uint32_t SkinEffectQueue_Count() {
  uint32_t n = 0;
  for (SkinEffectRecord* r = g_queue; r; r = r->next) ++n;
  return n;
}

void PlaneProbe_QueueDraw(PlaneProbe* probe, ModelInstance* model) {
  SkinEffectQueue_Init();
  SceneService* scene = SceneService_Get();
  // A second pass that did not run leaves last frame's records: dropped.
  const uint32_t frame = FrameClock_Get().frameCounter;
  // The check runs before a record is taken, so old records free their places for this frame.
  if (frame != g_probe.queueFrame) {
    QueueReturnAll();
    g_probe.queueFrame = frame;
  }
  Vec3 camera;
  Matrix3 orientation;
  if (!scene->SkinEffect_SpecialView() && CameraService_Get()->CurrentCameraTransform(&camera, &orientation)) {
    ModelBounds_Update(model);
    // A radius of 2 with the default distance of 300 reaches 302; squares are compared to avoid a
    // root.
    const float reach = model->bounds.radius + probe->queueDistance;
    // With all 100 records in use the model misses the second pass without notice, but the direct
    // draw below still happens.
    if (Vec3_DistanceSq(camera, model->bounds.centre) <= reach * reach && g_free) {
      SkinEffectRecord* r = g_free;
      g_free = r->next;
      r->probe = probe;
      r->model = model;
      r->next = g_queue;
      g_queue = r;
    }
  }
  // Outside the camera test, so distance and the special view do not affect the direct draw.
  if (!PlaneProbe_IsAtRest(probe)) scene->PlaneEffect_Render(model, probe);
}

void SkinEffectQueue_Flush() {
  if (!g_queue) return;
  SceneService* scene = SceneService_Get();
  scene->SkinEffect_SetSecondPass(true);
  // The queue is filled at its head, so models are drawn in the reverse of their queueing order.
  // Records are returned only after the loop, because returning one rewrites the next pointer it
  // follows.
  for (SkinEffectRecord* r = g_queue; r; r = r->next) scene->PlaneEffect_Render(r->model, r->probe);
  QueueReturnAll();
  scene->SkinEffect_SetSecondPass(false);
}

// Empty on purpose of the override: the hook only carries its points and settings and draws
// nothing itself.
void TrailRenderHook::Draw(ModelInstance* /*model*/, uint32_t /*a*/, uint32_t /*b*/) {}

// Null when the allocation fails, so the caller has to check before hanging it on a model.
TrailRenderHook* TrailRenderHook_Create() { return new (std::nothrow) TrailRenderHook; }
