/*
 * Turns a contact between two things into a running effect object built from blueprint data. An
 * effect key, optionally remapped through the struck side's table, names a definition that
 * supplies the particle list, the sound and the decal set. Two paths lead here: a direct spawn,
 * which creates, registers and starts the object itself, and the handler's override for physics
 * contacts, which picks impactor and struck side and returns an object not yet started. Starting
 * and stopping extend the base effect's steps with the extra particle effects, whose live ids are
 * kept in the object.
 */
#include "game/entities/effects/timed_phys_object.h"

#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "resources/materials/material_table.h"
#include "game/entities/base/game_entity.h"
#include "physics/bodies/physics_body.h"
#include "physics/world/world_collision.h"
#include "render/effects/base/effect_instance.h"
#include "resources/blueprint.h"
#include "resources/services/render_effects_decals.h"
#include "resources/services/render_effects_particles.h"

namespace {

// Property keys read from a contact-effect definition's attribute set.
constexpr uint32_t kSound = 0xa0d8f2bcu;
constexpr uint32_t kAlternativeSound = 0x25827a94u;
constexpr uint32_t kNoActorDecal = 0xe9ee427cu;
constexpr uint32_t kDecalSet = 0x21446995u;
constexpr uint32_t kMinimumSpeed = 0x90776dfbu;
constexpr uint32_t kActorClass = 32769;

GameContactEffectHandler g_handler;
// Bound by address to the console variable, so it must outlive the registration.
bool g_traceContacts = false;

// A live container entity's blueprint (null: no such container).
const AttribSet* ContainerBlueprint(uint32_t guid) {
  Entity* c = ContainerEntity_FindByGuid(guid, true);
  return c ? Blueprint_FindProperty(c->blueprintKey, c->blueprintEntry) : nullptr;
}

// The table key of the entity a contact struck: a game entity's, else a
// container's blueprint table, else 0.
uint32_t EntityTableKey(uint32_t guid) {
  // A game entity's answer is final even when it is 0; the container's blueprint is tried only
  // when no game entity has the GUID.
  if (GameEntity* e = GameEntityRegistry_Find(guid)) return e->GetContactEffectTableKey();
  const AttribSet* b = ContainerBlueprint(guid);
  return b ? AttribSet_GetHash(b, kContactEffectTables, 0) : 0;
}

Vec3 BodyPosition(const PhysicsBody* b) { return Vec3{b->centre.x, b->centre.y, b->centre.z}; }
// Squared speed is enough to compare two bodies and saves the square root.
float BodySpeedSq(const PhysicsBody* b) {
  return b->linearVelocity.x * b->linearVelocity.x + b->linearVelocity.y * b->linearVelocity.y +
         b->linearVelocity.z * b->linearVelocity.z;
}

// The numbered list PFX.01, PFX.02, ...
class EffectListReader : public AttribListVisitor {
 public:
  bool Item(uint32_t, NameHash, const AttribValue& value) override {
    // A value of another type is stored as 0 instead of being dropped, so it keeps its place: if
    // PFX.01 is such a value, the main effect becomes 0 and PFX.02 remains an extra.
    hashes.push_back(value.type == kAttribType_Hash || value.type == kAttribType_Int ? value.hash : 0);
    return true;
  }
  std::vector<uint32_t> hashes;
};

void SpawnExtras(TimedPhysObject* o, const Vec3& at, const Vec3& normal, uint32_t owner) {
  for (TimedPhysExtraEffect& e : o->extraEffects) {
    if (e.templateHash == 0) continue;
    e.direction = normal;
    Matrix3 basis;
    Matrix3_FromDirection(&basis, normal);
    e.liveId = RenderEffectsParticles_Get()->Spawn(at, basis, e.templateHash, uint32_t(e.kind), owner);
    // These bits lie in the top byte, which TimedPhysObject_SetKind preserves. They are set once
    // at least one extra has really spawned.
    if (e.liveId) o->flags |= 0x38000000u;
  }
}

void EndExtras(TimedPhysObject* o, bool immediate) {
  for (TimedPhysExtraEffect& e : o->extraEffects) {
    if (e.liveId) Fx_QueueFinish(e.liveId, immediate);
    // Clearing the id keeps a second stop from queueing the same effect's finish again.
    e.liveId = 0;
  }
}

}  // namespace

