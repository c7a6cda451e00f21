// The thrown projectile on the host: held and launched, the fuse, health,
// the first contact (explode, stick, rest as a pickup, the speed cap), the
// release message's checks and the save block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/services/game_entities_plane_probes.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/characters/services/game_entities_squads.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "entity/core/entity_set.h"
#include "game/characters/character/character_registry.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/weapons/game_weapons.h"
#include "game/weapons/damage/area_damage.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/items/weapon_holder.h"
#include "game/weapons/projectiles/projectile_body.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/projectiles/projectile_entity.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "game/weapons/tests/projectile_test_support.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/touch_pools.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Runs thrown projectiles on the host without stepping the physics world: Spawn makes one from a
// ThrowRequest, each Update advances it by a fixed 0.1 seconds, and contacts or sleep are set on
// its physics body by hand. What an update decides is read from the pending mark, from the area
// damage recorded by ExplosionWorld and from the pickups recorded by PickupRecorder. The fixture
// loads four small definitions and installs both recorders before a test starts. On the way out it
// unhooks contacts and services first, then lets the base delete the projectiles, and only then
// drops the definitions.
constexpr uint32_t kGrenade = 0x5151u, kStickyArmed = 0x5252u, kStickyNow = 0x5353u, kBouncy = 0x5454u;
constexpr uint32_t kStickyPickup = 0xABCDu;
constexpr EntityGuid kThrower = 7001;

AttribWriterEntry F(uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); }
AttribWriterEntry I(const char* key, int32_t v) {
  return AttribWriterEntry::Make(NameHash_Compute(key), AttribWriterValue::Int(v));
}

// Counts the explosions (each runs the character walk once per call).
struct ExplosionWorld : public AreaDamageWorld {
  bool MessagePoolExists() override { return true; }
  bool ImpactRay(const RayQuery&, RayHit*) override { return false; }
  void SendImpact(const ImpactRecord&, uint32_t) override {}
  // One entry that asks for nothing; the filled call marks the explosion.
  uint32_t Characters(uint32_t excluded, AreaDamageCharacter* out, uint32_t max) override {
    // The caller asks twice, first with max 0 for the count and then with room for the entries.
    // Only the second call reaches the push_back, so excludedIds grows by one for each explosion.
    if (max == 0) return 1;
    out[0] = AreaDamageCharacter{};
    if (bystanderNear) out[0] = AreaDamageCharacter{kBystander, 1};
    excludedIds.push_back(excluded);
    return 1;
  }
  uint32_t BodiesInBox(const Aabb&, AreaDamageBody*, uint32_t) override { return 0; }
  uint32_t TrapsInBox(const Aabb&, uint32_t*, uint32_t) override { return 0; }
  // A bystander next to the explosion takes its record; the owner named
  // here counts as a player's entity.
  bool BoundingSphere(uint32_t id, Vec3* centre, float* radius) override {
    // The sphere is centred 1 unit from the spawn point (1, 2, 3). As the world isn't stepped, a
    // projectile exploding there is still at that point, with the bystander's surface half a unit
    // away.
    if (id != kBystander) return false;
    *centre = Vec3{1, 2, 4};
    *radius = 0.5f;
    return true;
  }
  bool HasRuntimeBody(uint32_t) override { return false; }
  bool IsPlayerTarget(uint32_t) override { return false; }
  // playerOwner starts as kEntityGuidNone, so without the first test an explosion with no owner
  // would match it and count as a player's.
  bool IsPlayerEntity(uint32_t id) override { return id != kEntityGuidNone && id == playerOwner; }
  void TakeDamage(const DamageRecord& record) override { shotIds.push_back(DamageRecord_ShotId(record)); }
  static constexpr uint32_t kBystander = 7400;
  bool bystanderNear = false;
  uint32_t playerOwner = kEntityGuidNone;
  std::vector<uint32_t> excludedIds, shotIds;
};

