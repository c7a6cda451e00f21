// Projectile definitions: the blueprint reading, the live getters and the
// level's cache (an AVL map from definition id to an owned record).
#include "game/weapons/projectiles/projectile_def.h"

#include <new>

#include "foundation/containers/avl_map.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "resources/blueprint.h"

namespace {
// Turns blueprint attributes into projectile records and shares them by id. ProjectileDefCache_Get
// returns a cached record or loads a new one, with ProjectileDef_Load copying the attributes over
// the record's defaults. The getters look the attribute set up again on each call and fall back to
// the loaded field when the set or the key is missing, so a getter and its field can differ.
// Callers borrow the records, which live until ProjectileDefCache_Clear.
constexpr float kProjDegreesToRadians = 0.017453292f;

// Keys whose names are hashed at run time; the constants further down are hashes already.
struct ProjDefKeys {
  uint32_t skin = NameHash_Compute("Skin");
  uint32_t sound = NameHash_Compute("Sound");
  uint32_t shakes = NameHash_Compute("shakes");
  uint32_t mass = NameHash_Compute("Mass");
  uint32_t timer = NameHash_Compute("Timer");
  uint32_t impactType = NameHash_Compute("ImpactType");
  uint32_t pickup = NameHash_Compute("Pickup");
};
// Built at the first call and kept, so the names are hashed once and no other file's static
// initialisation can come too early for it.
const ProjDefKeys& ProjKeys() {
  static const ProjDefKeys keys;
  return keys;
}

constexpr uint32_t kPdAttachModel = 0x34274E25u, kPdEffect = 0x599CBA04u, kPdExplosionImpactDef = 0xABA3CEA7u;
constexpr uint32_t kPdArcEffect = 0x32D3284Cu, kPdBone = 0x0054AA30u, kPdReleaseBone = 0x29494A90u;
constexpr uint32_t kPdAnim = 0xD0A1AD65u, kPdContactDamageType = 0xFF85A8EFu, kPdExplosionDamageType = 0xDE875A88u;
constexpr uint32_t kPdExplosionShake = 0xC76DDD6Cu, kPdContactDamage = 0x0ACE07EDu, kPdContactImpulse = 0x2B2E5EF3u;
constexpr uint32_t kPdExtra1 = 0x153FDB8Fu, kPdExtra2 = 0xD97B9BCCu, kPdExplosionDamage = 0x3E470834u;
constexpr uint32_t kPdExplosionImpulse = 0x66D5678Cu, kPdInnerRadius = 0xEAE512D6u, kPdOuterRadius = 0x5C3EDFA5u;
constexpr uint32_t kPdExtra3 = 0xE8F54096u, kPdExtra4 = 0x8DEE22FBu, kPdBounce = 0xD97F79B9u;
constexpr uint32_t kPdMaxSpeedAfterContact = 0xC63B91C9u, kPdFriction = 0xAB1486FAu, kPdPhysicsScale = 0xB65BD7BCu;
constexpr uint32_t kPdThrowSpeed = 0xDA28923Eu, kPdLaunchPitchOffset = 0x6324AADAu, kPdMinPitch = 0xF84C91C1u;
constexpr uint32_t kPdMaxPitch = 0xEB32B7D3u, kPdShapeKind = 0xED23327Cu, kPdBoxHalfSize = 0x35E1B465u;
constexpr uint32_t kPdArmingTime = 0xFA448933u;
// The index is the bit number in ProjectileDef::flags, so reordering the keys would move the
// flags; ProjectileDef_GetFlag3 relies on index 3.
constexpr uint32_t kPdFlagKeys[4] = {0x59C43147u, 0x45819193u, 0xCDC0C752u, 0x181F8800u};
constexpr uint32_t kPdAnimPitchLimitKeys[3] = {0x6B0B4369u, 0x4A8263E0u, 0x1B2AB5C3u};

// Limits to 0..1: -0.2 gives 0 and 1.7 gives 1. A NaN fails both comparisons and passes through.
float ProjClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
// The attribute is in degrees but the fallback is already in radians, hence the separate test for
// the key. A stored 90 becomes about 1.571; a missing key with fallback 1.571 returns 1.571, where
// scaling it again would give about 0.027.
float ProjAngle(const AttribSet* s, uint32_t key, float radians) {
  AttribValue v{};
  if (!AttribSet_Find(s, key, &v)) return radians;
  return AttribSet_GetFloat(s, key, 0.0f) * kProjDegreesToRadians;
}

// Makes a cube centred on the origin, with half as the distance to each face: 0.5 spans -0.5 to
// 0.5 on all three axes.
void ProjMakeBox(ProjectileDef* def, float half) {
  def->hasBox = true;
  BoxVolume_ConstructFromMinMax(&def->box, -half, half, -half, half, -half, half);
}

AvlMap g_projectileDefs;
// Number of walks now open over the cache; while it is above zero no record is added.
uint32_t g_projectileDefWalks = 0;

// Map callback for ProjectileDefCache_Clear; the records were made with new and belong to the map.
void FreeProjectileDef(uint32_t, void** value, void*) { delete static_cast<ProjectileDef*>(*value); }
}  // namespace