// Falls back to the effect key itself when there is no table key, no such table, or no entry for
// the key in it, so a table needs to list only the effects it changes.
uint32_t ContactEffectTable_Resolve(uint32_t effectKey, uint32_t tableKey) {
  if (tableKey == 0) return effectKey;
  const AttribSet* table = Blueprint_FindProperty(kContactEffectTables, tableKey);
  return table ? AttribSet_GetHash(table, effectKey, effectKey) : effectKey;
}

uint32_t Entity_GetContactEffectKey(uint32_t guid) {
  if (GameEntity* e = GameEntityRegistry_Find(guid)) {
    const uint32_t definition = e->GetContactEffectDefinitionKey();
    return definition ? definition : e->GetContactEffectTableKey();
  }
  const AttribSet* b = ContainerBlueprint(guid);
  if (!b) return 0;
  const uint32_t definition = AttribSet_GetHash(b, kContactEffectDefinitions, 0);
  return definition ? definition : AttribSet_GetHash(b, kContactEffectTables, 0);
}

uint32_t Material_ContactEffectTableKey(uint32_t materialId) {
  const MaterialRecord* m = Material_Find(materialId, true);
  if (!m) return 0;
  return Blueprint_FindProperty(kContactEffectTables, m->id) ? m->id : 0;
}

uint32_t ContactEffects_DefaultTableKey() {
  return Blueprint_FindProperty(kContactEffectTables, kMaterialDefaultId) ? kMaterialDefaultId : 0;
}

uint32_t ContactEffects_SurfaceTableKey(uint32_t materialId) {
  // Tested first because the lookup below gives 0 both for an unknown material and for one without
  // a table, and only the second may take the default.
  if (!Material_Find(materialId, true)) return 0;
  const uint32_t own = Material_ContactEffectTableKey(materialId);
  return own ? own : ContactEffects_DefaultTableKey();
}

void ContactEffects_RegisterTrace() {
  // The lookup makes repeated calls harmless: the variable is registered once.
  if (!Console_FindVariable(u"Corvane.TraceContactEffects"))
    Console_RegisterVariable(u"Corvane.TraceContactEffects", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traceContacts));
}
void ContactEffects_SetTrace(bool on) { g_traceContacts = on; }

void TimedPhysObject_Construct(TimedPhysObject* o, uint32_t mainEffect, uint32_t sound, int32_t boneHash,
                               bool noActorDecal, const DecalRequest* decal) {
  // A refused decal part: constructed again without one.
  if (!ContactEffect_Construct(o, mainEffect, sound, decal)) ContactEffect_Construct(o, mainEffect, sound, nullptr);
  // Set after the base construction, so these values hold whichever of the two attempts was the
  // last.
  o->mainEffect.kind = 15;
  o->sound.volume = 1.0f;
  o->boneHash = boneHash;
  o->noActorDecal = noActorDecal ? 1 : 0;
  o->reverseNormal = 0;
}

void TimedPhysObject_AddExtraEffects(TimedPhysObject* o, const std::vector<uint32_t>& templates) {
  for (uint32_t t : templates)
    if (t != 0) o->extraEffects.push_back(TimedPhysExtraEffect{t, 15, 0, Vec3{0, 0, 0}});
}

void TimedPhysObject_SetKind(TimedPhysObject* o, uint32_t kind) {
  const uint32_t low = kind == 4 ? 0xC0u : kind == 3 ? 0xE0u : 0x80u;
  // Keeps the top byte and replaces the lower 24 bits: flags 0x38000012 with kind 4 become
  // 0x380000C0. Only kind 3 keeps its repeat delays.
  o->flags = (o->flags & 0xFF000000u) | low;
  if (kind != 3) o->repeatDelays[0] = o->repeatDelays[1] = 0.0f;
}

