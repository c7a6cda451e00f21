// Area damage over a recording world: the falloff between the radii, cover
// and the eyes' second look, the impact fan, the 64-body list, the excluded
// entity, difficulty for player targets, a target that explodes at once,
// and the engine's explosion turned into a request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/ids/entity_ids.h"
#include "game/flow/services/ai_service.h"
#include "game/flow/services/damage_record.h"
#include "entity/core/entity_set.h"
#include "entity/core/explosion_definition.h"
#include "entity/objects/services/object_services.h"
#include "game/entities/base/game_entity.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/system_message.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/weapons/damage/area_damage.h"
#include "game/weapons/damage/damage_apply.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/game_weapons.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "resources/blueprint.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"

namespace {

// Checks how an explosion spreads its damage, mostly against a fake world that answers from lists
// and keeps what it is asked and given. A test fills the lists, calls AreaDamage_Apply,
// AreaDamage_ApplyToEntity or the engine hook, and reads the records back. The fixture installs
// the fake world before each of its tests and removes it afterwards. Blasts sit at the origin
// unless a test moves one, and targets lie mainly along the x axis. Other tests run the engine's
// own world, the system message handler and the bullet trail.
constexpr uint32_t kBlast = 0x3001u;  // a damage type the blueprints know

// Tests build this by position, so the order of the fields matters: {1, {3, 0, 0}, 1, true, true,
// true, false, {3, -4, 0}} is a covered character of radius 1 with visible eyes that is no player.
struct Target {
  uint32_t id = 0;
  Vec3 centre{0, 0, 0};
  float radius = 1.0f;
  bool character = false;
  bool covered = false;      // the sight ray to it is blocked
  bool eyesVisible = false;  // ... but not the one to its eyes
  bool player = false;
  Vec3 eyes{0, 0, 0};
};

// Answers from a list of spheres; everything asked and applied is recorded.
struct RecordingWorld : AreaDamageWorld {
  bool pool = true;
  std::vector<Target> targets;
  std::vector<uint32_t> characterIds;
  std::vector<AreaDamageBody> bodies;
  std::vector<uint32_t> traps;
  std::vector<int> impactHits;  // directions (0..5) whose rays hit at distance 1
  float aiScale = 1.0f, weaponScale = 1.0f;
  uint32_t playerOwner = kEntityGuidNone;
  std::vector<RayQuery> impactRays;
  std::vector<ImpactRecord> impacts;
  std::vector<DamageRecord> damage;
  // Called from TakeDamage, so a test can start a second blast while the first is still being
  // applied.
  void (*onDamage)(RecordingWorld* world, const DamageRecord& record) = nullptr;

