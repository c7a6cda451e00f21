/*
 * Blends a set of effects in and out by where the camera is. An EffectVolume entity reads its set
 * from the level stream and sends it on; an EffectVolumeRuntime takes the same form from message
 * 153 and keeps the displayed weight. Each frame EffectVolumes_Step finds the target weight from
 * the set's two volumes, moves the displayed weight towards it, and makes or drops the render
 * instances. A set owns its effects and the runtime object its instances, but an instance may
 * borrow a curve set from its effect, so it must not be used once that set is replaced.
 */
#include "entity/engine_classes/presentation/effect_volume.h"

#include <algorithm>
#include <new>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/core/update_set.h"
#include "foundation/streams/chunk_stream.h"
#include "entity/engine_classes/presentation/pfx_effect.h"
#include "foundation/math/screen_vector.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"

namespace {
ColourCurveSetOps g_colourCurveOps;
std::vector<uint32_t> g_volumeParticleGuids;

// The smallest record an effect takes after its type hash: the common block.
constexpr uint32_t kVolumeEffectMinBytes = 16;

bool VolStreamOk(ChunkReader* s) { return s->state != kChunkFailed; }

// One call takes off one entry, so two live effects with the same GUID keep it listed until both
// are gone. A GUID not in the list changes nothing.
void VolForgetGuid(uint32_t guid) {
  auto it = std::find(g_volumeParticleGuids.begin(), g_volumeParticleGuids.end(), guid);
  if (it != g_volumeParticleGuids.end()) g_volumeParticleGuids.erase(it);
}

// Clearing first leaves the target's list empty, so the swap hands that empty list to the source,
// whose destructor then deletes none of the moved effects. The volumes are copied, not swapped.
void VolMoveSet(EffectSet* to, EffectSet* from) {
  EffectSet_Clear(to);
  to->fadeInTime = from->fadeInTime;
  to->fadeOutTime = from->fadeOutTime;
  to->priority = from->priority;
  to->effects.swap(from->effects);
  Volume_CopyFrom(&to->coreVolume, &from->coreVolume);
  Volume_CopyFrom(&to->falloffVolume, &from->falloffVolume);
}

// The point in a shape's own frame, turned back about its reference point.
Vec3 VolLocal(const Quat& rotation, const Vec3& reference, const Vec3& p) {
  if (rotation.w == 1.0f) return p;
  const Vec3 d{p.x - reference.x, p.y - reference.y, p.z - reference.z};
  const Vec3 r = Quat_Rotated(Quat_Conjugate(rotation), d);
  return Vec3{r.x + reference.x, r.y + reference.y, r.z + reference.z};
}
}  // namespace

// The table is copied, so the caller's need not outlive the call; null takes every operation away.
void ColourCurveSet_SetOps(const ColourCurveSetOps* ops) { g_colourCurveOps = ops ? *ops : ColourCurveSetOps{}; }
const std::vector<uint32_t>& VolumeEffect_ParticleGuids() { return g_volumeParticleGuids; }

// ---- effects -----------------------------------------------------------------

bool VolumeEffect::Load(ChunkReader* r) {
  uint32_t kindVersion = 1, blockVersion = 0, type = 0, word = 0;
  if (hasKindVersion_) ChunkReader_ReadU32(r, &kindVersion);
  ChunkReader_ReadU32(r, &blockVersion);
  ChunkReader_ReadU32(r, &type);
  ChunkReader_ReadU32(r, &word);
  // For a kind without a version word kindVersion keeps its 1 and passes. The type word is read
  // just to stay in step, as the kind was already chosen from the hash before the record.
  if (!VolStreamOk(r) || kindVersion > 1 || blockVersion > 1) return false;
  extra = word;
  return LoadFields(r) && VolStreamOk(r);
}

bool VolumeEffect::Save(ChunkWriter* w) const {
  if (hasKindVersion_) ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, typeHash);
  ChunkWriter_WriteU32(w, extra);
  SaveFields(w);
  return VolStreamOk(w);
}

VolumeColourCurvesEffect::~VolumeColourCurvesEffect() {
  // Freed by the operations installed now, not those that loaded the set, so a table swapped in
  // while curve sets live must be able to free them.
  if (curves && g_colourCurveOps.destroy) g_colourCurveOps.destroy(curves);
}

bool VolumeColourCurvesEffect::LoadFields(ChunkReader* r) {
  if (!g_colourCurveOps.load) {
    Console_PrintfNarrow("EffectVolume: a colour curve effect needs the scene renderer's curve sets");
    return false;
  }
  curves = g_colourCurveOps.load(r);
  return curves != nullptr;
}

