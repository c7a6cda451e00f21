// The thrown projectile on the host: construction with its body, the throw
// request, the launch, the definition's physics, the per-frame facing,
// contacts, fuse and rest, the explosion and the save block.
#include "game/weapons/projectiles/projectile_entity.h"

#include <cmath>
#include <cstring>
#include <new>

#include "game/flow/services/damage_record.h"
#include "game/characters/services/game_entities_pickups.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/object_services.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/weapons/combat_trace.h"
#include "game/weapons/damage/area_damage.h"
#include "game/weapons/damage/damage_apply.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/items/thrown_item.h"
#include "game/weapons/items/weapon_holder.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/touch_pools.h"
#include "physics/world/overlap_cache.h"
#include "resources/blueprint.h"

namespace {

// Entity attributes of the projectile's blueprint.
constexpr uint32_t kAttrHalfAngle = 0x652BB93Eu, kAttrAngle = 0xFB30FD98u, kAttrRadius = 0xBE6930ADu;
constexpr uint32_t kAttrScale = 0xADD2DFF0u, kAttrAlign = 0xCFBD765Du, kAttrReverse = 0x65CA6A4Bu;
// Body flag words the definition sets and clears.
constexpr uint32_t kProjBodyClear = 0x100000u | 0x200000u | 0x400000u;
// Set when a contact sticks the projectile. The 0x800000 bit is also cleared by ApplyBlueprint for
// definitions whose impact type is 0.
constexpr uint32_t kProjBodyStuck = 0x1000000u | 0x800000u;
constexpr uint32_t kProjBodyBase = 0x20000u | 0x40000u;

EntitySet* ProjGenericProjectiles() {
  static EntitySet set;
  // The comma expression makes the static's initialiser run EntitySet_InitEntities once, on the
  // first call. Later calls just return the set.
  static bool made = (EntitySet_InitEntities(&set, 6), true);
  (void)made;
  return &set;
}

// Null for a missing handle as well as for a handle without a body, so callers need a single test
// on the result.
PhysicsBody* ProjBodyOf(PhysicsHandle* h) { return h ? h->body : nullptr; }

// The collision word of the body's overlap cache; the cache is gathered
// anew when it changes.
void ProjSetCollisionGroup(PhysicsHandle* h, uint16_t word) {
  PhysicsBody* b = ProjBodyOf(h);
  // An unchanged word returns early and keeps the gathered overlaps. Clearing without need would
  // force them to be gathered again.
  if (!b || b->overlapCache.excludeMask == word) return;
  b->overlapCache.excludeMask = word;
  OverlapCache_Clear(&b->overlapCache);
}

// The physics body id of an owner (a game entity's body), -1 without one.
int32_t ProjOwnerBodyId(EntityGuid owner) {
  // The lookup tries the character's body first and falls through to the entity's own handle, so
  // an owner that is a character without a physics body still gets a second chance. The result
  // feeds ignoredBodyId.
  if (owner == kEntityGuidNone) return -1;
  // A Character throws with its body: the body's physics is the thrower's.
  if (Character* c = CharacterRegistry_Find(owner))
    if (Actor* body = Character_FindBody(c))
      if (body->physicsHandle) return body->physicsHandle->bodyId;
  GameEntity* e = GameEntityRegistry_Find(owner);
  return e && e->handle ? e->handle->bodyId : -1;
}

// The thrown item in the owner character's `item` slot, when it is one.
ThrownItem* ProjCurrentThrownItem(WeaponHolder* h) {
  WeaponSlot* s = h ? WeaponHolder_FindSlot(h, kWeaponGroupItem) : nullptr;
  return s ? ThrownItem_Cast(WeaponHolder_FindItem(h, s->currentItem)) : nullptr;
}

ThrownItem* ProjOwnersThrownItem(EntityGuid owner) {
  Character* c = owner != kEntityGuidNone ? CharacterRegistry_Find(owner) : nullptr;
  return c ? ProjCurrentThrownItem(c->GetWeaponHolder()) : nullptr;
}

// The same item in the holder of the owner character's body: the twin that
// raises, cooks and throws (its update on the body waits for this GUID).
ThrownItem* ProjOwnersBodyThrownItem(EntityGuid owner) {
  Character* c = owner != kEntityGuidNone ? CharacterRegistry_Find(owner) : nullptr;
  Actor* body = c ? Character_FindBody(c) : nullptr;
  return body ? ProjCurrentThrownItem(body->weaponHolder) : nullptr;
}

bool ProjLive(const EntityCore* e) { return e && !EntityCore_IsPending(e); }

}  // namespace