  const Target* Find(uint32_t id) {
    for (const Target& t : targets)
      if (t.id == id) return &t;
    return nullptr;
  }
  bool MessagePoolExists() override { return pool; }
  bool ImpactRay(const RayQuery& q, RayHit* hit) override {
    // Stored before the answer is chosen, because the direction index is the number of rays so far
    // minus one, modulo 6: the seventh ray counts as direction 0 again. This holds as long as a
    // blast casts six rays or none.
    impactRays.push_back(q);
    for (int d : impactHits)
      if (int(impactRays.size() - 1) % 6 == d) {
        hit->distance = 1.0f;
        hit->normal = Vec3_Neg(q.direction);
        hit->materialId = 77;
        return true;
      }
    return false;
  }
  void SendImpact(const ImpactRecord& r, uint32_t) override { impacts.push_back(r); }
  uint32_t Characters(uint32_t excluded, AreaDamageCharacter* out, uint32_t max) override {
    uint32_t n = 0;
    for (uint32_t id : characterIds) {
      if (id == excluded) continue;
      if (max && n < max) out[n] = AreaDamageCharacter{id, 1};
      ++n;
    }
    // A max of 0 asks for the count alone and leaves out unwritten; otherwise the answer is capped
    // at the number of entries written.
    return max ? std::min(n, max) : n;
  }
  uint32_t BodiesInBox(const Aabb& box, AreaDamageBody* out, uint32_t max) override {
    uint32_t n = 0;
    for (const AreaDamageBody& b : bodies) {
      // Only x is compared, with one unit of slack for the body's size, which is enough because
      // the tests set their bodies apart along x.
      if (b.position.x < box.minX - 1 || b.position.x > box.maxX + 1) continue;
      if (max && n < max) out[n] = b;
      ++n;
    }
    return max ? std::min(n, max) : n;
  }
  // Bodies of the container answer with their body id as the block key.
  uint32_t containerId = 0;
  int32_t blockHitKey = -1;  // the block the container's ray meets (-1: none)
  bool BodyTarget(const AreaDamageBody& b, int32_t* blockKey) override {
    *blockKey = b.owner == containerId ? b.bodyId : -1;
    return true;
  }
  bool RayAgainstContainer(uint32_t id, const RayQuery&, RayHit* hit, int32_t* blockKey) override {
    // Answers only for the container a test has set, and only when the test names a block. The
    // distance of 1.5 lies inside the inner radius of 2, and part 9 is expected back as the hit
    // zone.
    if (id != containerId || blockHitKey < 0) return false;
    hit->ownerGuid = id;
    hit->distance = 1.5f;
    hit->partIndex = 9;
    hit->normal = Vec3{0, 1, 0};
    *blockKey = blockHitKey;
    return true;
  }
  uint32_t TrapsInBox(const Aabb&, uint32_t* ids, uint32_t max) override {
    for (uint32_t i = 0; i < max && i < traps.size(); ++i) ids[i] = traps[i];
    return max ? std::min<uint32_t>(max, uint32_t(traps.size())) : uint32_t(traps.size());
  }
  bool GameEntityExists(uint32_t id) override { return Find(id) != nullptr; }
  bool ContainerExists(uint32_t id) override { return containerId != 0 && id == containerId; }
  bool BoundingSphere(uint32_t id, Vec3* c, float* r) override {
    const Target* t = Find(id);
    if (!t) return false;
    *c = t->centre;
    *r = t->radius;
    return true;
  }
  bool HasRuntimeBody(uint32_t id) override { return Find(id) != nullptr; }
  bool IsCharacter(uint32_t id) override { return Find(id) && Find(id)->character; }
  bool BodyTargetPosition(uint32_t id, Vec3* out) override {
    *out = Find(id)->centre;
    return true;
  }
  bool EyesPosition(uint32_t id, Vec3* out) override {
    *out = Find(id)->eyes;
    return true;
  }
  // No precise hit is offered, so the tests measure the distance to the bounding sphere.
  bool RayAgainstEntity(uint32_t, const RayQuery&, RayHit*) override { return false; }
  void SightRay(const RayQuery& q, RayHit* hit) override {
    for (const Target& t : targets) {
      if (!t.covered) continue;
      // The ray's direction tells what it looks for, which works because blasts at covered targets
      // start from the origin. A ray counts as the one to the eyes only when it does not also
      // point at the centre, so a target with eyes and centre in one line is judged by its centre.
      const bool toEyes = t.character && std::fabs(Vec3_Dot(q.direction, Vec3_Normalized(t.eyes)) - 1.0f) < 1e-5f &&
                          std::fabs(Vec3_Dot(q.direction, Vec3_Normalized(t.centre)) - 1.0f) > 1e-5f;
      if (toEyes && t.eyesVisible) continue;
      if (std::fabs(Vec3_Dot(q.direction, Vec3_Normalized(toEyes ? t.eyes : t.centre)) - 1.0f) < 1e-5f) {
        hit->worldHit = 1;
        hit->distance = q.maxDistance * 0.5f;
      }
    }
  }
  bool IsPlayerTarget(uint32_t id) override { return Find(id) && Find(id)->player; }
  // playerOwner is kEntityGuidNone by default, and the first test keeps a blast without an owner
  // from counting as a player's.
  bool IsPlayerEntity(uint32_t id) override { return id != kEntityGuidNone && id == playerOwner; }
  float AiDifficultyScale() override { return aiScale; }
  float WeaponDifficultyScale() override { return weaponScale; }
  void TakeDamage(const DamageRecord& r) override {
    // Recorded before the callback runs, so HitsOf already counts this hit there; the callback may
    // add further records to the same list.
    damage.push_back(r);
    if (onDamage) onDamage(this, r);
  }
  const DamageRecord* DamageOf(uint32_t id) {
    for (const DamageRecord& r : damage)
      if (DamageRecord_Target(r) == id) return &r;
    return nullptr;
  }
  uint32_t HitsOf(uint32_t id) {
    uint32_t n = 0;
    for (const DamageRecord& r : damage) n += DamageRecord_Target(r) == id;
    return n;
  }
};

// The amounts 100 and 40 are what a target at or inside the inner radius receives; their halves,
// 50 and 20, appear in the tests for half falloff or for cover. Owner 6 is the id a test sets as
// playerOwner to make the blast a player's.
AreaDamageRequest Request(float inner, float outer) {
  AreaDamageRequest r;
  r.base.damageType = kBlast;
  r.base.instigator = 5;
  r.base.owner = 6;
  r.base.amount = 100.0f;
  r.impulse = 40.0f;
  r.innerRadius = inner;
  r.outerRadius = outer;
  r.lineOfSight = 1;
  r.impactDef = 0x4444u;
  r.flag3 = 1;
  return r;
}

class AreaDamageTest : public ::testing::Test {
 protected:
  // Loads a blueprint that holds kBlast as a damage type; a blast whose type has no entry deals 0,
  // as a later test shows.
  void SetUp() override {
    BlueprintWriterBlueprint types;
    types.key = kDamageTypeBlueprint;
    BlueprintWriterProperty p;
    p.key = p.set.key = kBlast;
    types.properties = {p};
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {types});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    AreaDamage_SetWorld(&world);
  }
  void TearDown() override {
    // The fake world is destroyed with the fixture, so it is uninstalled here. The game type is
    // reset below because some tests choose single player.
    AreaDamage_SetWorld(nullptr);
    Blueprints_ReleaseAll();
    GameType_Reset();
  }
  RecordingWorld world;
};

