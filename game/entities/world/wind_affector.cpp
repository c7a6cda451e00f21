/*
 * Simulates the wind in the affector and mirrors it in the field. Blueprint values go into one
 * shared WindSettings, from which Reset and Update draw their speeds, so the settings have to be
 * applied before a Reset that is to use them. Update turns the speed into a vector and sends it as
 * message 152 when it changes. Message 153 also brings the blueprint entry; it creates the field
 * and lets it work out the box of its wind source.
 */
#include "game/entities/world/wind_affector.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/environment/affectors.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/entities/world/wind_world_classes.h"
#include "game/flow/profile/profile.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {
WindSettings g_windSettings;
WindAffector* g_windAffector = nullptr;
WindField* g_windField = nullptr;
bool g_windTrace = false;
// Below any real speed, so the first traced speed is printed even when it is 0.
float g_windTracedSpeed = -1.0f;

ClassObjectTable* WindAffectorTable() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 4);
  (void)made;
  return &table;
}

void WindWriteVec(uint8_t* out, const Vec3& v) {
  const float f[3] = {v.x, v.y, v.z};
  std::memcpy(out, f, 12);
}

// Leaves *v alone when a component is NaN or infinite, so that such a value does not get into the
// field.
bool WindReadVec(const uint8_t* in, Vec3* v) {
  float f[3];
  std::memcpy(f, in, 12);
  if (!std::isfinite(f[0]) || !std::isfinite(f[1]) || !std::isfinite(f[2])) return false;
  *v = Vec3{f[0], f[1], f[2]};
  return true;
}

// WindField_HandleMessage reads this record by offset: gust maximum at 0, vector at 4, blueprint
// entry at 16, 20 bytes in all. A change here has to be made there and in kWindStateBytes too.
void WindWriteState(Entity* e, ChunkWriter* w) {
  WindAffector* a = static_cast<WindAffector*>(e);
  ChunkWriter_WriteF32(w, g_windSettings.gustMaximum);
  ChunkWriter_WriteF32(w, a->windVector.x);
  ChunkWriter_WriteF32(w, a->windVector.y);
  ChunkWriter_WriteF32(w, a->windVector.z);
  ChunkWriter_WriteU32(w, a->blueprintEntry);
}

// The wind vector written to the field and its wind source.
void WindFieldSet(WindField* f, const Vec3& v) {
  f->windVector = v;
  if (WindVolume* s = WindVolume_Get(f->source)) {
    s->wind[0] = v.x;
    s->wind[1] = v.y;
    s->wind[2] = v.z;
  }
  // The trace prints a change of a hundredth or more since its last line.
  const float now = Vec3_Length(v);
  if (g_windTrace && std::fabs(now - g_windTracedSpeed) >= 0.01f) {
    g_windTracedSpeed = now;
    Console_PrintfNarrow("Wind speed %.2f", double(now));
  }
}
}  // namespace

WindSettings& WindAffector_Settings() { return g_windSettings; }
WindAffector* WindAffector_Get() { return g_windAffector; }
WindField* WindField_Get() { return g_windField; }
bool* WindField_TraceFlag() { return &g_windTrace; }

// ---- the affector -------------------------------------------------------------

WindAffector::WindAffector(EntityGuid id) : Entity(kWindAffectorClassId, id) {
  g_windAffector = this;
  ClassObjectTable_Insert(WindAffectorTable(), this);
}

WindAffector::~WindAffector() {
  if (g_windAffector == this) g_windAffector = nullptr;
  ClassObjectTable_Remove(WindAffectorTable(), this);
}

Entity* WindAffector_Create(EntityGuid guid) {
  if (g_windAffector) return g_windAffector;
  return new (std::nothrow) WindAffector(guid);
}