// ---- construction --------------------------------------------------------------------

ProjectileEntity::ProjectileEntity(EntityGuid id, EntityGuid owner) : GameEntity(kProjectileClassId, id) {
  // The body is created disabled and stays so until Launch enables it, which lets a held
  // projectile follow its parent without being simulated. Ignoring the owner's body id keeps it
  // from colliding with the thrower it starts next to.
  ownerId = owner;
  spareId = owner;
  handle = PhysicsHandle_Create(kPhysicsBodyDynamic);
  if (PhysicsBody* b = ProjBodyOf(handle)) {
    PhysicsHandle_SetDisabled(handle, true);
    PhysicsBody_ClearContacts(b);
    // The member guid is used here and below, not the id parameter, because Spawn passes
    // kEntityGuidNone for id.
    b->owner = guid;
    b->ignoredBodyId = ProjOwnerBodyId(owner);
    b->flags |= kProjBodyBase;
    ProjSetCollisionGroup(handle, kProjectileCollisionGroup);
  }
  // inRegistry records whether this object made the entry. When the GUID was already present it
  // stays false, and the destructor then leaves the other projectile's entry alone.
  if (!EntitySet_FindByGuid(ProjectileRegistry(), guid)) inRegistry = EntitySet_Insert(ProjectileRegistry(), this);
}

ProjectileEntity::~ProjectileEntity() {
  if (inRegistry) EntitySet_RemoveBoth(ProjectileRegistry(), this);
}

GenericProjectile::GenericProjectile(EntityGuid id, EntityGuid owner) : ProjectileEntity(id, owner) {
  if (Character* c = owner != kEntityGuidNone ? CharacterRegistry_Find(owner) : nullptr)
    ownerSide = int32_t(Character_GetTeam(c));  // the value the AI's target filters compare
  // Both the character's item and its twin on the body are told the new GUID, since each lives in
  // a separate holder. An owner holding no thrown item is simply skipped.
  if (ThrownItem* item = ProjOwnersThrownItem(owner)) item->projectileGuid = guid;
  if (ThrownItem* twin = ProjOwnersBodyThrownItem(owner)) twin->projectileGuid = guid;
  // A GUID already in the set leaves inGenericRegistry false. GenericProjectile_Create reads that
  // flag to detect a duplicate.
  if (!EntitySet_FindEntityByGuid(ProjGenericProjectiles(), guid))
    inGenericRegistry = EntitySet_InsertEntity(ProjGenericProjectiles(), this);
}

GenericProjectile::~GenericProjectile() {
  if (inGenericRegistry) EntitySet_RemoveEntityBoth(ProjGenericProjectiles(), this);
}

ProjectileEntity* ProjectileEntityRegistry_Find(EntityGuid id) {
  // The registry holds the cores; the entity is found by its GUID.
  if (id == kEntityGuidNone || !ProjLive(EntitySet_FindByGuid(ProjectileRegistry(), id))) return nullptr;
  // The set yields only a core, so the full entity is fetched separately. It is checked again for
  // being live and of the projectile class before the cast.
  Entity* e = Entity_FindByGuid(id);
  return ProjLive(e) && e->classId == kProjectileClassId ? static_cast<ProjectileEntity*>(e) : nullptr;
}

GenericProjectile* GenericProjectileRegistry_Find(EntityGuid id) {
  // No class check is needed before the cast: the GenericProjectile constructor is the one place
  // that inserts into this set.
  Entity* e = id != kEntityGuidNone ? EntitySet_FindEntityByGuid(ProjGenericProjectiles(), id) : nullptr;
  return ProjLive(e) ? static_cast<GenericProjectile*>(e) : nullptr;
}