void VolumeColourCurvesEffect::SaveFields(ChunkWriter* w) const {
  if (curves && g_colourCurveOps.save) g_colourCurveOps.save(curves, w);
}

bool VolumePresetEffect::LoadFields(ChunkReader* r) {
  uint32_t dataVersion = 0;
  ChunkReader_ReadU32(r, &dataVersion);
  ChunkReader_ReadU32(r, &presetId);
  ChunkReader_ReadU32(r, &presetParam);
  return dataVersion <= 1;
}

void VolumePresetEffect::SaveFields(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, presetId);
  ChunkWriter_WriteU32(w, presetParam);
}

bool VolumeBlendLayerEffect::LoadFields(ChunkReader* r) {
  ChunkReader_ReadU32(r, &layerId);
  return true;
}
void VolumeBlendLayerEffect::SaveFields(ChunkWriter* w) const { ChunkWriter_WriteU32(w, layerId); }

EffectVolumeRenderInstance* VolumeEffect::CreateRenderInstance() const {
  auto* instance = new (std::nothrow) EffectVolumeRenderInstance();
  if (!instance) return nullptr;
  // The virtual calls put in the kind's type and values. A curve set goes in as a bare pointer, so
  // the instance is of no use once its effect is gone.
  instance->type = RenderInstanceType();
  FillRenderInstance(instance);
  return instance;
}

VolumeParticlesEffect::~VolumeParticlesEffect() { VolForgetGuid(effectGuid); }

bool VolumeParticlesEffect::LoadFields(ChunkReader* r) {
  uint32_t guid = 999;
  ChunkReader_ReadU32(r, &guid);
  if (!VolStreamOk(r)) return false;
  // The effect's own earlier entry goes first, so loading again leaves one entry per effect. If
  // the set is refused later on, the destructor takes the new entry off.
  VolForgetGuid(effectGuid);
  effectGuid = guid;
  g_volumeParticleGuids.insert(g_volumeParticleGuids.begin(), guid);
  return true;
}
void VolumeParticlesEffect::SaveFields(ChunkWriter* w) const { ChunkWriter_WriteU32(w, effectGuid); }

bool VolumeUnusedEffect::LoadFields(ChunkReader* r) {
  // word, word, word, flag, word x 4, flag, word x 5
  int word = 0;
  // 3 + 4 + 5 words fill words[0] to words[11], with the flags after words[2] and words[6]: 50
  // bytes in all. SaveFields must keep this order.
  for (int i = 0; i < 3; ++i) ChunkReader_ReadU32(r, &words[word++]);
  ChunkReader_ReadU8(r, &flags[0]);
  for (int i = 0; i < 4; ++i) ChunkReader_ReadU32(r, &words[word++]);
  ChunkReader_ReadU8(r, &flags[1]);
  for (int i = 0; i < 5; ++i) ChunkReader_ReadU32(r, &words[word++]);
  return true;
}

void VolumeUnusedEffect::FillRenderInstance(EffectVolumeRenderInstance* instance) const {
  for (int i = 0; i < 12; ++i) instance->glow[i] = words[i];
  instance->glowFlags[0] = flags[0];
  instance->glowFlags[1] = flags[1];
}

void VolumeUnusedEffect::SaveFields(ChunkWriter* w) const {
  int word = 0;
  for (int i = 0; i < 3; ++i) ChunkWriter_WriteU32(w, words[word++]);
  ChunkWriter_WriteU8(w, flags[0]);
  for (int i = 0; i < 4; ++i) ChunkWriter_WriteU32(w, words[word++]);
  ChunkWriter_WriteU8(w, flags[1]);
  for (int i = 0; i < 5; ++i) ChunkWriter_WriteU32(w, words[word++]);
}

VolumeEffect* VolumeEffect_Create(uint32_t typeHash) {
  switch (typeHash) {
    case kVolumeEffectColourCurves:
      return new (std::nothrow) VolumeColourCurvesEffect;
    case kVolumeEffectPreset:
      return new (std::nothrow) VolumePresetEffect;
    case kVolumeEffectBlendLayer:
      return new (std::nothrow) VolumeBlendLayerEffect;
    case kVolumeEffectLayerFade:
      return new (std::nothrow) VolumeLayerFadeEffect;
    case kVolumeEffectParticles:
      return new (std::nothrow) VolumeParticlesEffect;
    case kVolumeEffectUnused:
      return new (std::nothrow) VolumeUnusedEffect;
    default:
      return nullptr;
  }
}

// ---- the set -----------------------------------------------------------------

EffectSet::~EffectSet() { EffectSet_Clear(this); }