// Distance runs from the blast to the sphere's surface, and damage falls in a straight line from
// the inner radius to the outer. A sphere at 7 with radius 1 is 6 away, so (10 - 6) / (10 - 2) =
// 0.5 leaves 50 damage and 20 impulse. At a distance of 10 nothing is applied. A blocked sight ray
// halves the result, unless the target is a character whose eyes can be seen.
TEST_F(AreaDamageTest, DamageFallsFromTheInnerToTheOuterRadiusAndCoverHalvesIt) {
  struct Case {
    const char* what;
    float inner, outer;
    Target target;
    bool applied;
    float amount, impulse;
  } cases[] = {
      {"at the inner radius", 2, 10, {1, {3, 0, 0}}, true, 100, 40},
      {"halfway", 2, 10, {1, {7, 0, 0}}, true, 50, 20},
      {"just below the outer radius", 2, 10, {1, {10.99f, 0, 0}}, true, 100 * 0.01f / 8, 40 * 0.01f / 8},
      {"at the outer radius", 2, 10, {1, {11, 0, 0}}, false, 0, 0},
      {"a point explosion inside the sphere", 0, 0, {1, {0.5f, 0, 0}}, true, 100, 40},
      {"covered", 2, 10, {1, {3, 0, 0}, 1, false, true}, true, 50, 20},
      {"covered, eyes hidden", 2, 10, {1, {3, 0, 0}, 1, true, true, false, false, {3, -4, 0}}, true, 50, 20},
      {"covered, eyes visible", 2, 10, {1, {3, 0, 0}, 1, true, true, true, false, {3, -4, 0}}, true, 100, 40},
  };
  for (const Case& c : cases) {
    world.targets = {c.target};
    world.damage.clear();
    EXPECT_EQ(AreaDamage_ApplyToEntity(Request(c.inner, c.outer), 1), c.applied) << c.what;
    ASSERT_EQ(world.damage.size(), c.applied ? 1u : 0u) << c.what;
    if (!c.applied) continue;
    const DamageRecord& d = world.damage[0];
    EXPECT_NEAR(DamageRecord_Amount(d), c.amount, 1e-3f) << c.what;
    EXPECT_NEAR(DamageRecord_Impulse(d), c.impulse, 1e-3f) << c.what;
    EXPECT_EQ(DamageRecord_Target(d), 1u);
    EXPECT_EQ(DamageRecord_Instigator(d), 5u);
    EXPECT_EQ(DamageRecord_Owner(d), 6u);
    EXPECT_EQ(DamageRecord_HitZone(d), -1);
    EXPECT_EQ(DamageRecord_PartKey(d), -1);
    EXPECT_TRUE(DamageRecord_Flag(d, 3));
    EXPECT_FALSE(DamageRecord_Flag(d, 0));
    EXPECT_FLOAT_EQ(DamageRecord_Range(d), -1.0f);
    EXPECT_FLOAT_EQ(DamageRecord_Normal(d).x, -1.0f) << c.what;  // away from the centre, reversed
  }
}

