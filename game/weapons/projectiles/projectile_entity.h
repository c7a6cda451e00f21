// The host's half of a thrown projectile (class 32779): a game entity with
// a dynamic physics body, made by the thrower's throw request (32834), held
// at the thrower's release bone or launched at once, launched by the
// thrower's release (32835), facing its flight, reacting to its first
// contact (contact damage, speed cap, sticking or exploding), counting its
// fuse down and exploding with area damage and an impact record, or coming
// to rest stuck and turning into its pickup. Every machine sees it through
// its body (projectile_body.h), made from the create record it sends.
//
//   ThrowRequest r;                                  // read by ThrowRequest_Accept
//   GenericProjectile* p = GenericProjectile_Spawn(r, throwerGuid);
//   p->Launch(at, rotation, velocity, throwerGuid, 1.0f, fuse);   // on 32835
//
// ProjectileEntity keeps the thrower, the damage scale and the clocks;
// GenericProjectile the definition, the entity attributes and the contacts.
#pragma once
#include <cstdint>

#include "game/entities/base/game_entity.h"
#include "game/weapons/projectiles/projectile_logic.h"

struct ProjectileDef;
struct ThrowRequest;

constexpr uint32_t kProjectileSaveVersion = 2;
// The collision group of projectiles, and the one of definitions with flag 3.
constexpr uint16_t kProjectileCollisionGroup = 516;
constexpr uint16_t kProjectileFlag3CollisionGroup = 640;

class ProjectileEntity : public GameEntity {
 public:
  ProjectileEntity(EntityGuid guid, EntityGuid ownerId);
  ~ProjectileEntity() override;

  // Places, orients and throws the body; a projectile without a body is
  // destroyed instead.
  virtual void Launch(const Vec3& position, const Matrix3& orientation, const Vec3& velocity, EntityGuid ownerId,
                      float damageScale, float fuse);
  virtual void OnFuseSet(float /*fuse*/) {}
  virtual void Explode() {}
  virtual uint32_t GetContactDamageType() { return 0; }
  virtual uint32_t GetExplosionDamageType() { return 0; }
  // The create record (message 152), sent when launched.
  virtual void SendCreate();

  EntityGuid ownerId = kEntityGuidNone;
  int32_t ownerSide = 0;
  float damageScale = 1.0f;
  ProjectileLogic logic;  // launched, fresh flag, life time, fuse, contacts
  bool inRegistry = false;
};

class GenericProjectile : public ProjectileEntity {
 public:
  GenericProjectile(EntityGuid guid, EntityGuid ownerId);
  ~GenericProjectile() override;

  void Launch(const Vec3& position, const Matrix3& orientation, const Vec3& velocity, EntityGuid ownerId,
              float damageScale, float fuse) override;
  void Explode() override;
  uint32_t GetContactDamageType() override;
  uint32_t GetExplosionDamageType() override;
  void SendCreate() override;
  void ApplyBlueprint(const AttribSet* set) override;  // GenericProjectile_ApplyAttributes
  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool HasRuntimeClass() override { return true; }
  // The thrower's machine may let go of a projectile still in the hand
  // (message 2); everything else follows the game entity's rules.
  bool HandleMessage(NetMessage* message) override;

  ProjectileDef* def = nullptr;  // the level cache's
  EntityGuid attachId = kEntityGuidNone;
  float halfAngle = 0.0f;
  float angle = 0.0f;
  float radiusSq = 400.0f;
  float attrScale = 1.0f;
  uint8_t alignToVelocity = 1;
  uint8_t reverseFacing = 0;
  uint32_t lastFrame = 0;
  bool inGenericRegistry = false;
};

// The thrower's throw request made real: a projectile of the request's
// definition, held at the thrower's release bone or launched. Null when it
// cannot be made.
GenericProjectile* GenericProjectile_Spawn(const ThrowRequest& request, EntityGuid ownerId);
// One contact: the point's vector (the first contact decides stick or
// explode, then the speed is capped), and an entity touched (contact damage
// first, then the point towards it).
void GenericProjectile_OnContactPoint(GenericProjectile* p, const Vec3& vector);
void GenericProjectile_OnContactEntity(GenericProjectile* p, EntityGuid otherId, int32_t otherBodyId);

// The class table's create callback of class 32779 (a saved projectile);
// null when a live projectile holds the GUID.
Entity* GenericProjectile_Create(EntityGuid guid);

// Live projectiles by entity id (null for pending ones).
ProjectileEntity* ProjectileEntityRegistry_Find(EntityGuid id);
GenericProjectile* GenericProjectileRegistry_Find(EntityGuid id);

// The save block: version 2, then the game entity's record; an older
// version has one more byte first. False when cut short.
bool GenericProjectile_Load(GenericProjectile* p, ChunkReader* reader);
void GenericProjectile_Save(GenericProjectile* p, ChunkWriter* writer);

// Message 32835 from the thrower's character: the projectile it names is
// launched with the message's transform, velocity, damage scale and fuse,
// the thrower as owner (999 once dead). False when refused.
bool GenericProjectile_LaunchFromMessage(EntityCore* projectile, const NetMessage* message, EntityGuid throwerId);