// Checks the fixed parts of every pickup as it is spawned, so a wrong quantity, team or owner
// fails whichever test caused it. Key and position are kept for the test to compare.
struct PickupRecorder : public GameEntitiesPickups {
  bool Pickup_Spawn(uint32_t, const Vec3& at, const float*, uint32_t key, int32_t quantity, uint32_t team, bool,
                    bool, uint32_t owner) override {
    keys.push_back(key);
    EXPECT_EQ(quantity, 1);
    EXPECT_EQ(team, 4u);
    EXPECT_EQ(owner, kEntityGuidNone);
    where = at;
    return true;
  }
  std::vector<uint32_t> keys;
  Vec3 where{0, 0, 0};
};

class ProjectileEntityTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    CorvaneEntityClasses_AddRows(&Projectiles_RegisterClasses);
    StartGame();
    // The blueprints go in before any Spawn, because the projectile looks up its definition by id
    // when it is made.
    LoadDefinitions();
    AreaDamage_SetWorld(&world_);
    GameEntitiesPickups_Install(&pickups_);
    // Fixes the time step, so that a number of updates can be read as seconds: ten updates are one
    // second.
    WeaponItems_SetFrameDelta(0.1f);
  }
  void TearDown() override {
    // Contacts come from Touch, not from a physics step, so they are unhooked before the base
    // teardown deletes the bodies. A projectile without a handle or a body is passed over.
    for (GenericProjectile* p : projectiles_)
      if (PhysicsBody* b = p->handle ? p->handle->body : nullptr) b->touchPoints = nullptr;
    WeaponItems_SetFrameDelta(-1.0f);
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    GameEntitiesPlayerTeams_Install(nullptr);
    GameEntitiesNetPlayers_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesDamage_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    GameEntitiesPickups_Install(nullptr);
    GameEntitiesTraps_Install(nullptr);
    GameEntitiesAreas_Install(nullptr);
    GameEntitiesAirlocks_Install(nullptr);
    GameEntitiesTriggers_Install(nullptr);
    GameEntitiesSquads_Install(nullptr);
    // world_ and pickups_ are members of the fixture, so the pointers to them are withdrawn while
    // they still exist.
    AreaDamage_SetWorld(nullptr);
    GameEntitiesTest::TearDown();
    // Definitions are dropped after the base teardown, since projectiles point to theirs until
    // they are deleted.
    ProjectileDefCache_Clear();
    Blueprints_ReleaseAll();
  }
  // The two sticky definitions share ImpactType 1 and differ in the float, 2.0 against 0.0, and in
  // the pickup. The bouncy one gets a 10 second timer, so its fuse can't interfere with a test
  // that lasts two updates.
  void LoadDefinitions() {
    ProjectileTest_LoadDefinitions(
        {{kGrenade, {F(NameHash_Compute("Timer"), 3.0f)}},
         {kStickyArmed,
          {I("ImpactType", 1), F(0xFA448933u, 2.0f),
           AttribWriterEntry::Make(NameHash_Compute("Pickup"), AttribWriterValue::Hash(kStickyPickup))}},
         {kStickyNow, {I("ImpactType", 1), F(0xFA448933u, 0.0f)}},
         {kBouncy, {F(NameHash_Compute("Timer"), 10.0f)}}});
  }
  // Goes straight to GenericProjectile_Spawn, without the message checks. Keep hands the
  // projectile to the fixture, and projectiles_ remembers it for the teardown. A failed spawn
  // returns null and is recorded nowhere, so callers that may fail must check.
  GenericProjectile* Spawn(uint32_t defId, bool launched, bool fuseZero = false) {
    ThrowRequest r;
    r.position = Vec3{1, 2, 3};
    r.defId = defId;
    r.launched = launched ? 1 : 0;
    r.fuseZero = fuseZero ? 1 : 0;
    GenericProjectile* p = GenericProjectile_Spawn(r, kThrower);
    if (p) projectiles_.push_back(Keep(p));
    return p;
  }
  // One contact point on the body, as the physics step leaves it.
  void Touch(GenericProjectile* p, const Vec3& normal) {
    TouchPoint* t = TouchPools_AllocPoint();
    t->normal = Vec4{normal.x, normal.y, normal.z, 0.0f};
    t->triangleKey = 0;
    t->next = nullptr;
    // Replaces the body's whole contact list. Nothing steps the world, so the contact is seen by
    // every later Update until Untouch removes it.
    p->handle->body->touchPoints = t;
  }
  void Untouch(GenericProjectile* p) { p->handle->body->touchPoints = nullptr; }
  // The body's velocity as set (the world has not stepped).
  static Vec3 Velocity(GenericProjectile* p) {
    Vec3 v, w;
    // The call returns linear and angular velocity together; only the linear one is wanted here.
    PhysicsHandle_GetVelocities(p->handle, &v, &w);
    return v;
  }
  size_t Explosions() const { return world_.excludedIds.size(); }

  ExplosionWorld world_;
  PickupRecorder pickups_;
  std::vector<GenericProjectile*> projectiles_;
};