// ---- the throw request ------------------------------------------------------------------

GenericProjectile* GenericProjectile_Spawn(const ThrowRequest& r, EntityGuid owner) {
  GenericProjectile* p = new (std::nothrow) GenericProjectile(kEntityGuidNone, owner);
  if (!p) return nullptr;
  // Key and entry must be set before ApplyBlueprint, which looks the definition up by them.
  p->blueprintKey = kProjectileBlueprintKey;
  p->blueprintEntry = r.defId;
  if (const AttribSet* set = Blueprint_FindProperty(kProjectileBlueprintKey, r.defId)) p->ApplyBlueprint(set);
  // ApplyBlueprint also sets def, but it is skipped when the blueprint set is not found, so the
  // definition is fetched here for both cases.
  p->def = ProjectileDefCache_Get(r.defId, kProjectileBlueprintKey, r.defId);
  // Without a definition the projectile is returned as constructed: neither attached nor launched,
  // with its body still disabled. Callers that need the definition must test def.
  if (!p->def) return p;
  if (ProjectileDef_GetFlag3(p->def)) ProjSetCollisionGroup(p->handle, kProjectileFlag3CollisionGroup);
  // A held projectile stops here, parented to the release bone. It flies later, when
  // GenericProjectile_LaunchFromMessage calls Launch.
  if (!r.launched) {
    PhysicalObject_AttachToParent(p, owner, p->def->releaseBone, false);
    return p;
  }
  Quat q = r.rotation;
  Quat_Normalize(&q);
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  // The velocity is taken from the requested rotation before the facing is reversed on the next
  // line. Swapping the two would throw a reversed projectile backwards.
  const Vec3 v = ProjectileLogic_LaunchVelocity(m, ProjectileDef_GetThrowSpeed(p->def));
  if (p->reverseFacing) Matrix3_FromDirection(&m, Vec3_Scale(Matrix3_Column(m, 2), -1.0f));
  // fuseZero overrides the definition: a "Timer" of 5 gives a fuse of 5 normally and 0 when the
  // flag is set.
  const float fuse = r.fuseZero ? 0.0f : ProjectileDef_GetTimer(p->def);
  p->Launch(r.position, m, v, p->ownerId, r.damageScale, fuse);
  return p;
}

// ---- the launch -----------------------------------------------------------------------

void ProjectileEntity::Launch(const Vec3& at, const Matrix3& rotation, const Vec3& v, EntityGuid owner, float scale,
                              float fuse) {
  // From here on HandleMessage drops a release message from the thrower's machine instead of
  // destroying the projectile.
  logic.launched = 1;
  const int32_t ownerBody = ProjOwnerBodyId(owner);
  // The parent link is cut before the transform is written, so the position and rotation below
  // apply to a free body and not to one held at the bone.
  if (parentGuid != kEntityGuidNone) PhysicalObject_Detach(this);
  if (!handle) {
    // This path sends no create record and sets no fuse. The derived Launch notices it through its
    // pending check.
    Entity_DestroyAndReplicate(this);
    return;
  }
  PhysicalObject_SetBodyDisabled(this, false);
  SetWorldPosition(at);
  SetOrientation(rotation);
  // Both velocities are zeroed first, so no spin left from being held survives. The linear
  // velocity follows, and GenericProjectile::Launch may add a spin of its own.
  PhysicsHandle_SetVelocities(handle, Vec3{0, 0, 0}, Vec3{0, 0, 0});
  SetLinearVelocity(v);
  if (PhysicsBody* b = ProjBodyOf(handle)) {
    b->ignoredBodyId = ownerBody;
    // Bit 0x200 is already part of both projectile groups (516 is 0x204, 640 is 0x280), so for
    // them the word stays the same and the overlap cache is kept.
    ProjSetCollisionGroup(handle, uint16_t(b->overlapCache.excludeMask | 0x200u));
  }
  EntityCore_SetActive(this, true);
  ownerId = owner;
  spareId = owner;
  damageScale = scale;
  ProjectileLogic_Launch(&logic, fuse);
  CombatTrace_ProjectileLaunched(guid, owner, at, v, fuse);
  OnFuseSet(fuse);
  // Sent last because the record copies the transform, owner, damage scale and launched flag set
  // above. The call is virtual, so a GenericProjectile posts its longer record.
  SendCreate();
}