// A type without a blueprint entry still gives a hit, but of amount 0. For a player target the
// scale depends on who owns the blast: 100 becomes 50 under the AI scale of 0.5 and 200 under the
// weapon scale of 2.
TEST_F(AreaDamageTest, AnUnknownDamageTypeAndPlayerTargetsTakeTheirScales) {
  world.targets = {{1, {3, 0, 0}}};
  AreaDamageRequest unknown = Request(2, 10);
  unknown.base.damageType = 0x9999u;
  ASSERT_TRUE(AreaDamage_ApplyToEntity(unknown, 1));
  EXPECT_FLOAT_EQ(DamageRecord_Amount(world.damage[0]), 0.0f);

  world.targets = {{1, {3, 0, 0}, 1, true, false, false, true}};
  world.aiScale = 0.5f;
  world.weaponScale = 2.0f;
  struct Case {
    uint32_t playerOwner;
    bool singlePlayer;
    float amount;
  } cases[] = {
      {kEntityGuidNone, true, 50},   // an AI owner: AI difficulty
      {6, true, 200},    // a player's own blast in single player: weapon difficulty
      {6, false, 200},   // co-operative
  };
  for (const Case& c : cases) {
    world.damage.clear();
    world.playerOwner = c.playerOwner;
    GameType_SetSinglePlayer(c.singlePlayer);
    ASSERT_TRUE(AreaDamage_ApplyToEntity(Request(2, 10), 1));
    EXPECT_FLOAT_EQ(DamageRecord_Amount(world.damage[0]), c.amount) << c.playerOwner << c.singlePlayer;
  }
}

// Each call breaks one rule alone: first the radii are 5 and 4 with a pool present, then the radii
// are in order and the pool is gone. The empty ray list shows that both stop before looking for
// surfaces.
TEST_F(AreaDamageTest, NothingHappensWithoutAPoolOrWithTheOuterRadiusBelowTheInner) {
  world.targets = {{1, {3, 0, 0}}};
  world.characterIds = {1};
  world.impactHits = {0};
  EXPECT_FALSE(AreaDamage_Apply(Request(5, 4)));
  world.pool = false;
  EXPECT_FALSE(AreaDamage_Apply(Request(2, 10)));
  EXPECT_TRUE(world.impactRays.empty());
  EXPECT_TRUE(world.damage.empty());
}

// Targets 1 and 2 are equally far away on opposite sides, so only the exclusion explains why 2 is
// not hit. The rays for directions 1 and 4 hit at distance 1, which puts the impacts at x = -1 and
// z = 1.
TEST_F(AreaDamageTest, SixRaysLookForSurfacesAndTheExcludedEntityIsLeftOut) {
  world.targets = {{1, {3, 0, 0}}, {2, {-3, 0, 0}}};
  world.characterIds = {1, 2};
  world.impactHits = {1, 4};  // -x and +z
  AreaDamageRequest r = Request(2, 10);
  r.excludedId = 2;
  EXPECT_TRUE(AreaDamage_Apply(r));
  ASSERT_EQ(world.impactRays.size(), 6u);
  const Vec3 order[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(Vec3_Dot(world.impactRays[i].direction, order[i]), 1.0f);
    EXPECT_FLOAT_EQ(world.impactRays[i].maxDistance, 5.0f);
    EXPECT_EQ(world.impactRays[i].ignoreGuid, 2u);  // its geometry does not stop the rays
  }
  ASSERT_EQ(world.impacts.size(), 2u);
  EXPECT_FLOAT_EQ(world.impacts[0].hit.position[0], -1.0f);
  EXPECT_FLOAT_EQ(world.impacts[1].hit.position[2], 1.0f);
  EXPECT_EQ(world.impacts[0].hit.impactDef, 0x4444u);
  EXPECT_EQ(world.impacts[0].hit.base.owner, kEntityGuidNone);
  EXPECT_EQ(world.impacts[0].materialId, 77u);
  EXPECT_EQ(world.HitsOf(1), 1u);
  EXPECT_EQ(world.HitsOf(2), 0u);

  // A point explosion looks 0.2 units far.
  world.impactRays.clear();
  AreaDamage_Apply(Request(0, 0));
  ASSERT_EQ(world.impactRays.size(), 6u);
  EXPECT_FLOAT_EQ(world.impactRays[0].maxDistance, 0.2f);
  EXPECT_EQ(world.impactRays[0].ignoreGuid, 0u);  // 999: nothing ignored
}