// The wind starts anew whenever the entity's enabled state is applied.
void WindAffector::InitialiseState() {
  WindAffector_Reset(this);
  Entity::InitialiseState();
}
void WindAffector::Update() { WindAffector_Update(this, GameClock_Step(), GameClock_Time()); }
void WindAffector::ApplyBlueprint(const AttribSet* set) { WindAffector_ApplyBlueprint(WindAffector_SettingsSet(set)); }
void WindAffector::Load(ChunkReader* r) { WindAffector_Load(this, r); }
void WindAffector::Save(ChunkWriter* w) { WindAffector_Save(this, w); }
// Running from the level's start, the affector announces its state (which
// makes every machine's field) at once.
void WindAffector::SendInitialState(uint8_t s) {
  EntityCore_SendInitialState(this, s);
  if (s == 1) SendRuntimeCreate(kEngineClassEveryPlayer, false);
}
void WindAffector::SendRuntimeCreate(uint32_t playerId, bool) { WindAffector_SendState(this, playerId, true); }
void WindAffector::NetUpdate() { WindAffector_SendStateUpdate(this); }

// An id other than 0, easy or medium gives 3, so an unknown difficulty counts as the highest
// index.
int32_t WindAffector_DifficultyIndex() {
  const uint32_t id = Profile_Get().progress.difficulty.id;
  if (id == 0) return 0;
  if (id == kDifficultyEasy) return 1;
  if (id == kDifficultyMedium) return 2;
  return 3;
}

// Difficulty 2 reads variant [1]; index 0, or a variant that the category lacks, gives the
// caller's own set.
const AttribSet* WindAffector_SettingsSet(const AttribSet* own) {
  const int32_t d = WindAffector_DifficultyIndex();
  if (d >= 1 && d <= 3) {
    if (const AttribSet* v = Blueprint_FindProperty(kWindBlueprintCategory, kWindDifficultyVariants[d - 1])) return v;
  }
  return own;
}

// Base 5 with variation 2 gives speeds from 3 to 7. The running wind is left as it is: a blend in
// progress keeps its target, and the new range counts from the next draw.
void WindAffector_ApplyBlueprint(const AttribSet* set) {
  WindSettings& s = g_windSettings;
  const float base = AttribSet_GetFloat(set, kWindKeyBaseSpeed, 0.0f);
  const float variation = AttribSet_GetFloat(set, kWindKeyVariation, 0.0f);
  s.baseSpeed = base;
  s.gustHoldMax = AttribSet_GetFloat(set, kWindKeyGustHoldMax, 0.0f);
  s.gustMaximum = AttribSet_GetFloat(set, kWindKeyGustMaximum, 0.0f);
  s.maxSpeed = base + variation;
  s.minSpeed = base - variation;
  s.gustInterval = AttribSet_GetFloat(set, kWindKeyGustInterval, 0.0f);
  s.gustChance = AttribSet_GetFloat(set, kWindKeyGustChance, 0.0f);
  s.gustHoldMin = AttribSet_GetFloat(set, kWindKeyGustHoldMin, 0.0f);
}

void WindAffector_Reset(WindAffector* a) {
  const WindSettings& s = g_windSettings;
  // The simulation starts anew from the new speed: a blend begun before
  // (the entity updates before the level applies its settings) would
  // otherwise carry the speed back to where it started.
  a->blendRemaining = a->blendDuration = a->hold = 0.0f;
  a->gust = false;
  a->windVector = a->baseDirection;
  // With a range of 3 to 7 and a draw of 0.5 the speed is 5, and a base direction of (0, 0, 2)
  // gives the wind (0, 0, 5): the length of the base direction does not count.
  a->speed = s.minSpeed + Random_Float01() * (s.maxSpeed - s.minSpeed);
  if (a->speed > 0.0f) a->windVector = Vec3_Scale(Vec3_Normalized(a->baseDirection), a->speed);
}