void GenericProjectile::Launch(const Vec3& at, const Matrix3& rotation, const Vec3& v, EntityGuid owner, float scale,
                               float fuse) {
  ProjectileEntity::Launch(at, rotation, v, owner, scale, fuse);
  // The base launch destroys a projectile that has no handle, so nothing more may be done with it
  // in that case.
  if (EntityCore_IsPending(this)) return;
  // An aligned projectile gets no spin, as Update overwrites its orientation from the velocity
  // while it flies.
  if (!alignToVelocity && handle) {
    const PhysicsBody* b = ProjBodyOf(handle);
    const float w = b ? PhysicsBody_InverseMass(b) : 0.0f;
    PhysicsHandle_SetAngularVelocity(handle, ProjectileLogic_InitialSpin(GetOrientation(), v, w));
  }
  lastFrame = FrameClock_Get().frameCounter;
}

bool GenericProjectile_LaunchFromMessage(EntityCore* projectile, const NetMessage* m, EntityGuid thrower) {
  ProjectileEntity* p = projectile ? ProjectileEntityRegistry_Find(projectile->guid) : nullptr;
  if (!p || !m) return false;
  ProjectileLaunch l;
  if (!ProjectileLaunch_Accept(m, m->target, &l)) return false;
  Quat q = l.rotation;
  const float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Written as a negated comparison so that a NaN length is refused too. The limit is on the
  // squared length, so 1e-12 means a length of 0.000001. It must come before Quat_Normalize, which
  // would divide by that length.
  if (!(lengthSq > 1e-12f)) {
    Console_PrintfNarrow("Projectile %u: launch with no orientation dropped", p->guid);
    return false;
  }
  Quat_Normalize(&q);
  Matrix3 rotation;
  Quat_ToMatrix3(q, &rotation);
  // The owner is the thrower passed in by the caller, not a value read from the message.
  p->Launch(l.position, rotation, l.velocity, thrower, l.damageScale, l.fuse);
  return true;
}

namespace {
// The create record of both classes: the base class posts its first 100
// bytes, the generic projectile the whole record with its attach id.
void FillCreateRecord(ProjectileEntity* p, EntityGuid attachId, uint8_t record[kProjectileCreateBytes]) {
  ProjectileCreateFields f;
  PhysicalObject_WriteNetState(p, f.transform);
  f.ownerId = p->ownerId;
  f.damageScale = p->damageScale;
  f.launched = p->logic.launched;
  f.blueprintKey = p->blueprintKey;
  f.defId = p->blueprintEntry;
  f.attachId = attachId;
  ProjectileCreateRecord_Fill(record, f);
}
}  // namespace

void ProjectileEntity::SendCreate() {
  uint8_t record[kProjectileCreateBytes];
  FillCreateRecord(this, kEntityGuidNone, record);
  PhysicalObject_Post(this, 152, record, kProjectileBaseCreateBytes, true);
}

void GenericProjectile::SendCreate() {
  uint8_t record[kProjectileCreateBytes];
  FillCreateRecord(this, attachId, record);
  PhysicalObject_Post(this, 152, record, kProjectileCreateBytes, true);
}

// ---- the definition -----------------------------------------------------------------------

