/*
 * Keeps a placed effect's level data and its running instance in two objects under one GUID, each
 * found through its own registry. State travels from the entity to the runtime object as two state
 * bytes, the placement and a phase; the phase travels back when the entity saves, so a loaded
 * effect can resume. The runtime object holds an instance id, not a pointer, and finds out by
 * lookup whether that instance still lives. Effects with a non-zero maximum restart delay also
 * join the update set, whose updates notice the end and count down to the next spawn.
 */
#include "entity/engine_classes/presentation/pfx_effect.h"

#include <cmath>
#include <new>

#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/core/update_set.h"
#include "entity/objects/services/object_services.h"
#include "foundation/spatial/oriented_spline.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"
#include "render/effects/base/effect_placement.h"
#include "resources/effects/fx_templates.h"

namespace {

// The flag guards against a second insertion, since both an incoming state and a switch-on can ask
// to join.
void PfxRuntimeJoinUpdates(PfxEffectRuntime* o) {
  if (o->runtimeFlags & kRuntimeInUpdateSet) return;
  EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), o);
  o->runtimeFlags |= kRuntimeInUpdateSet;
}

// Lets go of the held instance at once (its sound stopped, released).
void PfxRuntimeRelease(PfxEffectRuntime* o) {
  if (o->effectId == 0) return;
  Fx_QueueFinish(o->effectId, true);
  o->effectId = 0;
}

void PfxReadVec3Words(ChunkReader* r, Vec3* v) {
  float f[3] = {};
  ChunkReader_ReadVec3(r, f);
  *v = Vec3{f[0], f[1], f[2]};
}

// Versions 8 and 9: one 60-byte record, then the target; no path.
void PfxEffectLoadOldRecord(PFX_Effect* e, ChunkReader* r) {
  // The fields add up as 12 + 4 + 4 + 12 + 12 + 4 + 4 + 4 + 4 = 60 bytes. The reserved word is
  // read and dropped only to bring the stream to the delays.
  uint32_t packed = 0, reserved = 0;
  PfxReadVec3Words(r, &e->position);
  ChunkReader_ReadU32(r, &packed);
  e->rotation = PackedRotation_ToMatrix(packed);
  ChunkReader_ReadU32(r, &e->params.templateHash);
  PfxReadVec3Words(r, &e->params.planePoint);
  PfxReadVec3Words(r, &e->params.planeNormal);
  ChunkReader_ReadU32(r, &reserved);
  ChunkReader_ReadF32(r, &e->params.minRestartDelay);
  ChunkReader_ReadF32(r, &e->params.maxRestartDelay);
  ChunkReader_ReadU32(r, &e->params.flags);
  // No path follows in this record, so the flag must not claim one.
  e->params.flags &= ~kPfxFlagHasPath;
  FxTarget_Read(&e->params.target, r);
}
}  // namespace

// Built on first use, so callers do not depend on static initialisation order; the second static
// makes the init call run once.
ClassObjectTable* PfxEffect_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 256);
  (void)made;
  return &table;
}

EntitySet* PfxEffectRuntime_Set() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 8), true);
  (void)made;
  return &set;
}

PFX_Effect* PfxEffectEntity_FindByGuid(EntityGuid guid) {
  return static_cast<PFX_Effect*>(ClassObjectTable_Find(PfxEffect_Table(), guid));
}

PfxEffectRuntime* PfxEffect_FindById(EntityGuid guid) {
  return static_cast<PfxEffectRuntime*>(EntitySet_FindRuntimeByGuid(PfxEffectRuntime_Set(), guid));
}

// ---- the entity ------------------------------------------------------------

PFX_Effect::PFX_Effect(EntityGuid id) : Entity(kPfxEffectClassId, id) {
  // The entity is looked up through its class table instead of the general GUID table. Its runtime
  // object has the same GUID but lives in another set, so the two lookups never mix.
  Entity_RemoveFromGuidTable(this);
  ClassObjectTable_Insert(PfxEffect_Table(), this);
}