TimedPhysObject* TimedPhysObject_Create(uint32_t effectKey, uint32_t tableKey, uint32_t decalSurface, uint32_t kind,
                                        int32_t boneHash, bool alternativeSound) {
  const uint32_t key = ContactEffectTable_Resolve(effectKey, tableKey);
  if (key == 0) return nullptr;
  const AttribSet* d = Blueprint_FindProperty(kContactEffectDefinitions, key);
  if (!d) return nullptr;
  uint32_t sound = AttribSet_GetHash(d, kSound, 0);
  if (alternativeSound) {
    const uint32_t alternative = AttribSet_GetHash(d, kAlternativeSound, 0);
    if (alternative) sound = alternative;
  }
  EffectListReader list;
  AttribSet_ReadNumberedList(d, NameHash_Compute("PFX."), &list);
  uint32_t mainEffect = 0;
  // The first entry is the main effect and the rest become extras: a list of A, B, 0 gives main A
  // and the single extra B, as zeros are skipped when extras are added.
  if (!list.hashes.empty()) {
    mainEffect = list.hashes.front();
    list.hashes.erase(list.hashes.begin());
  }
  const bool noActorDecal = AttribSet_GetBool(d, kNoActorDecal, false);
  DecalRequest decal;
  bool withDecal = false;
  DecalSetInfo set;
  const uint32_t setKey = AttribSet_GetHash(d, kDecalSet, 0);
  // An unset key, an unknown set or a set without variants all mean no decal, and the object is
  // built with a null request. With 4 variants, a random draw of 11 is halved to 5 and picks
  // variant 1.
  if (setKey && RenderEffectsDecals_Get()->Decal_FindSet(setKey, &set) && set.variantCount > 0) {
    decal.set = setKey;
    // A set of one variant draws no number from the shared sequence.
    decal.variant = set.variantCount > 1 ? (Random_Next() >> 1) % set.variantCount : 0;
    decal.yaw = 0.0f;
    withDecal = true;
  }
  auto* o = new TimedPhysObject;
  TimedPhysObject_Construct(o, mainEffect, sound, boneHash, noActorDecal, withDecal ? &decal : nullptr);
  // Written to the object, not the request, so the surface is recorded with or without a decal.
  o->decal.surface = decalSurface;
  TimedPhysObject_AddExtraEffects(o, list.hashes);
  TimedPhysObject_SetKind(o, kind);
  return o;
}

void TimedPhysObject_SpawnAt(const Vec3& position, const Vec3& velocity, const Vec3& normal, uint32_t effectKey,
                             uint32_t tableKey, uint32_t decalSurface, uint32_t source, uint32_t target, uint32_t kind,
                             int32_t boneHash, bool alternativeSound) {
  ContactRecord c;
  c.position = position;
  // The record carries the velocity times 100: a component of 0.5 is stored as 50.
  c.velocity = Vec3_Scale(velocity, 100.0f);
  c.normal = normal;
  c.source = source;
  c.target = target;
  TimedPhysObject* o = TimedPhysObject_Create(effectKey, tableKey, decalSurface, kind, boneHash, alternativeSound);
  if (!o) return;
  uint32_t first = source, second = target;
  // Kinds 0 and 1, and contacts without a source, are registered under the key
  // ContactEffects_PairKey gives; the others keep source and target in the order passed.
  if (kind == 0 || kind == 1 || source == 0) ContactEffects_PairKey(source, target, &first, &second);
  // Registration comes before the start, so an object the timed list refuses never spawns its
  // effects.
  if (!TimedContacts_Register(o, first, second, kind, GameClock_Time())) return;
  o->StartAtContact(c);
}

void TimedPhysObject::StartAtContact(const ContactRecord& given) {
  startedAt = GameClock_Time();
  ContactRecord c = given;
  // Flipped in a copy before the base start, so the main effect, the decal and the extras all see
  // the same normal.
  if (reverseNormal) c.normal = Vec3_Neg(c.normal);
  ContactEffect::StartAtContact(c);
  SpawnExtras(this, c.position, c.normal, c.source);
}

void TimedPhysObject::Update(const ContactRecord& given) {
  ContactRecord c = given;
  // Each update brings a fresh record with the unflipped normal, so the flip is repeated here to
  // match the start.
  if (reverseNormal) c.normal = Vec3_Neg(c.normal);
  ContactEffect::Update(c);
}