void GenericProjectile::ApplyBlueprint(const AttribSet* set) {
  GameEntity::ApplyBlueprint(set);
  // The blueprint entry serves as both the cache id and the blueprint name. A key of 0 falls back
  // to the projectile blueprint.
  def = ProjectileDefCache_Get(blueprintEntry, blueprintKey ? blueprintKey : kProjectileBlueprintKey, blueprintEntry);
  if (def) {
    netFlags |= kPhysNetRender2;
    // The skin must be in place before the shape is rebuilt, because the collision shape is taken
    // from it.
    models[0] = ProjectileDef_GetSkin(def);
    // The body takes the skin's collision shape (a default box without one).
    PhysicalObject_RebuildShape(this);
    if (PhysicsBody* b = ProjBodyOf(handle)) {
      PhysicsHandle_SetShapeKind(handle, ProjectileDef_GetShapeKind(def));
      b->flags = (b->flags & ~kProjBodyClear) | kBodyGravity;
      // A mass of 2 gives 0.5. Zero or negative mass gives 0, which avoids the division and makes
      // the body behave as infinitely heavy.
      b->inverseMass = def->mass > 0.0f ? 1.0f / def->mass : 0.0f;
      b->gravityScale = def->physicsScale;
      // Restitution is held to 0..1, so a definition cannot make the body gain speed with each
      // bounce: 1.5 becomes 1 and -0.2 becomes 0.
      b->restitution = def->bounce < 0.0f ? 0.0f : (def->bounce > 1.0f ? 1.0f : def->bounce);
      b->friction = def->friction > 0.0f ? def->friction : 0.0f;
      b->flags |= 0x10000u | 0x8000u;
      if (ProjectileDef_GetImpactType(def) == 0) b->flags &= ~0x800000u;
    }
  }
  // The definition part above needs no set. Without one the attributes below keep their current
  // values.
  if (!set) return;
  // The blueprint holds the full angle in degrees and the field half of it in radians: 90 becomes
  // 90 * pi / 360, about 0.785, which is 45 degrees. The default goes through the inverse
  // conversion, so a missing attribute leaves the field as it was, up to rounding.
  halfAngle = AttribSet_GetFloat(set, kAttrHalfAngle, halfAngle * 360.0f / 3.1415927f) * 3.1415927f / 360.0f;
  angle = AttribSet_GetFloat(set, kAttrAngle, angle * 180.0f / 3.1415927f) * 3.1415927f / 180.0f;
  // The field holds the square while the blueprint holds the plain radius. The initial 400
  // therefore offers a default of 20.
  const float radius = AttribSet_GetFloat(set, kAttrRadius, std::sqrt(radiusSq));
  radiusSq = radius * radius;
  attrScale = AttribSet_GetFloat(set, kAttrScale, attrScale);
  alignToVelocity = AttribSet_GetBool(set, kAttrAlign, true) ? 1 : 0;
  reverseFacing = AttribSet_GetBool(set, kAttrReverse, false) ? 1 : 0;
}

// Returns 0 without a definition, and GenericProjectile_OnContactEntity treats 0 as "deal no
// contact damage".
uint32_t GenericProjectile::GetContactDamageType() { return def ? ProjectileDef_GetContactDamageType(def) : 0; }
uint32_t GenericProjectile::GetExplosionDamageType() { return def ? ProjectileDef_GetExplosionDamageType(def) : 0; }

// ---- the frame --------------------------------------------------------------------------