// A frame does one of three things: it moves the blend on, else runs the hold down, else picks the
// next target. The vector is then rebuilt from its old direction and the speed.
void WindAffector_Update(WindAffector* a, float dt, float now) {
  const WindSettings& s = g_windSettings;
  if (a->blendRemaining > 0.0f) {
    a->blendRemaining = std::fmax(a->blendRemaining - dt, 0.0f);
    if (a->targetSpeed != a->startSpeed) {
      // f is the share of the blend that is done. With 0.38 of 0.5 seconds left it is 0.24, so a
      // blend from 5 to 10 stands at 6.2.
      const float f = a->blendDuration > 0.0f ? 1.0f - a->blendRemaining / a->blendDuration : 1.0f;
      a->speed = f >= 1.0f ? a->targetSpeed : f > 0.0f ? a->startSpeed + f * (a->targetSpeed - a->startSpeed)
                                                        : a->startSpeed;
    } else {
      a->speed = a->startSpeed;
    }
    if (a->blendRemaining <= 0.0f) {
      // The flag selects the hold and is cleared here, so that the next blend can go back to the
      // ordinary range. After an ordinary blend the hold is 1 to 10 seconds.
      if (a->gust) {
        a->hold = s.gustHoldMin + Random_Float01() * (s.gustHoldMax - s.gustHoldMin);
        a->gust = false;
      } else {
        a->hold = 1.0f + Random_Float01() * 9.0f;
      }
    }
  } else if (a->hold > 0.0f) {
    a->hold -= dt;
  } else {
    // A gust is rolled for only when no blend or hold runs, so the interval is the least wait
    // between rolls and not a fixed beat. A failed roll restarts it too.
    if (now > a->lastGustCheck + s.gustInterval) {
      if (Random_Float01() <= s.gustChance) {
        a->blendDuration = 0.5f;
        // With 0.4 of 0.5 seconds left, the blend begins a fifth of the way in: the speed jumps on
        // the next frame and then climbs evenly.
        a->blendRemaining = 0.4f;
        a->gust = true;
        // An ordinary maximum of 7, a gust maximum of 12 and a draw of 0.5 give 9.5.
        a->targetSpeed = s.maxSpeed + Random_Float01() * (s.gustMaximum - s.maxSpeed);
      }
      a->lastGustCheck = now;
    }
    if (!a->gust) {
      a->targetSpeed = s.minSpeed + Random_Float01() * (s.maxSpeed - s.minSpeed);
      a->blendDuration = 2.0f + Random_Float01() * 3.0f;
      a->blendRemaining = a->blendDuration - 0.1f;
    }
    a->startSpeed = a->speed;
  }
  const Vec3 before = a->windVector;
  // A wind that fell to speed 0 has lost its direction: it takes the base
  // direction again, or it would stay still for the rest of the level.
  if (Vec3_LengthSq(a->windVector) <= 0.0f) a->windVector = a->baseDirection;
  if (Vec3_LengthSq(a->windVector) > 0.0f) a->windVector = Vec3_Scale(Vec3_Normalized(a->windVector), a->speed);
  // The host's (or the single game's) affector drives every machine's field.
  if (std::memcmp(&before, &a->windVector, sizeof before) != 0) WindAffector_SendStateUpdate(a);
}

void WindAffector_Load(WindAffector* a, ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  a->Entity::Load(r);
  // The Entity block is read for every version, but the direction only for the current one;
  // otherwise the affector keeps the direction it had.
  if (v != kWindAffectorVersion) return;
  float d[3] = {0, 0, 0};
  ChunkReader_ReadVec3(r, d);
  a->baseDirection = std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]) ? Vec3{d[0], d[1], d[2]}
                                                                                      : Vec3{0, 0, 0};
}

void WindAffector_Save(WindAffector* a, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kWindAffectorVersion);
  a->Entity::Save(w);
  ChunkWriter_WriteF32(w, a->baseDirection.x);
  ChunkWriter_WriteF32(w, a->baseDirection.y);
  ChunkWriter_WriteF32(w, a->baseDirection.z);
}

bool WindAffector_SendState(WindAffector* a, uint32_t playerId, bool reliable) {
  return EngineClass_SendState(a, playerId, reliable, &WindWriteState);
}

// Carries the vector alone, so the box of a field's source does not follow these messages. Update
// calls this on a change, the network pass whether the wind changed or not.
bool WindAffector_SendStateUpdate(WindAffector* a) {
  uint8_t payload[kWindUpdateBytes];
  WindWriteVec(payload, a->windVector);
  NetMessage* m = NetMessage_Alloc(152, kWindUpdateBytes, kWindAffectorClassId, payload);
  if (!m) return false;
  m->destination = kNetDestLocalObject;
  m->target = a->guid;
  return NetMessage_Route(m, true, true);
}

bool WindAffector_BuildNetDescriptor(uint32_t messageType, uint32_t classId) {
  if (messageType != 152) return false;
  NetMsgDescService* service = NetMsgDescService_Get();
  NetMsgDesc* d = service->Create(152, classId, 1, kWindUpdateBytes);
  if (!d) return false;
  service->AddField(d, 7, 0, 96, 1, 2, 0.0001f, 0.0f);
  service->Finalise(d);
  return true;
}