// Looked up afresh on each call, not stored, so the getters follow the blueprint's present values.
// Null for a null definition or when nothing is found.
const AttribSet* ProjectileDef_Set(const ProjectileDef* def) {
  return def ? Blueprint_FindProperty(def->blueprintKey, def->defId) : nullptr;
}

// Each read passes the field's present value as its fallback, so a missing attribute leaves the
// record's default in place. Expects a freshly made record, as the flags are only ever added to.
void ProjectileDef_Load(ProjectileDef* def, uint32_t defId, uint32_t blueprintKey, uint32_t blueprintName) {
  def->blueprintKey = blueprintKey;
  def->defId = defId;
  const AttribSet* s = Blueprint_FindProperty(blueprintKey, blueprintName);
  // Without an attribute set the record is still usable: shape kind 4, with the other values at
  // their defaults.
  if (!s) {
    def->shapeKind = 4;
    return;
  }
  const ProjDefKeys& k = ProjKeys();
  def->skin = AttribSet_GetHash(s, k.skin, def->skin);
  def->attachModel = AttribSet_GetHash(s, kPdAttachModel, def->attachModel);
  def->effect = AttribSet_GetHash(s, kPdEffect, def->effect);
  def->explosionImpactDef = AttribSet_GetHash(s, kPdExplosionImpactDef, def->explosionImpactDef);
  def->arcEffect = AttribSet_GetHash(s, kPdArcEffect, def->arcEffect);
  def->bone = AttribSet_GetHash(s, kPdBone, def->bone);
  def->releaseBone = AttribSet_GetHash(s, kPdReleaseBone, def->releaseBone);
  def->anim = AttribSet_GetHash(s, kPdAnim, def->anim);
  def->sound = AttribSet_GetHash(s, k.sound, def->sound);
  def->contactDamageType = AttribSet_GetHash(s, kPdContactDamageType, def->contactDamageType);
  def->explosionDamageType = AttribSet_GetHash(s, kPdExplosionDamageType, def->explosionDamageType);
  def->explosionShake = AttribSet_GetHash(s, kPdExplosionShake, def->explosionShake);
  def->shakes = AttribSet_GetHash(s, k.shakes, def->shakes);
  def->contactDamage = AttribSet_GetFloat(s, kPdContactDamage, def->contactDamage);
  def->contactImpulse = AttribSet_GetFloat(s, kPdContactImpulse, def->contactImpulse);
  def->extraValue1 = AttribSet_GetFloat(s, kPdExtra1, def->extraValue1);
  def->extraValue2 = AttribSet_GetFloat(s, kPdExtra2, def->extraValue2);
  def->explosionDamage = AttribSet_GetFloat(s, kPdExplosionDamage, def->explosionDamage);
  def->explosionImpulse = AttribSet_GetFloat(s, kPdExplosionImpulse, def->explosionImpulse);
  def->innerRadius = AttribSet_GetFloat(s, kPdInnerRadius, def->innerRadius);
  def->outerRadius = AttribSet_GetFloat(s, kPdOuterRadius, def->outerRadius);
  def->extraValue3 = AttribSet_GetFloat(s, kPdExtra3, def->extraValue3);
  def->extraValue4 = AttribSet_GetFloat(s, kPdExtra4, def->extraValue4);
  // Bounce is held to 0..1, while friction just below has a floor of 0 and no upper limit: -0.3
  // becomes 0 and 1.5 stays. The raw getters apply no such limits, so take these two from the
  // record.
  def->bounce = ProjClamp01(AttribSet_GetFloat(s, kPdBounce, def->bounce));
  def->maxSpeedAfterContact = AttribSet_GetFloat(s, kPdMaxSpeedAfterContact, def->maxSpeedAfterContact);
  const float friction = AttribSet_GetFloat(s, kPdFriction, def->friction);
  def->friction = friction < 0.0f ? 0.0f : friction;
  def->physicsScale = AttribSet_GetFloat(s, kPdPhysicsScale, def->physicsScale);
  def->mass = AttribSet_GetFloat(s, k.mass, def->mass);
  def->throwSpeed = AttribSet_GetFloat(s, kPdThrowSpeed, def->throwSpeed);
  def->launchPitchOffset = ProjAngle(s, kPdLaunchPitchOffset, def->launchPitchOffset);
  def->minPitch = ProjAngle(s, kPdMinPitch, def->minPitch);
  def->maxPitch = ProjAngle(s, kPdMaxPitch, def->maxPitch);
  def->timer = AttribSet_GetFloat(s, k.timer, def->timer);
  def->shapeKind = AttribSet_GetInt(s, kPdShapeKind, def->shapeKind);
  def->impactType = AttribSet_GetInt(s, k.impactType, def->impactType);
  // Attribute i sets bit i: the first and last being true gives 1 + 8 = 9.
  for (uint32_t bit = 0; bit < 4; ++bit)
    if (AttribSet_GetBool(s, kPdFlagKeys[bit], false)) def->flags |= 1u << bit;
  // Kind 2 takes its z extent from the skin's model asset, which this
  // reader does not reach: such a definition has no danger box.
  const float half = AttribSet_GetFloat(s, kPdBoxHalfSize, -1.0f);
  // Depends on shapeKind having been read above. The fallback of -1 makes a missing size fail the
  // test, as a size of 0 does, and the definition then has no box.
  if (half > 0.0f && def->shapeKind != 2) ProjMakeBox(def, half);
  for (uint32_t i = 0; i < 3; ++i) def->animPitchLimit[i] = ProjAngle(s, kPdAnimPitchLimitKeys[i], def->animPitchLimit[i]);
  def->armingTime = AttribSet_GetFloat(s, kPdArmingTime, def->armingTime);
  def->pickup = AttribSet_GetHash(s, k.pickup, def->pickup);
}