void EffectSet_Clear(EffectSet* set) {
  for (VolumeEffect* e : set->effects) delete e;
  set->effects.clear();
  Volume_Clear(&set->coreVolume);
  Volume_Clear(&set->falloffVolume);
}

bool EffectSet_Load(EffectSet* out, ChunkReader* r) {
  uint32_t version = 0, count = 0;
  // Everything is read into a local set, so each early return leaves the caller's set alone and
  // the local's destructor frees the effects read so far.
  EffectSet in;
  ChunkReader_ReadU32(r, &version);
  if (!VolStreamOk(r) || version > kEffectSetVersion) return false;
  ChunkReader_ReadF32(r, &in.fadeInTime);
  ChunkReader_ReadF32(r, &in.fadeOutTime);
  ChunkReader_ReadU32(r, &in.priority);
  ChunkReader_ReadU32(r, &count);
  // The product is taken in 64 bits: a count of 3435973837 times 20 would wrap to 4 in 32 bits and
  // pass. For 10 effects, 200 bytes must be left.
  if (!VolStreamOk(r) || uint64_t(count) * (4 + kVolumeEffectMinBytes) > ChunkReader_BytesAvailable(r)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t type = 0;
    ChunkReader_ReadU32(r, &type);
    // An unknown kind's record cannot be stepped over: what follows would be
    // read out of step, so the set is refused.
    VolumeEffect* e = VolumeEffect_Create(type);
    if (!e) {
      Console_PrintfNarrow("EffectVolume: effect %u of unknown kind 0x%08X; the set is refused", i, type);
      return false;
    }
    // Handed to the set before it loads, so an effect that fails to read is freed with the others.
    in.effects.push_back(e);
    if (!e->Load(r)) return false;
  }
  // Version 1 has one word in the place where version 2 has the falloff volume; version 0 has
  // neither. In each the core volume comes last.
  if (version == 1) {
    uint32_t ignored = 0;
    ChunkReader_ReadU32(r, &ignored);
  } else if (version == 2 && !Volume_Load(&in.falloffVolume, r)) {
    return false;
  }
  if (!Volume_Load(&in.coreVolume, r) || !VolStreamOk(r)) return false;
  for (auto it = in.effects.rbegin(); it != in.effects.rend(); ++it) {
    if ((*it)->typeHash != kVolumeEffectUnused) continue;
    delete *it;
    // For {A, glow, B} the reverse iterator at glow has its base at B, one step on;
    // next(it).base() is glow itself. The loop must end after this, as the erase leaves its
    // iterators invalid.
    in.effects.erase(std::next(it).base());
    break;
  }
  VolMoveSet(out, &in);
  return true;
}

bool EffectSet_Save(const EffectSet& set, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kEffectSetVersion);
  ChunkWriter_WriteF32(w, set.fadeInTime);
  ChunkWriter_WriteF32(w, set.fadeOutTime);
  ChunkWriter_WriteU32(w, set.priority);
  ChunkWriter_WriteU32(w, uint32_t(set.effects.size()));
  for (const VolumeEffect* e : set.effects) {
    ChunkWriter_WriteU32(w, e->typeHash);
    e->Save(w);
  }
  Volume_Save(&set.falloffVolume, w);
  Volume_Save(&set.coreVolume, w);
  return VolStreamOk(w);
}