// The 65 bodies have the ids 100 to 164 and are listed in that order, so the limit drops 164. A
// trap is still damaged, yet AreaDamage_Apply returns false when nothing but a trap was hit.
TEST_F(AreaDamageTest, OnlySixtyFourBodiesAreListedAndTrapsDoNotCount) {
  for (uint32_t i = 0; i < 65; ++i) {
    world.targets.push_back(Target{100 + i, {3, 0, 0}});
    AreaDamageBody b;
    b.owner = 100 + i;
    b.position = Vec3{3, 0, 0};
    world.bodies.push_back(b);
  }
  EXPECT_TRUE(AreaDamage_Apply(Request(2, 10)));
  EXPECT_EQ(world.damage.size(), 64u);
  EXPECT_EQ(world.HitsOf(164), 0u);  // the 65th

  world.bodies.clear();
  world.damage.clear();
  world.traps = {100};
  EXPECT_FALSE(AreaDamage_Apply(Request(2, 10)));  // a trap's damage is not reported
  EXPECT_EQ(world.HitsOf(100), 1u);
}

// The first hit on body 10 starts a second blast at x = 100 before the first blast has reached
// body 11. If both calls shared one body list, the inner one would overwrite it and 11 would be
// missed.
TEST_F(AreaDamageTest, ATargetExplodingAtOnceLeavesTheOuterListAlone) {
  // Bodies 10 and 11 near the first blast; 12 near the second, far away.
  world.targets = {{10, {3, 0, 0}}, {11, {4, 0, 0}}, {12, {103, 0, 0}}};
  for (uint32_t id : {10u, 11u, 12u}) {
    AreaDamageBody b;
    b.owner = id;
    b.position = world.Find(id)->centre;
    world.bodies.push_back(b);
  }
  world.onDamage = [](RecordingWorld* w, const DamageRecord& r) {
    // Lets only the first hit on 10 set off the second blast, so the callback does not go on
    // starting blasts: the hit on 12 also arrives here and returns.
    if (DamageRecord_Target(r) != 10 || w->HitsOf(10) != 1) return;
    AreaDamageRequest second = Request(2, 10);
    second.centre[0] = 100.0f;
    AreaDamage_Apply(second);
  };
  EXPECT_TRUE(AreaDamage_Apply(Request(2, 10)));
  EXPECT_EQ(world.HitsOf(10), 1u);
  EXPECT_EQ(world.HitsOf(11), 1u);  // the outer call's second body still hit
  EXPECT_EQ(world.HitsOf(12), 1u);  // by the second blast only
}

// The target's surface is 2 away, exactly at the inner radius, so damage and push arrive in full
// as 80 and 30. Id 55 is not in the container set, so it is the instigator while the owner stays
// kEntityGuidNone.
TEST_F(AreaDamageTest, TheEngineExplosionBecomesARequest) {
  world.targets = {{1, {3, 0, 0}}};
  world.characterIds = {1};
  ExplosionDefinition def{};
  def.damageInner = 80.0f;
  def.innerRadius = 2.0f;
  def.outerRadius = 10.0f;
  def.pushInner = 30.0f;
  def.damageKind = kBlast;
  def.definitionKey = 0;  // no blueprint: no impact definition
  EXPECT_TRUE(AreaDamage_EngineHook(def, Vec3{0, 0, 0}, 55, kEntityGuidNone));
  ASSERT_EQ(world.damage.size(), 1u);
  const DamageRecord& d = world.damage[0];
  EXPECT_FLOAT_EQ(DamageRecord_Amount(d), 80.0f);
  EXPECT_FLOAT_EQ(DamageRecord_Impulse(d), 30.0f);
  EXPECT_EQ(DamageRecord_Instigator(d), 55u);
  EXPECT_EQ(DamageRecord_Owner(d), kEntityGuidNone);  // not a container: nobody else credited
  EXPECT_EQ(DamageRecord_DamageType(d), kBlast);
  EXPECT_FALSE(DamageRecord_Flag(d, 3));
}