PFX_Effect::~PFX_Effect() { ClassObjectTable_Remove(PfxEffect_Table(), this); }

Entity* PfxEffect_Create(EntityGuid guid) { return new (std::nothrow) PFX_Effect(guid); }

bool PFX_Effect::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kPfxEffectPropPosition) {
    VariantPtr_SetVec3(out, position.x, position.y, position.z);
    return true;
  }
  return EntityCore_GetProperty(this, nameHash, out, argument);
}

void PFX_Effect::Load(ChunkReader* r) { PfxEffect_Load(this, r); }
void PFX_Effect::Save(ChunkWriter* w) { PfxEffect_Save(this, w); }
void PFX_Effect::SendRuntimeCreate(uint32_t playerId, bool) { PfxEffect_SendState(this, playerId, true); }
void PFX_Effect::SendInitialState(uint8_t s) {
  EntityCore_SendInitialState(this, s);
  // Only state 1 is sent to every player from here; for other states the base call is all that
  // happens.
  if (s == 1) PfxEffect_SendState(this, kEngineClassEveryPlayer, true);
}

// Version 8 has no base entity part, and versions below 8 read nothing after the version word, so
// the defaults stay. A newer version than known is refused before any field changes.
void PfxEffect_Load(PFX_Effect* e, ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  if (v > kPfxEffectVersion) {
    EngineClass_LeaveUpdateSet(e);
    return;
  }
  if (v >= 9) e->Entity::Load(r);
  if (v >= 10) {
    if (e->params.Read(r, &e->position, &e->rotation)) {
      float phase = 0.0f;
      ChunkReader_ReadF32(r, &phase);  // the runtime object's; not kept here
    }
  } else if (v >= 8) {
    PfxEffectLoadOldRecord(e, r);
  }
  if (v < kPfxEffectVersion) {
    // Older bodies keep the starting state in the flags.
    e->ownState = (e->params.flags & kPfxFlagStartsActive) ? 1 : 0;
    // The state was just replaced from the flags, so it counts as not yet announced.
    e->coreFlags &= ~kCoreFlagStateAnnounced;
  }
  EngineClass_LeaveUpdateSet(e);
}

void PfxEffect_Save(PFX_Effect* e, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kPfxEffectVersion);
  e->Entity::Save(w);
  e->params.Write(w, e->position, e->rotation);
  ChunkWriter_WriteF32(w, EntityCore_IsRunning(e) ? PfxEffect_GetPhase(e) : 0.0f);
}

// The 1 for a stopped runtime object matters after loading: a one-shot effect that gets phase 1 is
// treated as finished and is not spawned again.
float PfxEffect_GetPhase(const Entity* e) {
  PfxEffectRuntime* o = PfxEffect_FindById(e->guid);
  if (!o) return 0.0f;
  if (!EntityCore_IsRunning(o)) return 1.0f;
  if (EffectInstance* fx = Fx_FindEffect(o->effectId)) return EffectInstance_Time(fx);
  return 0.0f;
}

// The order must match ReadState: own state, inherited state, placement, then the phase as the
// last four bytes.
void PfxEffect_WriteState(Entity* entity, ChunkWriter* w) {
  PFX_Effect* e = static_cast<PFX_Effect*>(entity);
  ChunkWriter_WriteU8(w, e->ownState);
  ChunkWriter_WriteU8(w, e->inheritedState);
  e->params.WriteNet(w, e->position, e->rotation);
  ChunkWriter_WriteF32(w, EntityCore_IsRunning(e) ? PfxEffect_GetPhase(e) : 0.0f);
}

bool PfxEffect_SendState(PFX_Effect* e, uint32_t playerId, bool reliable) {
  return EngineClass_SendState(e, playerId, reliable, &PfxEffect_WriteState);
}

// ---- the runtime object ------------------------------------------------------

PfxEffectRuntime::PfxEffectRuntime(EntityGuid id) : EntityCore(kPfxEffectClassId, id), RuntimeObject(id) {
  EntitySet_InsertRuntimeUnique(PfxEffectRuntime_Set(), this);
}