// ---- live getters ----------------------------------------------------------------

#define PROJECTILE_HASH_GETTER(Name, key, field)                                  \
  uint32_t ProjectileDef_Get##Name(const ProjectileDef* def) {                    \
    const AttribSet* s = ProjectileDef_Set(def);                                  \
    return s ? AttribSet_GetHash(s, key, def->field) : def->field;               \
  }
// Like the hash getters, it returns the live value without writing it back to the record. The
// definition must not be null, since the fallback reads its field.
#define PROJECTILE_FLOAT_GETTER(Name, key, field)                                 \
  float ProjectileDef_Get##Name(const ProjectileDef* def) {                       \
    const AttribSet* s = ProjectileDef_Set(def);                                  \
    return s ? AttribSet_GetFloat(s, key, def->field) : def->field;              \
  }

// The key argument is pasted into the body, so ProjKeys() runs at the call and not during static
// initialisation.
PROJECTILE_HASH_GETTER(Skin, ProjKeys().skin, skin)
PROJECTILE_HASH_GETTER(Effect, kPdEffect, effect)
PROJECTILE_HASH_GETTER(Bone, kPdBone, bone)
PROJECTILE_HASH_GETTER(Sound, ProjKeys().sound, sound)
PROJECTILE_HASH_GETTER(ExplosionImpactDef, kPdExplosionImpactDef, explosionImpactDef)
PROJECTILE_HASH_GETTER(ExplosionShake, kPdExplosionShake, explosionShake)
PROJECTILE_HASH_GETTER(ContactDamageType, kPdContactDamageType, contactDamageType)
PROJECTILE_HASH_GETTER(ExplosionDamageType, kPdExplosionDamageType, explosionDamageType)
PROJECTILE_HASH_GETTER(Pickup, ProjKeys().pickup, pickup)
PROJECTILE_FLOAT_GETTER(ExplosionDamage, kPdExplosionDamage, explosionDamage)
PROJECTILE_FLOAT_GETTER(ExplosionImpulse, kPdExplosionImpulse, explosionImpulse)
PROJECTILE_FLOAT_GETTER(InnerRadius, kPdInnerRadius, innerRadius)
PROJECTILE_FLOAT_GETTER(OuterRadius, kPdOuterRadius, outerRadius)
PROJECTILE_FLOAT_GETTER(Timer, ProjKeys().timer, timer)
PROJECTILE_FLOAT_GETTER(ThrowSpeed, kPdThrowSpeed, throwSpeed)
PROJECTILE_FLOAT_GETTER(MaxSpeedAfterContact, kPdMaxSpeedAfterContact, maxSpeedAfterContact)
PROJECTILE_FLOAT_GETTER(ArmingTime, kPdArmingTime, armingTime)