TEST_F(ProjectileEntityTest, AHeldProjectileWaitsAtTheHandUntilTheReleaseLaunchesIt) {
  GenericProjectile* p = Spawn(kGrenade, false);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->def, nullptr);
  // While held, the projectile has the thrower as its parent. The release below clears this, but
  // leaves ownerId set.
  EXPECT_EQ(p->parentGuid, kThrower);
  EXPECT_EQ(p->logic.launched, 0);
  // The same projectile must be found by its guid in both registries.
  EXPECT_EQ(ProjectileEntityRegistry_Find(p->guid), p);
  EXPECT_EQ(GenericProjectileRegistry_Find(p->guid), p);
  // A held projectile's fuse runs but does not set it off.
  for (int i = 0; i < 20; ++i) p->Update();
  EXPECT_FALSE(EntityCore_IsPending(p));
  EXPECT_EQ(Explosions(), 0u);

  ProjectileLaunch l;
  l.projectileId = p->guid;
  l.position = Vec3{4, -1, 6};
  l.velocity = Vec3{0, 0, 8};
  l.fuse = 0.25f;
  uint8_t bytes[kProjectileLaunchBytes];
  ProjectileLaunch_Write(bytes, l);
  // A release from a machine that does not own the thrower moves nothing.
  NetGame* game = NetGame_Get();
  // Ownership is checked only in a networked game, so it is switched on for this one call, sent by
  // 9, who doesn't own the thrower.
  game->networked = true;
  EXPECT_FALSE(GenericProjectile_LaunchFromMessage(p, Msg(kMsgProjectileLaunch, kThrower, bytes, sizeof bytes, 9),
                                                   kThrower));
  EXPECT_EQ(p->logic.launched, 0);
  // With networking off again the sender no longer matters, so the next refusal comes from the
  // length of 40 alone.
  game->networked = false;
  // Cut short, it is refused as well.
  EXPECT_FALSE(GenericProjectile_LaunchFromMessage(p, Msg(kMsgProjectileLaunch, kThrower, bytes, 40), kThrower));

  ASSERT_TRUE(GenericProjectile_LaunchFromMessage(p, Msg(kMsgProjectileLaunch, kThrower, bytes, sizeof bytes),
                                                  kThrower));
  EXPECT_EQ(p->logic.launched, 1);
  EXPECT_EQ(p->parentGuid, kEntityGuidNone);
  // The fuse sent with the release replaces the definition's 3 seconds.
  EXPECT_FLOAT_EQ(p->logic.fuse, 0.25f);
  // The owner outlives the parent link, so an explosion after the release can still be put down to
  // the thrower.
  EXPECT_EQ(p->ownerId, kThrower);
  const Vec3 at = p->GetWorldPosition();
  EXPECT_FLOAT_EQ(at.x, 4.0f);
  EXPECT_FLOAT_EQ(at.z, 6.0f);
  EXPECT_NEAR(Velocity(p).z, 8.0f, 1e-3f);
  // The fuse of 0.25 goes to 0.15 and 0.05 in these two updates and drops below zero in the third,
  // which sets the projectile off.
  p->Update();
  p->Update();
  EXPECT_FALSE(EntityCore_IsPending(p));
  p->Update();  // the fuse is spent
  EXPECT_TRUE(EntityCore_IsPending(p));
  ASSERT_EQ(Explosions(), 1u);
  // The projectile names itself as the excluded entity, so its own explosion doesn't count it
  // among the targets.
  EXPECT_EQ(world_.excludedIds[0], p->guid);
}