// The highest weight among the shapes wins, save for the cylinder's early return; weights are not
// added, so 0.25 and 0.75 give 0.75. No shapes give 0, and -1 marks a shape that has no say.
float EffectVolume_Weight(const EffectSet& set, const Vec3& point) {
  float best = 0.0f;
  const Volume& v = set.falloffVolume;
  for (uint32_t i = 0; i < v.shapeCount; ++i) {
    const VolumeShape* s = v.shapes[i];
    if (!s) continue;
    float w = -1.0f;
    switch (s->GetShapeType()) {
      case kVolumeShapeBox: {
        const Aabb& b = static_cast<const VolumeBox*>(s)->box;
        const Vec3 q = VolLocal(s->rotation, Aabb_Centre(b), point);
        const bool inside = q.x >= b.minX && q.x <= b.maxX && q.y >= b.minY && q.y <= b.maxY && q.z >= b.minZ &&
                            q.z <= b.maxZ;
        // Rises evenly along the box's own z: with minZ 0 and maxZ 10, a point at 2.5 gets 0.25. A
        // box with no depth is left out, which avoids a division by zero.
        if (inside && b.maxZ > b.minZ) w = (q.z - b.minZ) / (b.maxZ - b.minZ);
        break;
      }
      case kVolumeShapeSphere: {
        const VolumeSphere* sp = static_cast<const VolumeSphere*>(s);
        if (sp->radius > 0.0f) {
          const Vec3 d{point.x - sp->centre.x, point.y - sp->centre.y, point.z - sp->centre.z};
          // Falls with the square of the distance: for radius 10, a point 5 away gets 1 - 25/100 =
          // 0.75. Beyond the radius the result is negative and loses to best.
          w = 1.0f - (d.x * d.x + d.y * d.y + d.z * d.z) / (sp->radius * sp->radius);
        }
        break;
      }
      case kVolumeShapeCylinder: {
        const VolumeCylinder* c = static_cast<const VolumeCylinder*>(s);
        const Vec3 q = VolLocal(s->rotation, c->top, point);
        // Outside the vertical range the whole answer is 0, whatever other
        // shapes gave.
        if (q.y < c->top.y - c->height || q.y > c->top.y) return 0.0f;
        const float r2 = c->radius * c->radius;
        const float dx = q.x - c->top.x, dz = q.z - c->top.z;
        const float d2 = dx * dx + dz * dz;
        if (r2 > 0.0f && d2 < r2) w = 1.0f - d2 / r2;
        break;
      }
      default:
        break;
    }
    if (w > best && w <= 1.0f) best = w;
  }
  return best;
}

float EffectVolume_TargetWeight(const EffectSet& set, const Vec3& point) {
  // The falloff volume is asked first, so a point in both volumes gets its graded weight, say 0.3,
  // and not the core's 1.
  if (Volume_ContainsPoint(&set.falloffVolume, point)) return EffectVolume_Weight(set, point);
  return Volume_ContainsPoint(&set.coreVolume, point) ? 1.0f : 0.0f;
}

// ---- tables ------------------------------------------------------------------

ClassObjectTable* EffectVolume_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}

EntitySet* EffectVolumeRuntime_Set() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 4), true);
  (void)made;
  return &set;
}

EffectVolume* EffectVolume_FindByGuid(EntityGuid guid) {
  return static_cast<EffectVolume*>(ClassObjectTable_Find(EffectVolume_Table(), guid));
}

EffectVolumeRuntime* EffectVolume_FindRuntime(EntityGuid guid) {
  return static_cast<EffectVolumeRuntime*>(EntitySet_FindRuntimeByGuid(EffectVolumeRuntime_Set(), guid));
}

// ---- the entity and its runtime object -----------------------------------------

EffectVolume::EffectVolume(EntityGuid id) : Entity(kEffectVolumeClassId, id) {
  // Kept out of the general GUID table and found through the class table instead; the runtime
  // object with the same GUID has a set of its own.
  Entity_RemoveFromGuidTable(this);
  ClassObjectTable_Insert(EffectVolume_Table(), this);
}

EffectVolume::~EffectVolume() { ClassObjectTable_Remove(EffectVolume_Table(), this); }

Entity* EffectVolume_Create(EntityGuid guid) { return new (std::nothrow) EffectVolume(guid); }

void EffectVolume::Load(ChunkReader* r) { EffectVolume_Load(this, r); }
void EffectVolume::Save(ChunkWriter* w) { EffectVolume_Save(this, w); }
void EffectVolume::SendRuntimeCreate(uint32_t playerId, bool) { EffectVolume_SendState(this, playerId, true); }
void EffectVolume::SendInitialState(uint8_t s) {
  EntityCore_SendInitialState(this, s);
  if (s == 1) EffectVolume_SendState(this, kEngineClassEveryPlayer, true);
}

void EffectVolume_Load(EffectVolume* e, ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  // Of a newer version nothing more is read, so the volume keeps the set it had. The update set is
  // left on every path.
  if (v <= kEffectVolumeVersion) {
    e->Entity::Load(r);
    if (!EffectSet_Load(&e->set, r))
      Console_PrintfNarrow("EffectVolume %u: its effect set was refused", e->guid);
  }
  EngineClass_LeaveUpdateSet(e);
}

void EffectVolume_Save(EffectVolume* e, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kEffectVolumeVersion);
  e->Entity::Save(w);
  EffectSet_Save(e->set, w);
}

void EffectVolume_WriteState(Entity* e, ChunkWriter* w) { EffectSet_Save(static_cast<EffectVolume*>(e)->set, w); }

bool EffectVolume_SendState(EffectVolume* e, uint32_t playerId, bool reliable) {
  return EngineClass_SendState(e, playerId, reliable, &EffectVolume_WriteState);
}