void GenericProjectile::Update() {
  GameEntity::Update();
  if (EntityCore_IsPending(this)) return;
  // The clocks advance before the definition is tested, so they run even when def is null.
  ProjectileLogic_Advance(&logic, def, WeaponItems_FrameDelta());
  if (!def) return;
  PhysicsBody* b = ProjBodyOf(handle);
  if (alignToVelocity && !logic.stuck && handle) {
    const Vec3 v = GetVelocity();
    // The test is on the squared speed, so facing stops following at about 0.32. Below that the
    // direction is too unsteady to use, and the last orientation is kept.
    if (Vec3_Dot(v, v) > 0.1f) {
      Matrix3 m;
      Matrix3_FromDirection(&m, reverseFacing ? Vec3_Scale(v, -1.0f) : v);
      SetOrientation(m);
    }
  }
  if (ProjectileLogic_TakesContacts(&logic) && parentGuid == kEntityGuidNone && b && !(b->flags & kBodyAsleep)) {
    // Any contact may explode and destroy the projectile, hence the pending test in the loop
    // condition. Points are handled before touched entities, so an explosion on a point ends the
    // contact handling without contact damage.
    for (const TouchPoint* t = b->touchPoints; t && !EntityCore_IsPending(this); t = t->next)
      GenericProjectile_OnContactPoint(this, Vec3{t->normal.x, t->normal.y, t->normal.z});
    for (const TouchRecord* t = b->touched; t && !EntityCore_IsPending(this); t = t->next)
      GenericProjectile_OnContactEntity(this, t->owner, t->bodyId);
    if (EntityCore_IsPending(this)) return;
    // The handlers may have changed the handle or its body, so the pointer is fetched again before
    // the resting test.
    b = ProjBodyOf(handle);
  }
  // A projectile without a body counts as resting, so the decision below can still end it.
  const bool resting = !b || (b->flags & kBodyAsleep) != 0;
  switch (ProjectileLogic_Decide(&logic, def, GetHealth(), resting)) {
    case kProjectileBecomePickup: {
      // Position and orientation are copied before the projectile is destroyed, as the pickup
      // takes its place there. A definition whose pickup is 0 just disappears.
      const Vec3 at = GetWorldPosition();
      const Matrix3 m = GetOrientation();
      Entity_DestroyAndReplicate(this);
      if (const uint32_t pickup = ProjectileDef_GetPickup(def))
        GameEntitiesPickups_Get()->Pickup_Spawn(EntityGuid_NextDynamic(), at, &m.m[0][0], pickup, 1, 4, false, false,
                                                kEntityGuidNone);
      return;
    }
    case kProjectileExplode:
      Explode();
      return;
    default:
      break;
  }
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (frame > lastFrame) lastFrame = frame;
}

void GenericProjectile_OnContactPoint(GenericProjectile* p, const Vec3& vector) {
  // Asked before the logic processes this contact, which may change the answer, so the landing is
  // traced while contacts are still being taken.
  if (ProjectileLogic_TakesContacts(&p->logic)) CombatTrace_ProjectileLanded(p->guid, p->GetWorldPosition());
  const ProjectileAction a = ProjectileLogic_OnContactPoint(&p->logic, p->def, vector);
  if (a == kProjectileExplode) {
    p->Explode();
    return;
  }
  if (a == kProjectileStick) {
    if (PhysicsBody* b = ProjBodyOf(p->handle)) {
      // Sticking changes just flags and gravity scale here. The velocity still passes through the
      // speed cap below.
      b->flags |= kProjBodyStuck;
      b->gravityScale = 1.0f;
    }
  }
  if (!p->handle || !p->def) return;
  Vec3 v, w;
  PhysicsHandle_GetVelocities(p->handle, &v, &w);
  const Vec3 capped = ProjectileLogic_CapSpeed(p->def, v);
  // The velocities are written back only if the cap changed something. The spin w is passed
  // through untouched, as the cap concerns linear speed alone.
  if (capped.x != v.x || capped.y != v.y || capped.z != v.z) PhysicsHandle_SetVelocities(p->handle, capped, w);
}