PfxEffectRuntime::~PfxEffectRuntime() {
  // The instance is released while the object is still registered, then the object leaves its set.
  restartCountdown = 0.0f;
  PfxRuntimeRelease(this);
  EntitySet_RemoveRuntimeBoth(PfxEffectRuntime_Set(), this);
}

bool PfxEffectRuntime::HandleMessage(NetMessage* m) { return PfxEffectRuntime_HandleMessage(this, m); }
void PfxEffectRuntime::Update() { PfxEffectRuntime_Update(this); }

void PfxEffectRuntime::Start() {
  if (EntityCore_IsRunning(this)) PfxEffectRuntime_Start(this);
}

uint32_t PfxEffectRuntime::Spawn(const Vec3& at, const Matrix3& turn, uint32_t templateHash, const FxTarget* target) {
  return Fx_SpawnEffect(at, turn, templateHash, target, kPfxSpawnKind, guid, this);
}

// Nothing in the object changes until the placement has read completely. The phase is optional:
// with fewer than four bytes left, the held phase stays.
bool PfxEffectRuntime::ReadState(ChunkReader* r) {
  uint8_t own = 0, inherited = 0;
  if (ChunkReader_BytesAvailable(r) < 2) return false;
  ChunkReader_ReadU8(r, &own);
  ChunkReader_ReadU8(r, &inherited);
  if (!params.ReadNet(r, &position, &rotation)) return false;
  if (ChunkReader_BytesAvailable(r) >= 4) ChunkReader_ReadF32(r, &phase);
  // Bit 0 survives only if the inherited byte has it too, and bit 1 is added from the inherited
  // byte. Own 1 with inherited 1 gives 1; with inherited 0 it gives 0; with inherited 3 it gives
  // 3, which does not join the update set below.
  uint8_t state = own;
  if (!(inherited & 1)) state &= ~1u;
  if (inherited & 2) state |= 2u;
  ownState = state;
  coreFlags &= ~kCoreFlagStateAnnounced;
  if (params.maxRestartDelay != 0.0f && state == 1) PfxRuntimeJoinUpdates(this);
  return true;
}

// Applies to the new instance what the spawn call does not carry: collision plane, flag choices,
// path and starting time.
void PfxEffectRuntime::OnEffectSpawned(EffectInstance* fx) {
  EffectInstance_SetCollisionPlane(fx, params.planePoint, params.planeNormal);
  uint32_t flags = EffectInstance_Flags(fx) | kEffectFlagPlaneCollision;
  // The four bits 0x0800 to 0x4000 act as one choice, so setting one clears the other three. If
  // both parameter flags are set, the first wins.
  if (params.flags & kPfxFlagEffect1000)
    flags = (flags & ~(0x0800u | 0x2000u | 0x4000u)) | 0x1000u;
  else if (params.flags & kPfxFlagEffect2000)
    flags = (flags & ~(0x0800u | 0x1000u | 0x4000u)) | 0x2000u;
  if ((params.flags & kPfxFlagHasPath) && params.path) {
    // An instance on a path drops its own-bounds flag, and its bounds are computed only after the
    // path is set.
    EffectInstance_SetFlags(fx, flags & ~kEffectFlagOwnBounds);
    EffectInstance_SetPath(fx, params.path);
    EffectInstance_ComputeBounds(fx);
  } else {
    EffectInstance_SetFlags(fx, flags);
  }
  // Phase 0 skips this, so even a restarting effect then begins at its start.
  if (phase > 0.0f) {
    // A restarting effect starts anywhere in its cycle.
    if (params.maxRestartDelay != 0.0f) phase = Random_NextUnit();
    EffectInstance_SetTime(fx, phase);
  }
}

RuntimeObject* PfxEffectRuntime_CreateFromMessage(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  auto* o = new (std::nothrow) PfxEffectRuntime(message->target);
  if (!o) return nullptr;
  o->HandleMessage(message);
  return o;
}