// ---- the field ----------------------------------------------------------------

WindField::WindField(EntityGuid id) : EntityCore(kWindAffectorClassId, id), RuntimeObject(id) {
  ownState = inheritedState = 1;
  blueprintKey = kWindBlueprintCategory;
  source = WindVolume_Allocate();
  g_windField = this;
}

WindField::~WindField() {
  if (source >= 0) {
    WindVolume_Release(source);
    WindVolume_UpdateUnion();
  }
  if (g_windField == this) g_windField = nullptr;
}

bool WindField::HandleMessage(NetMessage* m) { return WindField_HandleMessage(this, m); }

RuntimeObject* WindField_CreateOnState(NetMessage* m) {
  if (!m || m->type != 153 || g_windField) return nullptr;
  WindField* f = new (std::nothrow) WindField(m->target);
  if (f) f->HandleMessage(m);
  return f;
}

bool WindField_HandleMessage(WindField* f, NetMessage* m) {
  if (!m || (m->type != 152 && m->type != 153)) return RuntimeObject_HandleMessage(f, m);
  // The wind is the host's: what another machine sends is dropped, as is a
  // payload shorter than its record.
  if (!GameMessage_FromHost(m)) return true;
  const uint32_t need = m->type == 152 ? kWindUpdateBytes : kWindStateBytes;
  if (!m->payload || m->payloadLength < need) return true;
  // A message older than the last one taken is dropped; one with the same time is still taken.
  if (m->time < f->lastTime) return true;
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  Vec3 v;
  if (m->type == 152) {
    if (!WindReadVec(p, &v)) return true;
    f->lastTime = m->time;
    WindFieldSet(f, v);
    return true;
  }
  float gust = 0;
  std::memcpy(&gust, p, 4);
  // Both values are checked before anything is stored, so a bad record changes neither the wind
  // nor lastTime.
  if (!WindReadVec(p + 4, &v) || !std::isfinite(gust)) return true;
  f->lastTime = m->time;
  WindFieldSet(f, v);
  std::memcpy(&f->blueprintEntry, p + 16, 4);
  f->gustMaximum = gust;
  // This comes last because the range uses the wind direction and the blueprint entry stored just
  // above.
  WindField_UpdateSourceRange(f);
  return true;
}

// The box spans the lowest to the highest speed along the current direction, with 0 always inside.
// Base 5, variation 2 and gust 12 give 0 to 12; along (0.6, 0, -0.8) that is x from 0 to 7.2 and z
// from -9.6 to 0, which is why each axis takes its own minimum and maximum.
void WindField_UpdateSourceRange(WindField* f) {
  const AttribSet* set = WindAffector_SettingsSet(Blueprint_FindProperty(kWindBlueprintCategory, f->blueprintEntry));
  const float base = AttribSet_GetFloat(set, kWindKeyBaseSpeed, 0.0f);
  const float variation = AttribSet_GetFloat(set, kWindKeyVariation, 0.0f);
  const float gust = AttribSet_GetFloat(set, kWindKeyGustMaximum, 0.0f);
  const float high = std::fmax(std::fmax(base + variation, 0.0f), gust);
  const float low = std::fmin(std::fmin(base - variation, 0.0f), gust);
  const Vec3 d = Vec3_LengthSq(f->windVector) > 0.0f ? Vec3_Normalized(f->windVector) : Vec3{0, 0, 0};
  if (WindVolume* s = WindVolume_Get(f->source)) {
    const float a[3] = {d.x * high, d.y * high, d.z * high};
    const float b[3] = {d.x * low, d.y * low, d.z * low};
    s->bounds = Aabb{std::fmin(a[0], b[0]), std::fmax(a[0], b[0]), std::fmin(a[1], b[1]),
                     std::fmax(a[1], b[1]), std::fmin(a[2], b[2]), std::fmax(a[2], b[2])};
  }
  WindVolume_UpdateUnion();
}

bool WindField_Current(Vec3* wind) {
  if (!g_windField) return false;
  *wind = g_windField->windVector;
  return true;
}