void GenericProjectile_OnContactEntity(GenericProjectile* p, EntityGuid otherId, int32_t otherBodyId) {
  if (!p->def || otherId == kEntityGuidNone) return;
  PhysicsBody* other = Physics_GetBody(otherBodyId);
  if (!other) return;
  const Vec3 at = p->GetWorldPosition();
  Vec3 d = Vec3_Sub(Vec3{other->centre.x, other->centre.y, other->centre.z}, at);
  const float len = Vec3_Length(d);
  // When the two centres coincide the vector stays zero, which avoids a division by zero.
  if (len > 0.0f) d = Vec3_Scale(d, 1.0f / len);
  if (const uint32_t type = p->GetContactDamageType()) {
    AreaDamageWorld* world = AreaDamage_World();
    int32_t partKey = -1;
    AreaDamageBody body;
    body.owner = otherId;
    body.bodyId = otherBodyId;
    // An owner that is not a registered game entity is looked up through the damage world, which
    // may supply the part key. A failed lookup resets it to -1, so no half-written value reaches
    // the record.
    if (!GameEntityRegistry_Find(otherId) && !world->BodyTarget(body, &partKey)) partKey = -1;
    DamageRecord r;
    DamageRecord_Clear(&r);
    DamageRecord_SetDamageType(&r, type);
    DamageRecord_SetSourceDef(&r, p->blueprintEntry);
    DamageRecord_SetInstigator(&r, p->guid);
    DamageRecord_SetOwner(&r, p->ownerId);
    DamageRecord_SetShotId(&r, 0);
    DamageRecord_SetAmount(&r, ProjectileLogic_ContactDamage(&p->logic, p->def, p->damageScale));
    DamageRecord_SetSourceBone(&r, 0);
    DamageRecord_SetTarget(&r, otherId);
    DamageRecord_SetHitPoint(&r, at);
    // Direction and normal are fixed vertical vectors, independent of where the other body lies.
    // The computed d is used just for the contact point at the end.
    DamageRecord_SetDirection(&r, Vec3{0.0f, 1.0f, 0.0f});
    DamageRecord_SetNormal(&r, Vec3{0.0f, -1.0f, 0.0f});
    DamageRecord_SetImpulseStrength(&r, p->def->contactImpulse * p->damageScale);
    DamageRecord_SetHitKind(&r, 0);
    DamageRecord_SetImpactDef(&r, 0);
    DamageRecord_SetHitZone(&r, world->IsCharacter(otherId) ? 4 : -1);
    DamageRecord_SetHitZone2(&r, -1);
    DamageRecord_SetHitPart(&r, partKey);
    DamageRecord_SetRange(&r, -1.0f);
    DamageRecord_Apply(&r);
    // Applying the damage can destroy the projectile itself, in which case the contact must not be
    // processed further.
    if (EntityCore_IsPending(p)) return;
  }
  // d points from the projectile to the other body, and the negated vector points back, like a
  // surface normal. A body straight along +x gives d = (1, 0, 0) and passes (-1, 0, 0).
  GenericProjectile_OnContactPoint(p, Vec3_Scale(d, -1.0f));
}

// ---- the explosion --------------------------------------------------------------------

void GenericProjectile::Explode() {
  if (!def) return;
  // A parent that is a character means the projectile went off in the hand, so the item currently
  // selected in that character's item slot is sent a use request.
  if (parentGuid != kEntityGuidNone && CharacterRegistry_Find(parentGuid)) {
    Character* c = CharacterRegistry_Find(parentGuid);
    WeaponHolder* h = c->GetWeaponHolder();
    WeaponSlot* s = h ? WeaponHolder_FindSlot(h, kWeaponGroupItem) : nullptr;
    if (WeaponItem* item = s ? WeaponHolder_FindItem(h, s->currentItem) : nullptr) item->RequestUse(0, 3);
  }
  // A stuck projectile skips the damage and the impact record and goes straight to its destruction
  // below.
  if (!logic.stuck) {
    const Vec3 at = GetWorldPosition();
    CombatTrace_ProjectileExploded(guid, ownerId, at);
    AreaDamageRequest r;
    r.base.damageType = GetExplosionDamageType();
    r.base.sourceDef = blueprintEntry;
    r.base.instigator = guid;
    r.base.owner = ownerId;
    // A player's explosion draws the next shot tag, as a player's bullet
    // does; the records carry its low 16 bits.
    r.base.shotId = AreaDamage_World()->IsPlayerEntity(ownerId) ? (DelayedMessages_NextTag() & 0xFFFFu) : 0u;
    // Damage and impulse grow with damageScale, the radii do not: 100 damage at a scale of 0.5
    // deals 50, still over the definition's full outer radius.
    r.base.amount = ProjectileDef_GetExplosionDamage(def) * damageScale;
    r.sourceBone = 0;
    r.impulse = ProjectileDef_GetExplosionImpulse(def) * damageScale;
    // The projectile excludes itself from its own area damage, since it is still alive at this
    // point.
    r.excludedId = guid;
    r.impactDef = 0;
    r.innerRadius = ProjectileDef_GetInnerRadius(def);
    r.outerRadius = ProjectileDef_GetOuterRadius(def);
    r.lineOfSight = 1;
    r.centre[0] = at.x, r.centre[1] = at.y, r.centre[2] = at.z;
    r.flag3 = 0;
    AreaDamage_Apply(r);
    if (const uint32_t impact = ProjectileDef_GetExplosionImpactDef(def)) {
      ImpactRecord i;
      i.hit.base.damageType = GetExplosionDamageType();
      i.hit.base.sourceDef = blueprintEntry;
      i.hit.base.instigator = guid;
      i.hit.base.owner = ownerId;
      i.hit.base.shotId = 0;
      // The impact record carries a fixed amount, not the scaled explosion damage, which
      // AreaDamage_Apply has already dealt.
      i.hit.base.amount = 100.0f;
      i.hit.position[0] = at.x, i.hit.position[1] = at.y, i.hit.position[2] = at.z;
      i.hit.direction[1] = -1.0f;
      // The normal is the last contact vector kept by the logic, so the effect can be oriented to
      // the surface that was hit.
      i.hit.normal[0] = logic.lastContact.x, i.hit.normal[1] = logic.lastContact.y;
      i.hit.normal[2] = logic.lastContact.z;
      i.hit.impactDef = impact;
      i.shakeDef = ProjectileDef_GetExplosionShake(def);
      ImpactRecord_Send(i, ownerId, kNetDestEveryone, 0.0f, 0);
    }
  }
  Entity_DestroyAndReplicate(this);
}