// EntityCore is not a direct base, so it can be named here only as a virtual one, which the most
// derived class has to build itself.
EffectVolumeRuntime::EffectVolumeRuntime(EntityGuid id) : EntityCore(kEffectVolumeClassId, id), RuntimeObject(id) {
  EntitySet_InsertRuntimeUnique(EffectVolumeRuntime_Set(), this);
}

EffectVolumeRuntime::~EffectVolumeRuntime() {
  // These go while the set still lives, since members are destroyed after this body, so no
  // instance outlives a curve set it points to.
  for (EffectVolumeRenderInstance* i : instances) delete i;
  EntitySet_RemoveRuntimeBoth(EffectVolumeRuntime_Set(), this);
}

bool EffectVolumeRuntime::HandleMessage(NetMessage* m) { return EffectVolumeRuntime_HandleMessage(this, m); }

RuntimeObject* EffectVolumeRuntime_CreateFromMessage(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  auto* o = new (std::nothrow) EffectVolumeRuntime(message->target);
  if (!o) return nullptr;
  o->HandleMessage(message);
  return o;
}

bool EffectVolumeRuntime_HandleMessage(EffectVolumeRuntime* o, NetMessage* m) {
  if (!m) return false;
  if (m->type != 153) return RuntimeObject_HandleMessage(o, m);
  const uint32_t n = m->payload ? m->payloadLength : 0u;
  MemReadStream in(static_cast<const uint8_t*>(m->payload), n);
  ChunkReader_EnterBody(&in, n);
  if (!EffectSet_Load(&o->set, &in)) {
    Console_PrintfNarrow("EffectVolume %u: a refused effect set was dropped", o->guid);
    // Still true, as the message was dealt with; the previous set and its instances stay in use.
    return true;
  }
  // The instances were made of the old effects: the next step makes them anew.
  for (EffectVolumeRenderInstance* i : o->instances) delete i;
  // The weight is not reset, so a replaced set goes on from the blend already reached.
  o->instances.clear();
  return true;
}

// ---- the weight at the camera and the particle switch ------------------------------

bool EffectVolumeRenderInstance_SwitchParticles(EffectVolumeRenderInstance* instance, float weight) {
  if (!instance || instance->type != 0x857FFDCFu) return false;
  const bool on = weight > 0.0f;
  PfxEffectRuntime* effect = PfxEffect_FindById(instance->effectGuid);
  // switchedOn is left alone here, so a switch asked for before the effect exists is thrown by a
  // later call once it does.
  if (!effect) return false;
  if (uint8_t(on) != instance->switchedOn) PfxEffectRuntime_SetActive(effect, on);
  instance->switchedOn = uint8_t(on);
  return true;
}

void EffectVolumes_Step(const Vec3& camera, float dt) {
  EntitySetListWalk walk(EffectVolumeRuntime_Set(), true);
  while (void* member = walk.Next()) {
    // The void pointer is read as a RuntimeObject first and then cast down, so that any offset
    // between base and derived object is applied.
    auto* o = static_cast<EffectVolumeRuntime*>(static_cast<RuntimeObject*>(member));
    const float target = EffectVolume_TargetWeight(o->set, camera);
    const float fade = target > o->weight ? o->set.fadeInTime : o->set.fadeOutTime;
    // The fade time covers a full change from 0 to 1: with fadeInTime 2 and dt 0.5 the weight
    // rises 0.25 a step and reaches 1 in four, and min and max stop it at the target. A zero,
    // negative or NaN time jumps at once.
    if (!(fade > 0.0f)) o->weight = target;
    else if (target > o->weight) o->weight = std::min(target, o->weight + dt / fade);
    else o->weight = std::max(target, o->weight - dt / fade);
    if (o->instances.empty() && o->weight > 0.0f) {
      for (const VolumeEffect* e : o->set.effects)
        if (EffectVolumeRenderInstance* i = e ? e->CreateRenderInstance() : nullptr) o->instances.push_back(i);
    }
    // The particle switches follow the blend's effective weight (the
    // environment blend of the scene renderer); they go off with the instances.
    if (o->weight <= 0.0f && target <= 0.0f) {
      // Switching off must come before the deletes: the instance holds the effect's GUID and last
      // state, and the particle effect itself lives on without it.
      for (EffectVolumeRenderInstance* i : o->instances) EffectVolumeRenderInstance_SwitchParticles(i, 0.0f);
      for (EffectVolumeRenderInstance* i : o->instances) delete i;
      o->instances.clear();
    }
  }
}

void EffectVolumes_FramePass() {
  EffectVolumes_Step(ScreenServices_Get().CameraPosition(), FrameClock_Get().frameDelta);
}