TEST_F(ProjectileEntityTest, ALaunchedThrowFliesAlongItsOrientationWithTheDefinitionsFuse) {
  GenericProjectile* p = Spawn(kGrenade, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->parentGuid, kEntityGuidNone);
  EXPECT_EQ(p->logic.launched, 1);
  // No fuse is given in the request, so it comes from the Timer of the grenade's definition.
  EXPECT_FLOAT_EQ(p->logic.fuse, 3.0f);
  // The identity orientation's third column times the default speed of 20.
  EXPECT_NEAR(Velocity(p).z, 20.0f, 1e-3f);
}

// The body takes a collision shape with its definition (the skin's, else
// the default box): a body without one is left out of the physics step,
// and a thrown grenade hung where it was let go.
TEST_F(ProjectileEntityTest, TheBodyHasAShapeToFlyWith) {
  // Both ways in are tried, because a held projectile also needs its shape from the start: the
  // release only gives it a position and a velocity.
  for (bool launched : {false, true}) {
    GenericProjectile* p = Spawn(kGrenade, launched);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->handle, nullptr);
    EXPECT_NE(p->handle->body->shape, nullptr) << launched;
  }
}

TEST_F(ProjectileEntityTest, FuseHealthAndFirstContactDecideWhenItExplodes) {
  // A fuse of 0 asked for explodes on the first update.
  GenericProjectile* a = Spawn(kGrenade, true, true);
  a->Update();
  EXPECT_TRUE(EntityCore_IsPending(a));
  EXPECT_EQ(Explosions(), 1u);
  // A held projectile whose health drops to 0 explodes in the hand.
  GenericProjectile* b = Spawn(kGrenade, false);
  // Health is checked even while the projectile is held, unlike the fuse, which has no effect
  // until the launch. The explosion counts in this test add up from one projectile to the next.
  b->health = 0.0f;
  b->Update();
  EXPECT_TRUE(EntityCore_IsPending(b));
  EXPECT_EQ(Explosions(), 2u);
  // Impact type 1 without arming time explodes at its first contact.
  GenericProjectile* c = Spawn(kStickyNow, true);
  // An update without a contact comes first, to show that zero arming time alone doesn't set it
  // off.
  c->Update();
  EXPECT_FALSE(EntityCore_IsPending(c));
  Touch(c, Vec3{0, -1, 0});
  c->Update();
  EXPECT_TRUE(EntityCore_IsPending(c));
  EXPECT_EQ(Explosions(), 3u);
}

TEST_F(ProjectileEntityTest, OnlyAPlayersExplosionCarriesAShotId) {
  // Shot ids are read from damage records, and a record is made only when someone is hit. Without
  // the bystander the explosions would leave nothing to compare.
  world_.bystanderNear = true;
  GenericProjectile* a = Spawn(kGrenade, true, true);
  a->Update();
  // From here on the thrower counts as a player's entity. The first explosion has already
  // happened, so its shot id stays 0.
  world_.playerOwner = kThrower;
  GenericProjectile* b = Spawn(kGrenade, true, true);
  b->Update();
  GenericProjectile* c = Spawn(kGrenade, true, true);
  c->Update();
  ASSERT_EQ(world_.shotIds.size(), 3u);
  EXPECT_EQ(world_.shotIds[0], 0u) << "not a player's";
  EXPECT_NE(world_.shotIds[1], 0u);
  EXPECT_NE(world_.shotIds[2], 0u);
  EXPECT_NE(world_.shotIds[1], world_.shotIds[2]) << "each explosion its own";
}