// Releases any instance still held before spawning, so the object never tracks two. The saved
// phase is adjusted only for effects without a restart delay and with a known template; otherwise
// the spawn goes ahead with the phase as it is.
void PfxEffectRuntime_Start(PfxEffectRuntime* o) {
  if (o->effectId != 0) {
    o->restartCountdown = 0.0f;
    EntityCore_SetActive(o, false);
    PfxRuntimeRelease(o);
  }
  o->restartCountdown = 0.0f;
  const EffectTemplate* t = EffectTemplate_Find(o->params.templateHash, true);
  if (o->phase > 0.0f && o->params.maxRestartDelay == 0.0f && t) {
    if (t->flags & kFxTemplateLooping) {
      // Only the position within the cycle counts for a looping effect: phase 2.25 becomes 0.25.
      o->phase = std::fmod(o->phase, 1.0f);
    } else if (o->phase >= 1.0f) {
      // A one-shot effect saved as finished is not played again.
      EntityCore_SetActive(o, false);
      return;
    }
  }
  // Kind 0 means no target, which the spawn call receives as null.
  const FxTarget* target = o->params.target.kind != 0 ? &o->params.target : nullptr;
  o->effectId = o->Spawn(o->position, o->rotation, o->params.templateHash, target);
  EntityCore_SetActive(o, true);
}

void PfxEffectRuntime_SetActive(PfxEffectRuntime* o, bool on) {
  if (on) {
    // A non-zero id may belong to an instance that has already ended, so the lookup decides. In
    // that case the start path clears the old id and spawns anew.
    if (Fx_FindEffect(o->effectId)) Fx_QueueRestart(o->effectId);
    else PfxEffectRuntime_Start(o);
    EntityCore_SetActive(o, true);
    if (o->params.maxRestartDelay != 0.0f) PfxRuntimeJoinUpdates(o);
    return;
  }
  if (Fx_FindEffect(o->effectId)) {
    o->restartCountdown = 0.0f;
    EntityCore_SetActive(o, false);
    // Passes false where the release helper passes true, and keeps the id, so this instance is not
    // dropped at once.
    Fx_QueueFinish(o->effectId, false);
  }
  EntityCore_SetActive(o, false);
}

// Works in two phases told apart by the id. With an id it waits until the instance is gone, then
// picks a pause; with id 0 it counts the pause down and spawns. A fresh object has countdown 0, so
// its first update without an instance starts the effect.
void PfxEffectRuntime_Update(PfxEffectRuntime* o) {
  if (o->effectId == 0) {
    o->restartCountdown -= GameClock_Step();
    if (!(o->restartCountdown > 0.0f)) PfxEffectRuntime_Start(o);
    return;
  }
  if (Fx_FindEffect(o->effectId)) return;
  o->effectId = 0;
  const float lo = o->params.minRestartDelay, hi = o->params.maxRestartDelay;
  // The pause lies between the two delays: with 2 and 6 and a random value of 0.25 it is 2 + 4 *
  // 0.25 = 3.
  o->restartCountdown = lo + (hi - lo) * Random_NextUnit();
}

bool PfxEffectRuntime_HandleMessage(PfxEffectRuntime* o, NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case 2:
      // The instance is released before destruction is requested, so the effect does not wait for
      // the destructor to end.
      o->restartCountdown = 0.0f;
      EntityCore_SetActive(o, false);
      PfxRuntimeRelease(o);
      o->RequestDestroy();
      return true;
    case 3:
      PfxEffectRuntime_SetActive(o, true);
      return true;
    case 4:
      PfxEffectRuntime_SetActive(o, false);
      return true;
    case 153: {
      const uint32_t n = m->payload ? m->payloadLength : 0u;
      // Without a payload the length is 0, and ReadState then refuses the empty body and leaves
      // the object as it was.
      MemReadStream s(static_cast<const uint8_t*>(m->payload), n);
      ChunkReader_EnterBody(&s, n);
      o->ReadState(&s);
      return true;
    }
    default:
      return RuntimeObject_HandleMessage(o, m);
  }
}