int32_t ProjectileDef_GetImpactType(const ProjectileDef* def) {
  const AttribSet* s = ProjectileDef_Set(def);
  return s ? AttribSet_GetInt(s, ProjKeys().impactType, def->impactType) : def->impactType;
}

int32_t ProjectileDef_GetShapeKind(const ProjectileDef* def) {
  const AttribSet* s = ProjectileDef_Set(def);
  return s ? AttribSet_GetInt(s, kPdShapeKind, def->shapeKind) : def->shapeKind;
}

bool ProjectileDef_GetFlag3(const ProjectileDef* def) {
  const AttribSet* s = ProjectileDef_Set(def);
  // 8 is 1 << 3, the bit ProjectileDef_Load sets from the same key; it answers when the live
  // attribute is missing.
  const bool cached = (def->flags & 8u) != 0;
  return s ? AttribSet_GetBool(s, kPdFlagKeys[3], cached) : cached;
}

// Resizes the record's own box in place, hence the non-const parameter; the pointer lasts as long
// as the record, and a later call may change what it shows. A definition loaded without a box gets
// none here, even if a size has appeared since. If the live size is missing or not positive, the
// last box is returned.
const BoxVolume* ProjectileDef_GetBox(ProjectileDef* def) {
  if (!def->hasBox) return nullptr;
  const AttribSet* s = ProjectileDef_Set(def);
  const float half = s ? AttribSet_GetFloat(s, kPdBoxHalfSize, -1.0f) : -1.0f;
  if (half > 0.0f) ProjMakeBox(def, half);
  return &def->box;
}

// ---- the cache ------------------------------------------------------------------

ProjectileDef* ProjectileDefCache_Find(uint32_t defId) {
  void** slot = AvlMap_Find(&g_projectileDefs, defId);
  return slot ? static_cast<ProjectileDef*>(*slot) : nullptr;
}

ProjectileDef* ProjectileDefCache_Get(uint32_t defId, uint32_t blueprintKey, uint32_t blueprintName) {
  // A hit ignores the other two arguments, so the values given at the first load stand until the
  // cache is cleared.
  if (ProjectileDef* found = ProjectileDefCache_Find(defId)) return found;
  // Inserting could rebalance the tree under a running walk, so new ids get null meanwhile;
  // records already cached are still found above.
  if (g_projectileDefWalks != 0 || AvlMap_IsIterated(&g_projectileDefs)) return nullptr;
  ProjectileDef* def = new (std::nothrow) ProjectileDef;
  if (!def) return nullptr;
  ProjectileDef_Load(def, defId, blueprintKey, blueprintName);
  // The map owns the record only once the insert succeeds, so a failed one is deleted here.
  if (!AvlMap_Insert(&g_projectileDefs, defId, def)) {
    delete def;
    return nullptr;
  }
  return def;
}

uint32_t ProjectileDefCache_Count() { return uint32_t(g_projectileDefs.count); }
// Walks may nest, and each needs its own ProjectileDefCache_EndWalk: after two begins and one end,
// loading is still blocked.
void ProjectileDefCache_BeginWalk() { ++g_projectileDefWalks; }
void ProjectileDefCache_EndWalk() {
  // An end without a begin is ignored; the unsigned count would otherwise wrap to a huge value and
  // block loading for good.
  if (g_projectileDefWalks) --g_projectileDefWalks;
}

// Frees the records first, while the tree still leads to them, then the tree. Projectile bodies
// keep plain pointers to these records, so none may use its definition after this.
void ProjectileDefCache_Clear() {
  AvlMap_ForEach(&g_projectileDefs, g_projectileDefs.root, &FreeProjectileDef, nullptr);
  AvlMap_Destroy(&g_projectileDefs);
}