void TimedPhysObject::Stop(bool immediate) {
  if (g_traceContacts)
    Console_PrintfNarrow("Corvane.TraceContactEffects: object of %u on %u stopped after %.2f s", contact.source,
                         contact.target, double(GameClock_Time() - startedAt));
  ContactEffect::Stop(immediate);
  EndExtras(this, immediate);
}

// A kill is the gentle stop: the extras are queued to finish without the immediate flag.
void TimedPhysObject::Kill() { Stop(false); }

void TimedPhysObject::StartAt(const Vec3& position, const Vec3& normal) {
  ContactEffect::StartAt(position, normal);
  // No contact record exists on this path; the normal is used as given, without the reverseNormal
  // flip.
  SpawnExtras(this, position, normal, 999);
}

void GameContactEffectHandler::Init() {
  // The base initialises first, so the settings below are the ones that stand.
  ContactEffectHandler::Init();
  ContactEffects_SetMinSpeed(0.01f);
  ContactEffects_SetSlides(true);
  TimedContacts_SetNextExpiry(kTimedContactNoExpiry);
}

ContactEffect* GameContactEffectHandler::CreateForContact(const ContactRecord& c, uint32_t kind) {
  const float speed = Vec3_Length(c.velocity);
  GameEntity* source = GameEntityRegistry_Find(c.source);
  // Applies to kind 0 and to the source alone: such an entity makes no effect at speed 2.4 but
  // does at exactly 2.5.
  if (kind == 0 && source && source->classId == kActorClass && speed < 2.5f) return nullptr;
  uint32_t impactor = c.source;
  uint32_t tableKey = 0;
  uint32_t decalSurface = 0;
  bool reverseNormal = false;
  if (c.target == 0) {
    // The struck triangle's material, its table or the world's default.
    decalSurface = WorldCollision_TriangleMaterial(c.surface);
    tableKey = ContactEffects_SurfaceTableKey(decalSurface);
  } else {
    // A negative body index means that side has no body.
    const PhysicsBody* a = c.sourceBody >= 0 ? Physics_GetBody(c.sourceBody) : nullptr;
    const PhysicsBody* b = c.targetBody >= 0 ? Physics_GetBody(c.targetBody) : nullptr;
    uint32_t other = c.target;
    // The faster body is the impactor (a missing body stands still).
    if ((b ? BodySpeedSq(b) : 0.0f) > (a ? BodySpeedSq(a) : 0.0f)) {
      impactor = c.target;
      other = c.source;
      const PhysicsBody* t = a;
      a = b;
      b = t;
    }
    if (a && b) {
      Vec3 towards = Vec3_Sub(BodyPosition(b), BodyPosition(a));
      // Compares the direction from impactor to struck body with the normal, so that the normal
      // ends up pointing back at the impactor. Impactor at x 0, struck body at x 1, normal +x: the
      // dot product is 1 and the normal is flipped to -x. Coincident centres give no direction and
      // leave it alone.
      if (Vec3_Normalize(&towards) > 0.0f && Vec3_Dot(towards, c.normal) >= 0.0f) reverseNormal = true;
    }
    tableKey = EntityTableKey(other);
  }
  const uint32_t effectKey = Entity_GetContactEffectKey(impactor);
  if (const AttribSet* d = Blueprint_FindProperty(kContactEffectDefinitions, effectKey)) {
    // Without the property the default of -1 is below any speed, so nothing is rejected. The limit
    // comes from the impactor's own definition, before the table remaps the key.
    if (AttribSet_GetFloat(d, kMinimumSpeed, -1.0f) > speed) return nullptr;
  }
  TimedPhysObject* o = TimedPhysObject_Create(effectKey, tableKey, decalSurface, kind, 0, false);
  if (!o) return nullptr;
  // Must follow the creation, because TimedPhysObject_Construct resets the flag to 0, and precede
  // the start, which reads it.
  o->reverseNormal = reverseNormal ? 1 : 0;
  if (g_traceContacts)
    Console_PrintfNarrow("Corvane.TraceContactEffects: kind %u contact of %u on %u made (effect %08x, table %08x)",
                         kind, impactor, impactor == c.source ? c.target : c.source, effectKey, tableKey);
  return o;
}

GameContactEffectHandler* GameContactEffectHandler_Get() { return &g_handler; }