TEST_F(ProjectileEntityTest, AStickyProjectileHitWhileArmingSticksAndBecomesItsPickupAtRest) {
  GenericProjectile* p = Spawn(kStickyArmed, true);
  ASSERT_NE(p, nullptr);
  // One second is less than the definition's 2.0, so the contact that follows makes the projectile
  // stick instead of exploding.
  for (int i = 0; i < 10; ++i) p->Update();  // one second
  Touch(p, Vec3{0, -1, 0});
  p->Update();
  // The contact is offered for one update only. The stuck state must hold by itself afterwards,
  // with nothing touching the body.
  Untouch(p);
  EXPECT_EQ(p->logic.stuck, 1);
  EXPECT_FALSE(EntityCore_IsPending(p));
  // Past its fuse (5 s) a stuck projectile never explodes.
  for (int i = 0; i < 60; ++i) p->Update();
  // About seven seconds have passed in all, beyond the five second fuse, and being stuck has kept
  // it from exploding. No pickup has appeared either, because the body isn't at rest yet.
  EXPECT_FALSE(EntityCore_IsPending(p));
  EXPECT_EQ(Explosions(), 0u);
  EXPECT_TRUE(pickups_.keys.empty());
  // At rest it is replaced by its pickup, where it lay.
  const Vec3 at = p->GetWorldPosition();
  // Physics would set this flag once the body stops moving. It is set by hand here, and it is what
  // Update reads as being at rest.
  p->handle->body->flags |= kBodyAsleep;
  p->Update();
  EXPECT_TRUE(EntityCore_IsPending(p));
  EXPECT_EQ(Explosions(), 0u);
  // Comparing the whole list also proves that exactly one pickup was spawned.
  ASSERT_EQ(pickups_.keys, std::vector<uint32_t>{kStickyPickup});
  EXPECT_FLOAT_EQ(pickups_.where.x, at.x);
}

TEST_F(ProjectileEntityTest, TheFirstContactCapsTheSpeedAndLaterOnesAreNotHandled) {
  GenericProjectile* p = Spawn(kBouncy, true);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(Vec3_Length(Velocity(p)), 20.0f, 1e-3f);
  Touch(p, Vec3{0, -1, 0});
  p->Update();
  // touched is what makes the cap happen once: the first contact sets it and brings the speed from
  // 20 down to 5.
  EXPECT_EQ(p->logic.touched, 1);
  EXPECT_NEAR(Vec3_Length(Velocity(p)), 5.0f, 1e-3f);
  // A second contact leaves a new speed alone.
  PhysicsHandle_SetLinearVelocity(p->handle, Vec3{0, 0, 20});
  // The contact is still in the list, so this update sees a touching body again. As touched is
  // already 1, the new speed of 20 stays.
  p->Update();
  Untouch(p);
  EXPECT_NEAR(Vec3_Length(Velocity(p)), 20.0f, 1e-3f);
  EXPECT_FALSE(EntityCore_IsPending(p));
}

TEST_F(ProjectileEntityTest, TheSaveBlockIsVersionTwoAndOlderBlocksSkipTheirExtraByte) {
  GenericProjectile* p = Spawn(kGrenade, true);
  ASSERT_NE(p, nullptr);
  p->health = 0.5f;
  MemReadStream* out = MemReadStream_Create(256, true);
  GenericProjectile_Save(p, out);
  // Tell gives the end of what was written, so the copy holds the saved block and none of the
  // unused buffer. It is made before the stream and its data are deleted.
  std::vector<uint8_t> bytes(out->data, out->data + out->Tell());
  delete out;
  uint32_t version;
  std::memcpy(&version, bytes.data(), 4);
  EXPECT_EQ(version, 2u);

  GenericProjectile* q = Spawn(kGrenade, false);
  {
    RecordStream in(bytes);
    EXPECT_TRUE(GenericProjectile_Load(q, &in));
    EXPECT_FLOAT_EQ(q->health, 0.5f);
  }
  // Version 1: one byte before the game entity's record.
  std::vector<uint8_t> old = bytes;
  const uint32_t one = 1;
  std::memcpy(old.data(), &one, 4);
  // The extra byte goes in right after the four byte version word, which moves the game entity's
  // record from offset 4 to 5. A loader that didn't skip it would read every field one byte off,
  // and health would not come out as 0.5.
  old.insert(old.begin() + 4, uint8_t(0x7F));
  // Reset, so that the 0.5 expected next can only come from the older block and not from the load
  // before it.
  q->health = 1.0f;
  {
    RecordStream in(old);
    EXPECT_TRUE(GenericProjectile_Load(q, &in));
    EXPECT_FLOAT_EQ(q->health, 0.5f);
  }
  // A block cut short in its version word is refused.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 2);
  RecordStream in(cut);
  EXPECT_FALSE(GenericProjectile_Load(q, &in));
}