TEST_F(AreaDamageTest, TheHostsSystemHandlerRunsRequestsItAccepts) {
  GameWeaponService weapons;
  // The service is a local, so each of these twelve installs is undone with null before the test
  // ends; otherwise later tests could call a destroyed object.
  GameWeaponsHands_Install(&weapons);
  GameWeaponsModule_Install(&weapons);
  GameWeaponsDamageRecords_Install(&weapons);
  GameWeaponsHolders_Install(&weapons);
  GameWeaponsSlots_Install(&weapons);
  GameWeaponsPickups_Install(&weapons);
  GameWeaponsItemState_Install(&weapons);
  GameWeaponsItemControl_Install(&weapons);
  GameWeaponsSights_Install(&weapons);
  GameWeaponsItemBodies_Install(&weapons);
  GameWeaponsCombat_Install(&weapons);
  GameWeaponsProjectiles_Install(&weapons);
  GameType_SetSinglePlayer(true);
  world.targets = {{1, {3, 0, 0}}};
  world.characterIds = {1};
  AreaDamageRequest r = Request(2, 10);
  std::vector<uint8_t> bytes(kDamageBufferMax);
  bytes.resize(DamageFamily_Encode(kDamageFamilyArea, &r, false, bytes.data(), uint32_t(bytes.size())));
  NetMessage m{};
  m.type = kGameMsgAreaDamageRaw;
  m.payload = bytes.data();
  m.payloadLength = uint16_t(bytes.size());
  m.sender = 4;  // the raw form from another machine
  // The same bytes are refused from machine 4 and run from this machine, so the sender alone
  // decides.
  EXPECT_FALSE(GameSystemMessage_Handle(&m));
  EXPECT_TRUE(world.damage.empty());
  m.sender = kNetMachineLocal;
  EXPECT_TRUE(GameSystemMessage_Handle(&m));
  ASSERT_EQ(world.damage.size(), 1u);
  EXPECT_FLOAT_EQ(DamageRecord_Amount(world.damage[0]), 100.0f);
  GameWeaponsHands_Install(nullptr);
  GameWeaponsModule_Install(nullptr);
  GameWeaponsDamageRecords_Install(nullptr);
  GameWeaponsHolders_Install(nullptr);
  GameWeaponsSlots_Install(nullptr);
  GameWeaponsPickups_Install(nullptr);
  GameWeaponsItemState_Install(nullptr);
  GameWeaponsItemControl_Install(nullptr);
  GameWeaponsSights_Install(nullptr);
  GameWeaponsItemBodies_Install(nullptr);
  GameWeaponsCombat_Install(nullptr);
  GameWeaponsProjectiles_Install(nullptr);
}

struct RecordingEffects : RenderEffectsAnswers {
  std::vector<uint32_t> templates;
  std::vector<Vec3> at;
  uint32_t Spawn(const Vec3& p, const Matrix3&, uint32_t templateId, uint32_t, uint32_t) override {
    templates.push_back(templateId);
    at.push_back(p);
    return uint32_t(templates.size());
  }
};
struct TrailSetting : GameMultiplayerAnswers {
  bool on = true;
  bool ServerSettings_BulletTrails() override { return on; }
};