bool GenericProjectile::HandleMessage(NetMessage* m) {
  const NetGame* game = NetGame_Get();
  // Only a remote machine other than the host's player, and one that owns the thrower, takes this
  // path. Other messages go to the base class.
  if (m && m->type == 2 && m->sender != kNetMachineLocal && game && m->sender != game->hostPlayerId &&
      ownerId != kEntityGuidNone && NetGame_SenderOwns(m, ownerId)) {
    if (logic.launched) {
      Console_PrintfNarrow("Projectile %u: release from machine %u dropped: it was launched", guid, m->sender);
      // Returns true although nothing was done, so the base class never sees the message and
      // cannot act on it for a projectile in flight.
      return true;
    }
    Entity_DestroyAndReplicate(this);
    return true;
  }
  return GameEntity::HandleMessage(m);
}

// ---- the save block -----------------------------------------------------------------------

void GenericProjectile_Save(GenericProjectile* p, ChunkWriter* w) {
  // The version must come first, as GenericProjectile_Load uses it to decide whether an extra byte
  // follows. Nothing else is written here besides the game entity's record.
  ChunkWriter_WriteU32(w, kProjectileSaveVersion);
  GameEntity_Save(p, w);
}

bool GenericProjectile_Load(GenericProjectile* p, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  // The extra byte of older blocks is read and discarded, so that the game entity's record starts
  // at the right position.
  if (version < kProjectileSaveVersion) in.U8();
  // Tested before GameEntity_Load, so a truncated header is reported here and leaves the entity's
  // fields untouched.
  if (!in.ok) {
    Console_PrintfNarrow("Projectile %u: save block cut short", p->guid);
    return false;
  }
  return GameEntity_Load(p, r);
}

Entity* GenericProjectile_Create(EntityGuid guid) {
  GenericProjectile* p = new (std::nothrow) GenericProjectile(guid, kEntityGuidNone);
  // The constructor cannot fail by itself, so a refused registry entry is the sign of a duplicate
  // GUID. Deleting the new object leaves the existing entry in place, because its destructor
  // removes only what it inserted.
  if (p && !p->inGenericRegistry) {
    Console_PrintfNarrow("Projectile %u: a live projectile has this GUID; not made", guid);
    delete p;
    return nullptr;
  }
  return p;
}

void GenericProjectile::Load(ChunkReader* reader) { GenericProjectile_Load(this, reader); }
void GenericProjectile::Save(ChunkWriter* writer) { GenericProjectile_Save(this, writer); }