TEST_F(ProjectileEntityTest, TheThrowerCharactersRequestMakesAProjectileOnlyWhenItIsSound) {
  GameWeaponService service;
  ThrowRequest r;
  r.defId = kGrenade;
  r.launched = 1;
  uint8_t bytes[kThrowRequestBytes];
  // The cases are judged by how much this count grows, so projectiles that already exist don't
  // matter.
  const int32_t before = EntitySet_Count(ProjectileRegistry());
  struct Case {
    const char* what;
    uint32_t defId;
    float scale;
    uint32_t length;
    bool made;
  } cases[] = {
      {"a sound request", kGrenade, 1.0f, kThrowRequestBytes, true},
      {"no such definition", 0x9999u, 1.0f, kThrowRequestBytes, false},
      {"a damage scale above 1", kGrenade, 4.0f, kThrowRequestBytes, false},
      {"cut short", kGrenade, 1.0f, 44, false},
  };
  // Rises for the first case only. A refused request must leave the count where it was, so each
  // later case is checked against the same number.
  int32_t expected = before;
  for (const Case& c : cases) {
    r.defId = c.defId;
    r.damageScale = c.scale;
    ThrowRequest_Write(bytes, r);
    // True means that the message was handled, not that a projectile was made: it is returned for
    // the refused requests too. That is why the result is read from the registry.
    EXPECT_TRUE(service.Projectile_HandleMessage(Msg(kMsgThrowRequest, kThrower, bytes, c.length), kThrower));
    if (c.made) ++expected;
    EXPECT_EQ(EntitySet_Count(ProjectileRegistry()), expected) << c.what;
  }
  // The one made belongs to the thrower, as the camera asks.
  EntitySetListWalk walk(ProjectileRegistry(), true);
  while (void* e = walk.Next()) {
    ProjectileEntity* p = ProjectileEntityRegistry_Find(static_cast<EntityCore*>(e)->guid);
    ASSERT_NE(p, nullptr);
    // The service made this projectile, not the Spawn helper, so it has to be handed to the
    // fixture here to be deleted with the rest.
    Keep(p);
    uint32_t owner = 0;
    EXPECT_TRUE(service.GenericProjectile_OwnerOf(p->guid, &owner));
    EXPECT_EQ(owner, kThrower);
  }
}

}  // namespace

namespace {

// Gives the thrower to player 7 and every other entity to player 1, the host, so the host itself
// doesn't own the thrower.
uint32_t ThrowerOnMachine7(uint32_t guid) { return guid == kThrower ? 7u : 1u; }

TEST_F(ProjectileEntityTest, OnlyTheThrowersMachineLetsGoOfAHeldProjectile) {
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->host = true;
  game->hostPlayerId = 1;
  game->ownerOf = &ThrowerOnMachine7;
  // Player and machine numbers are made equal, so the sender of a message can be compared directly
  // with the owner: 7 matches the thrower and 9 doesn't.
  game->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  GenericProjectile* held = Spawn(kGrenade, false);
  ASSERT_NE(held, nullptr);
  held->HandleMessage(Msg(2, held->guid, nullptr, 0, 9));  // a stranger
  EXPECT_FALSE(EntityCore_IsPending(held));
  held->HandleMessage(Msg(2, held->guid, nullptr, 0, 7));
  EXPECT_TRUE(EntityCore_IsPending(held));
  // A launched projectile is no longer the thrower's to take back.
  GenericProjectile* flying = Spawn(kGrenade, true);
  // The sender is the right machine this time, so only the launched state can be the reason that
  // nothing happens.
  flying->HandleMessage(Msg(2, flying->guid, nullptr, 0, 7));
  EXPECT_FALSE(EntityCore_IsPending(flying));
  // Both functions are taken out again, so this test's ownership rule doesn't stay in the game
  // object.
  game->ownerOf = nullptr;
  game->machineOf = nullptr;
}

}  // namespace