// The path has points at x = 0, 10 and 20. A trailCode of 3 equals the point count and gives one
// part; a trailCode of 1 starts a second part at point 1, x = 10. That part uses trailEffect2, or
// trailEffect when trailEffect2 is 0. With trails switched off the record is still accepted but
// spawns nothing.
TEST(BulletTrail, AShotTraceStartsOnePartAndOneMoreAfterARicochet) {
  RecordingEffects effects;
  RenderEffectsAnswers_Install(&effects);
  TrailSetting setting;
  GameMultiplayerAnswers_Install(&setting);
  GameWeaponService weapons;
  ShotTrace t;
  t.count = 3;
  for (uint32_t i = 0; i < 3; ++i) t.points[i][0] = float(i * 10);
  t.direction[0] = 1.0f;
  t.trailEffect = 5;
  struct Case {
    bool on;
    uint32_t trailCode, second;
    std::vector<uint32_t> templates;
    std::vector<float> x;
  } cases[] = {
      {true, 3, 0, {5}, {0}},           // no ricochet: one part
      {true, 1, 0, {5, 5}, {0, 10}},    // a ricochet at point 1, the first template again
      {true, 1, 9, {5, 9}, {0, 10}},    // its own template
      {false, 1, 9, {}, {}},            // trails off
  };
  for (const Case& c : cases) {
    effects.templates.clear();
    effects.at.clear();
    setting.on = c.on;
    t.trailCode = c.trailCode;
    t.trailEffect2 = c.second;
    uint8_t bytes[kDamageBufferMax];
    const uint32_t n = DamageFamily_Encode(kDamageFamilyTrace, &t, false, bytes, sizeof bytes);
    EXPECT_TRUE(weapons.EffectRecord_Start(bytes, n, false));
    EXPECT_EQ(effects.templates, c.templates) << c.trailCode << c.on;
    ASSERT_EQ(effects.at.size(), c.x.size());
    for (size_t i = 0; i < c.x.size(); ++i) EXPECT_FLOAT_EQ(effects.at[i].x, c.x[i]);
  }
  // setting and effects are locals, so both seams must let go of them before the function ends.
  GameMultiplayerAnswers_Install(nullptr);
  RenderEffectsAnswers_Install(nullptr);
}

// The engine's answers: a game entity in the registry with its own sphere
// takes the record through its damage step.
class SphereEntity : public GameEntity {
 public:
  explicit SphereEntity(EntityGuid guid) : GameEntity(2, guid) {}
  // The sphere's surface is 6 from the origin, halfway between the radii 2 and 10, hence the 50
  // expected below.
  bool GetBoundingSphere(Vec3* centre, float* radius) override {
    *centre = Vec3{7, 0, 0};
    *radius = 1.0f;
    return true;
  }
  bool AcceptsDamageRecord(const DamageRecord& record, bool, uint32_t) override {
    taken.push_back(record);
    return false;
  }
  std::vector<DamageRecord> taken;
};

TEST_F(AreaDamageTest, TheEnginesWorldHandsTheRecordToTheGameEntity) {
  // Null brings back the engine's own world in place of the recording one, so the entity is looked
  // up by its id.
  AreaDamage_SetWorld(nullptr);
  SphereEntity target(6100);
  EXPECT_TRUE(AreaDamage_ApplyToEntity(Request(2, 10), 6100));
  ASSERT_EQ(target.taken.size(), 1u);
  EXPECT_FLOAT_EQ(DamageRecord_Amount(target.taken[0]), 50.0f);
  EXPECT_EQ(DamageRecord_Target(target.taken[0]), 6100u);
  EXPECT_FALSE(AreaDamage_ApplyToEntity(Request(2, 10), 6101));  // nothing there
  EXPECT_FALSE(AreaDamage_Apply(Request(2, 10)));                // no message pool
}

// A listed entity whose AI record refuses the blast is no target.
struct RefusingAi : AiService {
  uint32_t refused = 0;
  bool AreaDamage_RecordRefuses(uint32_t id) override { return id == refused; }
};
// The local world is of the engine's own class and hides the fixture's member. The key starts at 5
// so that the -1 read back proves BodyTarget wrote it. The same body is a target until the
// installed AI service refuses its id.
TEST_F(AreaDamageTest, AnEntityWhoseAiRecordRefusesIsNoTarget) {
  SphereEntity target(6100);
  AreaDamageWorld world;
  AreaDamageBody body;
  body.owner = 6100;
  int32_t key = 5;
  EXPECT_TRUE(world.BodyTarget(body, &key));
  EXPECT_EQ(key, -1);
  RefusingAi ai;
  ai.refused = 6100;
  AiService_Install(&ai);
  EXPECT_FALSE(world.BodyTarget(body, &key));
  AiService_Install(nullptr);
}

// A destroyed container whose last hit was not explosive: its blast credits
// the last attacker and tells it so (message 140), and the impact
// definition comes from the explosion's blueprint.
class PlainContainer : public Entity {
 public:
  explicit PlainContainer(EntityGuid guid) : Entity(83, guid) {}
};
struct LastAttackContainers : ContainerService {
  bool LastAttack(Entity*, uint32_t* attacker, uint32_t* shotId, uint32_t* damageType) override {
    *attacker = 42;
    *shotId = 7;
    *damageType = kBlast;
    return true;
  }
};
struct EntityMail : NetDeliveryHooks {
  std::vector<std::pair<uint16_t, uint32_t>> delivered;
  uint32_t event = 0;
  bool DeliverToEntity(NetMessage* m) override {
    delivered.push_back({m->type, m->destination});
    // The first four payload bytes are copied at once because the payload may not outlive the
    // call; a shorter payload leaves event as it was.
    if (m->payloadLength >= 4) std::memcpy(&event, m->payload, 4);
    return true;
  }
};

// The hook is called without an owner, yet the damage record names 42 with shot 7, because entity
// 7300 is in the container set and the container service reports a last attack. One message then
// goes to 42 itself.
TEST_F(AreaDamageTest, AContainersBlastCreditsItsLastAttacker) {
  world.targets = {{1, {3, 0, 0}}};
  world.characterIds = {1};
  world.impactHits = {0};
  LastAttackContainers containers;
  ContainerService_Install(&containers);
  EntityMail mail;
  NetDeliveryHooks_Install(&mail);
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  PlainContainer barrel(7300);
  EntitySet_InsertEntity(EntitySets_Containers(), &barrel);
  ExplosionDefinition def{};
  def.damageInner = 80.0f;
  def.innerRadius = 2.0f;
  def.outerRadius = 10.0f;
  def.damageKind = kBlast;
  EXPECT_TRUE(AreaDamage_EngineHook(def, Vec3{0, 0, 0}, 7300, kEntityGuidNone));
  ASSERT_EQ(world.damage.size(), 1u);
  EXPECT_EQ(DamageRecord_Owner(world.damage[0]), 42u);
  EXPECT_EQ(DamageRecord_ShotId(world.damage[0]), 7u);
  ASSERT_EQ(mail.delivered.size(), 1u);
  EXPECT_EQ(mail.delivered[0].first, kAreaDamageEventMessage);
  EXPECT_EQ(mail.delivered[0].second, 42u);
  EXPECT_EQ(mail.event, kAreaDamageNonExplosiveEvent);
  EntitySet_RemoveEntityBoth(EntitySets_Containers(), &barrel);
  NetGame_End();
  NetDeliveryHooks_Install(nullptr);
  ContainerService_Install(nullptr);
}

// Container 900 is not in targets, so its distance comes from the block's ray or, failing that,
// from the body's own position and radius. When the ray meets block 5 the distance is 1.5 and the
// damage is full, with part 9 and the upward normal taken from the hit. When it meets block 6 or
// nothing, 7 - 1 = 6 gives half the damage and the zone is -1.
TEST_F(AreaDamageTest, AContainersBlockTakesItsShareByItsOwnRay) {
  world.containerId = 900;
  AreaDamageBody block;
  block.owner = 900;
  block.bodyId = 5;
  block.position = Vec3{7, 0, 0};
  block.radius = 1.0f;
  world.bodies = {block};
  struct Case {
    int32_t rayBlock;
    float amount;
    int32_t zone;
    float normalY;
  } cases[] = {
    {5, 100, 9, 1},   // the ray meets this block at 1.5: inside the inner radius
    {6, 50, -1, 0},   // another block: the sphere gives the distance (u = 6)
    {-1, 50, -1, 0},  // nothing met
  };
  for (const Case& c : cases) {
    world.damage.clear();
    world.blockHitKey = c.rayBlock;
    world.playerOwner = kEntityGuidNone;
    world.aiScale = 3.0f;  // never applied to blocks
    EXPECT_TRUE(AreaDamage_Apply(Request(2, 10)));
    ASSERT_EQ(world.damage.size(), 1u);
    const DamageRecord& d = world.damage[0];
    EXPECT_FLOAT_EQ(DamageRecord_Amount(d), c.amount) << c.rayBlock;
    EXPECT_EQ(DamageRecord_PartKey(d), 5);
    EXPECT_EQ(DamageRecord_HitZone(d), c.zone);
    EXPECT_FLOAT_EQ(DamageRecord_Normal(d).y, c.normalY);
    EXPECT_FALSE(DamageRecord_Flag(d, 3));  // blocks carry no flags
  }
}

}  // namespace
